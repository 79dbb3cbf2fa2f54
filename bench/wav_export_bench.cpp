// A 60-minute mono V-Track of each mode exported as a WAV, beside a plain
// copy of as many bytes to the same folder. Memory is the peak resident size
// reached during the export above what was resident before it (the image is
// already loaded), as a multiple of the WAV's size.
//
// The folder is $TAPEGROVE_BENCH_DIR, else the system's temporary folder.

#include "render/audio_exporter.h"
#include "testing/synthetic_song.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tapegrove {
namespace {

constexpr std::int64_t kSampleRate = 48000;
constexpr std::int64_t kFrames = 60 * 60 * kSampleRate; // 172,800,000

QString benchFolder()
{
    const QByteArray chosen = qgetenv("TAPEGROVE_BENCH_DIR");
    return chosen.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(chosen);
}

// Kilobytes of a "VmRSS:" or "VmHWM:" line of /proc/self/status.
std::int64_t statusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    }
    return 0;
}

// Makes the kernel restart the peak resident size (VmHWM) from the current one.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One event plays the whole take, from its sample `offset`.
testkit::SyntheticSong hourLongSong(int mode, std::uint32_t offset)
{
    const std::int64_t perBlock = (mode == 1 ? 2730 : 2048) * 16;
    const int blocks = static_cast<int>((kFrames + offset + perBlock - 1) / perBlock);
    return testkit::SongBuilder(static_cast<std::uint8_t>(mode))
        .take(1, testkit::randomTakePayload(blocks, 1234))
        .event(testkit::StoredEvent{1, 1, 0, static_cast<std::uint32_t>(kFrames / 16), offset / 16, 1})
        .build();
}

void BM_ExportHour(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const testkit::SyntheticSong song = hourLongSong(mode, static_cast<std::uint32_t>(state.range(1)));
    const AudioTrack& track = song.project.tracks.at(0);
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"));
    const std::int64_t wavBytes = kFrames * (mode == 5 ? 3 : 2) + 654;

    double worstPeak = 0;
    for (auto _ : state) {
        const std::int64_t before = statusKilobytes("VmRSS:");
        resetPeak();
        const QString wav =
            AudioExporter::exportTrack(*song.image, song.project, track, dir.path(), false, QStringLiteral("hora"),
                                       std::nullopt, {}, [](const QByteArray&) {});
        const std::int64_t peak = statusKilobytes("VmHWM:") - before;
        worstPeak = std::max(worstPeak, static_cast<double>(peak) * 1024 / static_cast<double>(wavBytes));
        state.PauseTiming();
        QFile::remove(wav);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * wavBytes);
    state.counters["wav_MB"] = static_cast<double>(wavBytes) / 1e6;
    state.counters["peak_x_wav"] = worstPeak;
}

// The yardstick: read a file of the WAV's size and write it to a new file in
// the same folder, 1 MiB at a time.
void BM_PlainCopy(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const std::int64_t bytes = kFrames * (mode == 5 ? 3 : 2) + 654;
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"));
    const QByteArray source = QFile::encodeName(dir.filePath(QStringLiteral("fonte.bin")));
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("copia.bin")));
    std::vector<char> buffer(1 << 20, 1);
    {
        const int fd = ::open(source.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::int64_t left = bytes; left > 0;)
            left -= ::write(fd, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 20)));
        ::close(fd);
    }
    for (auto _ : state) {
        const int in = ::open(source.constData(), O_RDONLY);
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ssize_t got = 0;
        while ((got = ::read(in, buffer.data(), buffer.size())) > 0)
            benchmark::DoNotOptimize(::write(out, buffer.data(), static_cast<std::size_t>(got)));
        ::close(out);
        ::close(in);
        state.PauseTiming();
        ::unlink(target.constData());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Mode (0 MT1, 1 MT2, 5 MTP) and the event's offset in its take: from the
// take's start the take is decoded straight into the rendering; from further
// in, it is decoded whole and its played part copied.
BENCHMARK(BM_ExportHour)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({0, 16})
    ->Args({5, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_PlainCopy)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace tapegrove
