#pragma once

#include "archive/song_model.h"
#include "model/export_item.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <vector>

namespace tapegrove {

// What an export or migration run plans before it writes anything: folder
// names, stereo pairs, the run's root folder and the song's tempo lines.
namespace ExportPlanning {

// "NN <name>" for the group at 0-based position `n`: "·" and "–" become "-",
// the name is cleaned as a file name and cut to the file system's limit.
QString folderName(int n, const QString& name);

// Joins each linked mono item (odd track c, `links` holding c) with the first
// later item of the same folder holding track c + 1 of the same V-Track. Order
// is kept: the pair takes the left item's place, the right item disappears.
std::vector<ExportItem> pairUp(const std::vector<ExportItem>& items, const std::set<int>& links);

// Creates a new folder "<song> - <bpm> (<format>)" ("<song> - <bpm> Project"
// for the format "Project") in `parent`, numbering " 2", " 3", … while the
// name is taken by anything. Never reuses an existing folder. Returns its
// path; other failures throw ArchiveError and create nothing.
QString createExportRoot(const QString& parent, const QString& song, const std::optional<QString>& bpm,
                         const QString& format);

// A song's BPM label ("120 BPM", absent without a tempo table) and the tempo
// lines of reports.
struct TempoSummary {
    std::optional<QString> shortLabel; // "short" is a C++ keyword
    QStringList lines;
};
TempoSummary tempoSummary(const MusicProject& song);

} // namespace ExportPlanning
} // namespace tapegrove
