#pragma once

#include "base/cancellation_flag.h"
#include "model/export_item.h"
#include "model/project_choice.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tapegrove {

// What a WAV export run works from, taken on the main thread when it starts.
struct WavExportJob {
    ProjectChoice choice;
    QString root;                  // the run's new root folder
    std::vector<ExportItem> items; // after stereo pairing
    QStringList planLines;         // title, tempo lines, blank, sections
    QStringList tempoLines;        // the song's tempo summary
    bool leadingSilence = true;
    bool tempoMIDI = false;
    std::shared_ptr<CancellationFlag> flag;

    QString infoFolder() const; // root/"VS-1680 Info"
};

// What the run hands back to the main thread when it ends.
struct WavExportOutcome {
    QString logText; // the report, each line ended by a line feed
    QString status;
    std::optional<QString> lastExport; // the root folder, when it is still there
    int done = 0;
};

// The background part of a WAV export run: writes each item's WAV, the tempo
// MIDI file and the information files, and builds the report. Touches no model
// state; `status` and `progress` are called on the worker's thread, and the
// caller posts them to the main thread.
namespace WavExportWorker {

WavExportOutcome run(const WavExportJob& job, const std::function<void(const QString&)>& status,
                     const std::function<void(double)>& progress);

} // namespace WavExportWorker
} // namespace tapegrove
