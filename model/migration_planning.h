#pragma once

#include "model/export_item.h"
#include "model/model_types.h"
#include "model/project_choice.h"
#include "model/track_group.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tapegrove {

// The project formats a migration writes, in menu order.
enum class MigrationFormat { Ableton, Dawproject, Logic, Aaf };

// One song of a migration run.
struct MigrationPart {
    ProjectChoice choice;
    std::vector<ExportItem> items;           // in group order, stereo pairs joined when asked
    std::map<QString, std::int64_t> colorOf; // track id to its first group's colour index
    std::optional<std::set<QString>> mix;    // ids the saved mix plays; absent without that scene
    std::int64_t offsetSamples = 0;          // timeline position of the song's frame 0
    std::optional<QString> prefix;           // the song's name in a combined run

    friend bool operator==(const MigrationPart&, const MigrationPart&) = default;
};

// Planning of migrations and combined runs; pure functions of their arguments.
namespace MigrationPlanning {

// "Ableton", "DAWproject (Cubase)", "Logic Pro", "AAF (Logic / Pro Tools)".
QString label(MigrationFormat format);

// `seconds` × `rate` rounded half away from zero; absent when the product is
// not finite or does not fit 64 bits.
std::optional<std::int64_t> offsetSamples(double seconds, int rate);

// One song's part. `songFolder` (empty for a single-song run) is put in front
// of every item folder; `links` are the song's own stereo links when pairs
// are joined, absent when they are not; `mix` is the saved mix's track ids.
MigrationPart part(const ProjectChoice& choice, const std::vector<TrackGroup>& groups,
                   const std::optional<std::set<QString>>& selection, std::int64_t offsetSamples,
                   const std::optional<QString>& prefix, const QString& songFolder,
                   const std::optional<std::set<int>>& links, std::optional<std::set<QString>> mix);

// Folder names for the songs of a combined run: each name made safe, a
// repeated one numbered " 2", " 3", … so no two songs share a folder.
QStringList songFolders(const QStringList& names);

// The combine list: every song, marked when it is the selected one or, with a
// song selected, when it shares its image, first tempo and sample rate.
std::vector<CombinePart> combineRows(const ChoiceList& choices, const std::optional<QString>& selected);

// The project's track name for an item of a part with `prefix`.
QString trackName(const ExportItem& item, const std::optional<QString>& prefix);

// The first `count` characters as the user sees them (grapheme clusters).
QString cutName(const QString& text, int count);

// The stem of the root folder and project file for a title.
QString projectStem(const QString& title, MigrationFormat format);

} // namespace MigrationPlanning
} // namespace tapegrove
