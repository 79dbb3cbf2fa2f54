#pragma once

#include "archive/archive_image.h"
#include "model/tapegrove_model.h"
#include "testing/backup_builder.h"
#include "testing/record_builders.h"
#include "testing/song_values.h"

#include <memory>
#include <vector>

namespace tapegrove::testing {

// A small image of one empty song, to pair with songs built in code: it has
// no scenes, links or damage for them.
inline ImageRef blankImage()
{
    const QByteArray backup = BackupBuilder()
                                  .record(QStringLiteral("SONG"), SongRecord{QStringLiteral("VAZIA")}.bytes())
                                  .record(QStringLiteral("EVENTLST"), EventListRecord{}.bytes())
                                  .bytes();
    return std::make_shared<const ArchiveImage>(volumeOf(backup));
}

// Lists the songs (each with `image`, a blank one by default), selects
// `selected` and loads its state as the window's selection handler does.
inline void listAndSelect(TapegroveModel& model, const std::vector<MusicProject>& songs, const QString& selected,
                          ImageRef image = blankImage())
{
    ChoiceList choices;
    for (const MusicProject& project : songs)
        choices.push_back(ProjectChoice{image, project});
    model.setChoices(std::move(choices));
    model.setSelectedProject(selected);
    model.setSelectedTracks({});
    model.loadGroups();
}

} // namespace tapegrove::testing
