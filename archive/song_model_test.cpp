#include "archive/song_model.h"

#include "base/errors.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(AudioTrack, SpanAndId)
{
    AudioTrack track{12, 3, {{0, 100, 0, "TAKE0001"}, {50, 80, 7, "TAKE0002"}}, std::nullopt};
    EXPECT_EQ(track.id(), QStringLiteral("12-3"));
    EXPECT_EQ(track.start(), 0);
    EXPECT_EQ(track.end(), 100);

    AudioTrack empty{16, 16, {}, std::nullopt};
    EXPECT_EQ(empty.id(), QStringLiteral("16-16"));
    EXPECT_EQ(empty.start(), 0);
    EXPECT_EQ(empty.end(), 0);
}

TEST(MusicProject, ModeNames)
{
    struct Case {
        int mode;
        const char* name;
        bool supported;
    };
    const Case cases[] = {
        {0, "MT1", true},
        {1, "MT2", true},
        {5, "MTP", true},
        {2, "Não suportado (2)", false},
        {3, "Não suportado (3)", false},
        {4, "Não suportado (4)", false},
        {6, "Não suportado (6)", false},
        {-1, "Não suportado (-1)", false},
    };
    for (const Case& c : cases) {
        MusicProject song;
        song.mode = c.mode;
        EXPECT_EQ(song.modeName(), QString::fromUtf8(c.name));
        EXPECT_EQ(song.supported(), c.supported) << c.mode;
    }
}

TEST(ArchiveVolume, DiscFields)
{
    ArchiveVolume volume;
    volume.data = QByteArray(40, '\0');
    volume.data[32] = '\xde';
    volume.data[33] = '\xad';
    volume.data[34] = '\x01';
    volume.data[35] = '\x02';
    EXPECT_EQ(volume.backupID(), QStringLiteral("dead0102"));
    EXPECT_EQ(volume.index(), 0);
    EXPECT_EQ(volume.total(), 1);

    volume.data = QByteArray(30, '\0');
    EXPECT_EQ(volume.backupID(), QString());

    volume.data = QByteArray(42, '\0');
    volume.data[39] = 2;
    EXPECT_EQ(volume.index(), 2);
    EXPECT_EQ(volume.total(), 1); // a stored 0 reads as 1
    volume.data[40] = 1;
    volume.data[41] = 3;
    EXPECT_EQ(volume.total(), 259);
}

TEST(SongModelJson, RoundTrips)
{
    AudioTrack track{2, 5, {{10, 20, 3, "TAKE001F"}}, std::nullopt};
    const QJsonObject object = toJson(track);
    EXPECT_EQ(object.keys(), (QStringList{"events", "track", "vtrack"}));
    const AudioTrack back = audioTrackFromJson(object);
    EXPECT_EQ(back, track);
    EXPECT_FALSE(back.name.has_value());

    track.name = QStringLiteral("Baixo");
    EXPECT_EQ(audioTrackFromJson(toJson(track)), track);

    const ArchiveRecord record{"TAKE0001", 32768, 65536, 4294967295LL};
    EXPECT_EQ(archiveRecordFromJson(toJson(record)), record);
}

TEST(SongModelJson, StrictReading)
{
    const auto parse = [](const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); };
    EXPECT_NO_THROW(audioEventFromJson(parse(R"({"start":1,"end":2,"offset":0,"take":"TAKE0001","extra":true})")));
    EXPECT_THROW(audioEventFromJson(parse(R"({"start":1,"end":2,"take":"TAKE0001"})")), ArchiveError);
    EXPECT_THROW(audioEventFromJson(parse(R"({"start":1.5,"end":2,"offset":0,"take":"TAKE0001"})")), ArchiveError);
    EXPECT_THROW(audioTrackFromJson(parse(R"({"track":1,"vtrack":1,"events":[1]})")), ArchiveError);
    EXPECT_THROW(audioTrackFromJson(parse(R"({"track":1,"vtrack":1,"events":[],"name":5})")), ArchiveError);
}

} // namespace
} // namespace tapegrove
