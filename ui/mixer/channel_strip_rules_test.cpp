#include "ui/mixer/channel_strip_rules.h"

#include "testing/qt_printers.h"
#include "testing/song_values.h"
#include "ui/mixer/console_plate.h"
#include "ui/mixer/mixer_tab_rules.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

AudioTrack named(AudioTrack track, const QString& name)
{
    track.name = name;
    return track;
}

// Track 3 holds V1 (named "Voz"), V2 (unnamed) and an empty V4; track 5
// holds V1 only.
MusicProject threeVTracks()
{
    return song(QStringLiteral("s"),
                {named(vtrack(3, 1, {event(0, 100, 0, "T1")}), QStringLiteral("Voz")),
                 vtrack(3, 2, {event(0, 100, 0, "T2")}), vtrack(3, 4, {}), vtrack(5, 1, {event(0, 100, 0, "T3")})});
}

TrackGroup groupOf(const QStringList& ids, std::int64_t colour)
{
    TrackGroup group;
    group.id = ids.join(QLatin1Char(','));
    group.name = QStringLiteral("Guitarras");
    group.trackIDs = ids;
    group.colorIndex = colour;
    return group;
}

ChannelStripRules::GroupLookup lookup(std::vector<TrackGroup> groups)
{
    return [groups](const QString& id) -> std::optional<TrackGroup> {
        for (const TrackGroup& group : groups) {
            if (group.trackIDs.contains(id))
                return group;
        }
        return std::nullopt;
    };
}

TEST(ChannelStripRules, TitlesLabelsAndColours)
{
    const MusicProject project = threeVTracks();
    const auto groups = lookup({groupOf({"3-1", "3-2"}, 4)});
    struct Row {
        int index;
        int vtrack;
        const char* label;
        const char* title;
        std::optional<std::int64_t> colour;
        bool enabled;
    };
    const Row rows[] = {
        // A named V-Track keeps its name inside a named group.
        {2, 1, "V01", "Voz", 4, true},
        // An unnamed V-Track in a group shows the group's name.
        {2, 2, "V02", "Guitarras", 4, true},
        // A chosen V-Track that holds nothing: no current track, no group.
        {2, 3, "V03 \u2205", "Pista 3", std::nullopt, true},
        {2, 4, "V04 \u2205", "Pista 3", std::nullopt, true},
        {4, 1, "V01", "Pista 5", std::nullopt, true},
        // No V-Track of the track holds events: disabled.
        {0, 1, "\u2014", "Pista 1", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index * 100 + row.vtrack);
        MixerChannel channel;
        channel.vtrack = row.vtrack;
        const auto view = ChannelStripRules::strip(channel, row.index, &project, groups, false);
        EXPECT_EQ(view.selectorLabel, QString::fromUtf8(row.label));
        EXPECT_EQ(view.title, QString::fromUtf8(row.title));
        EXPECT_EQ(view.colorIndex, row.colour);
        EXPECT_EQ(view.enabled, row.enabled);
        EXPECT_EQ(view.selectorEnabled, row.enabled);
        EXPECT_EQ(view.vtrackID, QStringLiteral("%1-%2").arg(row.index + 1).arg(row.vtrack));
    }
}

TEST(ChannelStripRules, MenuItemsNumbersAndCaptions)
{
    const MusicProject project = threeVTracks();
    MixerChannel channel;
    channel.vtrack = 2;
    auto view = ChannelStripRules::strip(channel, 2, &project, {}, false);
    using Item = ChannelStripRules::VTrackItem;
    EXPECT_EQ(view.items,
              (std::vector<Item>{{1, QString::fromUtf8("V1 · Voz"), false}, {2, QStringLiteral("V2"), true}}));
    channel.vtrack = 3;
    view = ChannelStripRules::strip(channel, 2, &project, {}, false);
    for (const Item& item : view.items)
        EXPECT_FALSE(item.checked);

    EXPECT_EQ(view.meterNumber, QStringLiteral("03"));
    EXPECT_EQ(view.plateNumber, QStringLiteral("3"));
    EXPECT_EQ(view.panCaption, QString());
    EXPECT_EQ(view.trackCaption, QString());
    const auto first = ChannelStripRules::strip(channel, 0, &project, {}, false);
    EXPECT_EQ(first.panCaption, QStringLiteral("PAN"));
    EXPECT_EQ(first.trackCaption, QStringLiteral("TRACK"));
    const auto last = ChannelStripRules::strip(channel, 15, nullptr, {}, false);
    EXPECT_EQ(last.meterNumber, QStringLiteral("16"));
    EXPECT_EQ(last.title, QStringLiteral("Pista 16"));
    EXPECT_FALSE(last.enabled);

    // Busy disables a channel with tracks; its menu stays filled.
    const auto busy = ChannelStripRules::strip(channel, 2, &project, {}, true);
    EXPECT_FALSE(busy.enabled);
    EXPECT_EQ(busy.items.size(), 2u);
}

TEST(ChannelStripRules, PanAndAccessibilityTexts)
{
    EXPECT_DOUBLE_EQ(ChannelStripRules::panPosition(-1.0f), 0.0);
    EXPECT_DOUBLE_EQ(ChannelStripRules::panPosition(0.0f), 0.5);
    EXPECT_DOUBLE_EQ(ChannelStripRules::panPosition(1.0f), 1.0);
    EXPECT_FLOAT_EQ(ChannelStripRules::pan(0.25), -0.5f);
    EXPECT_EQ(ChannelStripRules::channelLabel(7), QStringLiteral("Canal 7"));
    EXPECT_EQ(ChannelStripRules::channelIdentifier(7), QStringLiteral("mixer-channel-7"));
    EXPECT_EQ(ChannelStripRules::panTitle(12), QStringLiteral("Pan do canal 12"));
    EXPECT_EQ(ChannelStripRules::faderTitle(1), QStringLiteral("Fader do canal 1"));
    EXPECT_EQ(ChannelStripRules::selectorLabel(2), QStringLiteral("V-Track do canal 2"));
    EXPECT_EQ(ChannelStripRules::muteLabel(3), QStringLiteral("Mute, canal 3"));
    EXPECT_EQ(ChannelStripRules::soloLabel(4), QStringLiteral("Solo, canal 4"));
    EXPECT_EQ(ChannelStripRules::keyValue(true), QStringLiteral("Ativo"));
    EXPECT_EQ(ChannelStripRules::keyValue(false), QStringLiteral("Inativo"));
}

// The keys' legends narrow as the strips do, so that they stay inside the
// plates' borders; on strips with room they keep their font's width.
TEST(ChannelStripRules, KeyLegendsNarrowToFitTheirPlates)
{
    // A legend 19 points wide at its font's width, narrowing in proportion.
    const auto proportional = [](int stretch) { return 19.0 * stretch / 100; };
    const struct {
        int strip;
        int key;
        double room;
        int stretch;
    } widths[] = {
        {int(MixerTabRules::kMinStripWidth), 17, 14, 73},
        {50, 18, 15, 78},
        {57, 21, 18, 94},
        {58, 22, 19, 100},
        {95, 40, 37, 100},
    };
    for (const auto& width : widths) {
        SCOPED_TRACE(width.strip);
        EXPECT_EQ(ChannelStripRules::keyWidth(width.strip), width.key);
        EXPECT_DOUBLE_EQ(ChannelStripRules::legendRoom(width.key), width.room);
        EXPECT_EQ(ChannelStripRules::legendStretch(width.room, proportional), width.stretch);
    }
    // Fonts whose condensed faces are narrower or wider than a proportional
    // narrowing: still the widest stretch that fits.
    const auto condensedFace = [](int stretch) { return stretch > 87 ? 19.0 * stretch / 100 : 16.0 * stretch / 87; };
    EXPECT_EQ(ChannelStripRules::legendStretch(15.9, condensedFace), 86);
    const auto widerFace = [](int stretch) { return 19.0 * stretch / 100 + 1; };
    EXPECT_EQ(ChannelStripRules::legendStretch(14, widerFace), 68);
    // Never narrower than the narrowest legend, whatever the room.
    EXPECT_EQ(ChannelStripRules::legendStretch(0, proportional), ChannelStripRules::kNarrowestLegend);
}

// With the keys' own font, MUTE and SOLO fit inside their plates at every
// strip width the console can have, from its narrowest up.
TEST(ChannelStripRules, KeyLegendsInTheKeysFontFitAtEveryStripWidth)
{
    const QFont font = consoleFont(6, QFont::Bold, false);
    for (int strip = int(MixerTabRules::kMinStripWidth); strip <= 160; ++strip) {
        const double room = ChannelStripRules::legendRoom(ChannelStripRules::keyWidth(strip));
        for (const QString& legend : {QStringLiteral("MUTE"), QStringLiteral("SOLO")}) {
            const auto width = [&](int stretch) {
                QFont narrowed = font;
                narrowed.setStretch(stretch);
                return QFontMetricsF(narrowed).boundingRect(legend).width();
            };
            const int stretch = ChannelStripRules::legendStretch(room, width);
            EXPECT_LE(width(stretch), room) << strip << " " << legend.toStdString();
            EXPECT_GE(stretch, 60) << "still a legend, not a smudge";
        }
    }
}

} // namespace
} // namespace tapegrove
