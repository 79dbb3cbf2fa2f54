#include "archive/archive_image.h"

#include "testing/error_text.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::errorOf;
using testkit::EventListRecord;
using testkit::StoredEvent;

QString parseError(const QByteArray& payload)
{
    return errorOf([&] { ArchiveImage::parseEvents(payload); });
}

TEST(EventList, EmptyListsGiveNoTracks)
{
    const QByteArray payload = EventListRecord{}.bytes();
    ASSERT_EQ(payload.size(), 4626);
    EXPECT_TRUE(ArchiveImage::parseEvents(payload).empty());
}

TEST(EventList, EventFieldsAreScaledToSamples)
{
    const QByteArray payload = EventListRecord{{{5, 9, 100, 350, 7, 0x001F}}, 3}.bytes();
    const std::vector<AudioTrack> tracks = ArchiveImage::parseEvents(payload);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0], (AudioTrack{5, 9, {{1600, 5600, 112, "TAKE001F"}}, std::nullopt}));
}

TEST(EventList, FieldsAtTheirWidestDoNotOverflow)
{
    const QByteArray payload = EventListRecord{{{1, 1, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF}}}.bytes();
    const std::vector<AudioTrack> tracks = ArchiveImage::parseEvents(payload);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].events[0], (AudioEvent{0xFFFFFFFEll * 16, 0xFFFFFFFFll * 16, 0xFFFFFFFFll * 16, "TAKEFFFF"}));
}

TEST(EventList, OnlyListsWithEventsInTrackOrder)
{
    const QByteArray payload = EventListRecord{
        {
            {16, 16, 10, 20, 0, 2},
            {3, 2, 500, 600, 0, 1},
            {3, 2, 100, 200, 0, 2},
            {3, 2, 100, 300, 0, 3},
        }}.bytes();
    const std::vector<AudioTrack> tracks = ArchiveImage::parseEvents(payload);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].id(), QStringLiteral("3-2"));
    EXPECT_EQ(tracks[1].id(), QStringLiteral("16-16"));
    // Sorted by start; equal starts keep the record's order.
    const std::vector<AudioEvent> expected = {
        {1600, 3200, 0, "TAKE0002"}, {1600, 4800, 0, "TAKE0003"}, {8000, 9600, 0, "TAKE0001"}};
    EXPECT_EQ(tracks[0].events, expected);
    EXPECT_FALSE(tracks[0].name.has_value());
}

TEST(EventList, MalformedPayloads)
{
    const QByteArray empty = EventListRecord{}.bytes();
    const QByteArray twoEntries = EventListRecord{{}, 2}.bytes();
    QByteArray badMagic = empty;
    badMagic[0] = 't';
    QByteArray hugeTable = empty;
    hugeTable[16] = '\xff';
    hugeTable[17] = '\xff';
    QByteArray hugeCount = empty; // the last list claims 65535 events
    hugeCount[4624] = '\xff';
    hugeCount[4625] = '\xff';
    std::vector<StoredEvent> twenty(20, StoredEvent{2, 1, 0, 10, 0, 1});
    const QByteArray twentyEvents = EventListRecord{twenty}.bytes();
    // The 20th event of track 2 V-Track 1 starts after 16 lists, one list
    // header and 19 events.
    const qsizetype twentieth = 18 + 16 * 18 + 18 + 19 * 64;

    struct Case {
        const char* what;
        QByteArray payload;
        const char* message;
    };
    const Case cases[] = {
        {"wrong magic", badMagic, "EVENTLST não reconhecido."},
        {"too short for the magic", empty.left(10), "EVENTLST não reconhecido."},
        {"no table count", empty.left(17), "Metadados truncados em 16."},
        {"first count past the end", twoEntries.left(163), "Metadados truncados em 162."},
        {"hostile table size", hugeTable, "Metadados truncados em 4194274."},
        {"a later list cut off", empty.left(4600), "Metadados truncados em 4606."},
        {"hostile event count", hugeCount, "Evento truncado."},
        {"cut inside the 20th event", twentyEvents.left(twentieth + 30), "Evento truncado."},
        {"event of no duration", EventListRecord{{{1, 1, 7, 7, 0, 1}}}.bytes(), "Duração de evento inválida."},
        {"event ending before its start", EventListRecord{{{1, 1, 8, 7, 0, 1}}}.bytes(), "Duração de evento inválida."},
        {"one byte left over", empty + QByteArray(1, '\0'), "Tamanho de EVENTLST inconsistente."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.payload), QString::fromUtf8(c.message)) << c.what;
}

TEST(EventList, TableEntriesShiftTheLists)
{
    // With two table entries the first list header starts at 146 and its count at 162.
    QByteArray payload = EventListRecord{{}, 2}.bytes();
    ASSERT_EQ(payload.size(), 4626 + 128);
    payload[163] = 1; // one event in track 1 V-Track 1
    payload.insert(164, QByteArray(64, '\0'));
    payload[164 + 7] = 2; // end = 2 blocks
    const std::vector<AudioTrack> tracks = ArchiveImage::parseEvents(payload);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].events, (std::vector<AudioEvent>{{0, 32, 0, "TAKE0000"}}));
}

} // namespace
} // namespace tapegrove
