// Pictures of the tracks tab for review, in the build folder.
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/tracks/tracks_tab.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

void shoot(QWidget& widget, const QString& name)
{
    QTest::qWait(30);
    const QPixmap picture = widget.grab();
    const QString folder = QStringLiteral(TG_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

// A wave that swells and fades, as a take of a few phrases would.
TrackWave phrases(std::int64_t first, std::size_t bins, double seed)
{
    TrackWave wave{first, {}};
    for (std::size_t i = 0; i < bins; ++i) {
        const double t = static_cast<double>(i);
        const double level = 0.5 + 0.5 * std::sin(t / 37.0 + seed) * std::sin(t / 9.0 + 2 * seed);
        wave.bins.push_back(static_cast<std::uint8_t>(std::clamp(level * 230.0 + 10, 0.0, 255.0)));
    }
    return wave;
}

TEST(TracksScreenshots, TimelineCollapsedExpandedAndZoomed)
{
    testkit::UserFolders folders;
    testkit::FakeModel model;
    constexpr std::int64_t second = 44100;
    MusicProject project =
        song(QStringLiteral("a"),
             {vtrack(1, 1, {event(0, 180 * second, 0, "T1")}), vtrack(2, 1, {event(0, 180 * second, 0, "T2")}),
              vtrack(3, 1, {event(10 * second, 95 * second, 0, "T3"), event(120 * second, 175 * second, 0, "T4")}),
              vtrack(3, 2, {event(30 * second, 60 * second, 0, "T5")}),
              vtrack(5, 1, {event(5 * second, 170 * second, 0, "T6")})});
    project.name = QStringLiteral("Balada");
    project.vsName = project.name;
    project.tracks[4].name = QStringLiteral("Voz guia");
    // The waves come from the song's cache, as they would on a second visit.
    WaveformBuilder::Waves waves;
    double seed = 0;
    for (const AudioTrack& track : project.tracks) {
        waves[track.id()] =
            phrases(track.start() / 882, static_cast<std::size_t>((track.end() - track.start()) / 882), seed);
        seed += 1.3;
    }
    model.waveforms->setCache(project.id, waves);
    testkit::listAndSelect(*model, {project}, project.id);
    auto& selected = testkit::internals(*model).selectedSong();
    TrackGroup drums;
    drums.id = QStringLiteral("g1");
    drums.name = QStringLiteral("Bateria");
    drums.trackIDs = {QStringLiteral("1-1"), QStringLiteral("2-1")};
    drums.simultaneousPasses = 1;
    TrackGroup guitar;
    guitar.id = QStringLiteral("g3");
    guitar.trackIDs = {QStringLiteral("3-1"), QStringLiteral("3-2")};
    guitar.colorIndex = 3;
    guitar.copiedTrackIDs = {QStringLiteral("3-2")};
    TrackGroup voice;
    voice.id = QStringLiteral("5-1");
    voice.trackIDs = {QStringLiteral("5-1")};
    voice.colorIndex = 6;
    selected.setGroups({drums, guitar, voice});
    selected.setLinkedPairs({1});
    selected.setDamage({{QStringLiteral("3-1"), {{40 * second, 41 * second}}}});
    MixScene saved;
    saved.vtracks.fill(1);
    MixScene first;
    first.index = 1;
    first.vtracks.fill(1);
    first.vtracks[2] = 2;
    selected.setScenes({saved, first});
    model->setExpanded({});
    model->setSelectedTracks({QStringLiteral("1-1"), QStringLiteral("2-1"), QStringLiteral("5-1")});
    model->setInspected(InspectedItem::group(QStringLiteral("g3")));

    TracksTab tab(*model);
    tab.resize(1100, 420);
    tab.show();
    model.player->setMixerPosition(62.0);
    shoot(tab, QStringLiteral("tracks-collapsed"));

    model->setExpanded({QStringLiteral("g1"), QStringLiteral("g3")});
    model->setActiveScene(1);
    model->setInspected(InspectedItem::track(QStringLiteral("3-1")));
    shoot(tab, QStringLiteral("tracks-expanded-scene"));

    model->setActiveScene(std::nullopt);
    tab.setZoomLevel(2.5);
    tab.setScroll(0.3);
    shoot(tab, QStringLiteral("tracks-zoomed"));
}

} // namespace
} // namespace tapegrove
