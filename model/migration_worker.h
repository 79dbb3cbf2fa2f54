#pragma once

#include "base/cancellation_flag.h"
#include "model/migration_planning.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tapegrove {

// What a migration run works from, taken on the main thread when it starts.
struct MigrationJob {
    MigrationFormat format = MigrationFormat::Ableton;
    QString title;
    QStringList tempoLines;              // the first song's tempo summary
    QString infoFolder;                  // root/"VS-1680 Info"
    QString audioFolder;                 // the format's audio folder inside the root
    QString root;                        // already created
    QString projectFile;                 // root/stem.extension
    std::optional<QString> templatePath; // the Live Set template (Ableton only)
    std::vector<MigrationPart> parts;    // in timeline order
    double bpm = 120;
    std::int64_t numerator = 4;
    std::int64_t denominator = 4;
    std::shared_ptr<CancellationFlag> flag;
    bool embedAudio = false; // AAF only
    bool tempoMIDI = false;

    bool many() const { return parts.size() > 1; }
    std::int64_t total() const;
};

// What the run hands back to the main thread when it ends.
struct MigrationOutcome {
    QString logText; // the report, each line ended by a line feed
    QString status;
    std::optional<QString> lastExport;  // the root, when it is still there
    std::optional<QString> lastLiveSet; // the project file, when the project step succeeded
};

// The background part of a migration: writes every part's WAVs, the project
// file of the run's format, the tempo MIDI file and the information files.
// Touches no model state; `status` and `progress` are called on the worker's
// thread and the caller posts them to the main thread.
namespace MigrationWorker {

MigrationOutcome run(const MigrationJob& job, const std::function<void(const QString&)>& status,
                     const std::function<void(double)>& progress);

// A key that two WAVs share exactly when their sample format (encoding,
// width, channels, rate) and sample bytes agree; absent for a file that is
// not a readable WAV.
std::optional<QByteArray> audioKey(const QString& path);

} // namespace MigrationWorker
} // namespace tapegrove
