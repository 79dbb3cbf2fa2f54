#pragma once

#include "archive/song_model.h"
#include "model/project_choice.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace tapegrove {

// Discs of multi-CD backups waiting for the rest of their set, by backup id.
using PendingVolumes = std::map<QString, std::vector<ArchiveVolume>>;

// What one loading run starts from: copies taken on the main thread.
struct LoadRequest {
    QStringList paths;              // data files, merged and sorted
    std::set<QString> knownDigests; // images already in the song list
    PendingVolumes pending;
};

// What one loading run hands back to the main thread.
struct LoadOutcome {
    PendingVolumes stillPending;
    std::set<QString> consumed; // files of discs that went into a join
    ChoiceList results;
    QStringList messages;
};

// The background part of loading images: reads every file, completes or keeps
// every multi-CD set, opens the images and applies the saved names. Touches no
// model state; progress and status go through the callbacks, which the model
// turns into main-thread dispatches.
namespace ImageLoader {
// The given paths whose extension (any case) names an image file, in order.
QStringList acceptedPaths(const QStringList& paths);
// The data file actually read for each accepted path (CD.ibp -> CD.ibq,
// .vsmap -> .vsimg, .cue -> .iso), made absolute, merged and sorted.
QStringList dataFiles(const QStringList& accepted);

LoadOutcome run(LoadRequest request, const std::function<void(double)>& progress,
                const std::function<void(const QString&)>& status);

} // namespace ImageLoader

} // namespace tapegrove
