#pragma once

#include "archive/archive_image.h"
#include "model/tapegrove_model.h"
#include "testing/backup_builder.h"
#include "testing/model_internals.h"
#include "testing/record_builders.h"
#include "testing/song_values.h"

#include <memory>
#include <vector>

namespace tapegrove::testkit {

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
    internals(model).library().setChoices(std::move(choices));
    model.setSelectedProject(selected);
    model.setSelectedTracks({});
    model.loadGroups();
}

// A backup of one song per name, each with two V-Tracks recorded together;
// `comment` changes the image's bytes (and so its digest) without changing
// the songs.
inline QByteArray backupWithSongs(const QStringList& names, const QString& comment = {})
{
    BackupBuilder builder;
    int take = 1;
    for (const QString& name : names) {
        builder.record(QStringLiteral("SYSTEM"), SystemRecord{{TempoEntry{}}}.bytes())
            .record(QStringLiteral("SONG"), SongRecord{name, 1, 0}.bytes())
            .record(QStringLiteral("EVENTLST"),
                    EventListRecord{{{1, 1, 0, 100, 0, static_cast<std::uint16_t>(take)},
                                     {2, 1, 0, 100, 0, static_cast<std::uint16_t>(take + 1)}}}
                        .bytes());
        if (!comment.isEmpty())
            builder.record(QStringLiteral("COMMENT"), commentPayload(comment));
        builder.record(takeName(take), takePayload(1)).record(takeName(take + 1), takePayload(1));
        take += 2;
    }
    return builder.bytes();
}

// The names of the listed songs, in list order.
inline QStringList songNames(const TapegroveModel& model)
{
    QStringList names;
    for (const ProjectChoice& entry : model.choices())
        names.append(entry.project.name);
    return names;
}

} // namespace tapegrove::testkit
