// The tracks tab of a song with 256 V-Tracks, every group open: what one
// change of the model costs the tab (marking a V-Track, a waveform arriving,
// zooming) and painting it afterwards.
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/tracks/tracks_tab.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tapegrove;

struct FullSong {
    FullSong()
    {
        MusicProject project = testkit::song(QStringLiteral("big"), {});
        for (int track = 1; track <= 16; ++track) {
            for (int vtrack = 1; vtrack <= 16; ++vtrack)
                project.tracks.push_back(
                    testkit::vtrack(track, vtrack, {testkit::event(0, 44100 * 240, 0, QStringLiteral("T"))}));
        }
        WaveformBuilder::Waves waves;
        for (const AudioTrack& track : project.tracks)
            waves[track.id()] = TrackWave{0, std::vector<std::uint8_t>(50 * 240, 128)};
        model.waveforms->setCache(project.id, waves);
        testkit::listAndSelect(*model, {project}, project.id);
        IdSet all;
        for (const TrackGroup& group : model->groups())
            all.insert(group.id);
        model->setExpanded(all);
        tab = std::make_unique<TracksTab>(*model);
        tab->resize(1200, 800);
        tab->show();
        QCoreApplication::processEvents();
    }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    std::unique_ptr<TracksTab> tab;
};

void BM_MarkOneVTrack(benchmark::State& state)
{
    FullSong song;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        song.model->setSelectedTracks(on ? IdSet{QStringLiteral("9-9")} : IdSet{});
    }
}
BENCHMARK(BM_MarkOneVTrack)->Unit(benchmark::kMicrosecond);

void BM_OneWaveArrives(benchmark::State& state)
{
    FullSong song;
    std::uint8_t level = 0;
    for (auto _ : state) {
        ++level;
        testkit::internals(*song.model)
            .previews()
            .setWave(QStringLiteral("9-9"), TrackWave{0, std::vector<std::uint8_t>(50 * 240, level)});
    }
}
BENCHMARK(BM_OneWaveArrives)->Unit(benchmark::kMicrosecond);

void BM_OpenAndCloseEveryGroup(benchmark::State& state)
{
    FullSong song;
    const IdSet all = song.model->expanded();
    for (auto _ : state) {
        song.model->setExpanded({});
        song.model->setExpanded(all);
        QCoreApplication::processEvents(); // the closed rows go
    }
}
BENCHMARK(BM_OpenAndCloseEveryGroup)->Unit(benchmark::kMillisecond);

void BM_ZoomAndPaint(benchmark::State& state)
{
    FullSong song;
    int step = 0;
    for (auto _ : state) {
        song.tab->setZoomLevel((++step % 50) / 10.0);
        benchmark::DoNotOptimize(song.tab->grab());
    }
}
BENCHMARK(BM_ZoomAndPaint)->Unit(benchmark::kMillisecond);

void BM_Zoom(benchmark::State& state)
{
    FullSong song;
    int step = 0;
    for (auto _ : state)
        song.tab->setZoomLevel((++step % 50) / 10.0);
}
BENCHMARK(BM_Zoom)->Unit(benchmark::kMillisecond);

void BM_Paint(benchmark::State& state)
{
    FullSong song;
    for (auto _ : state)
        benchmark::DoNotOptimize(song.tab->grab());
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
