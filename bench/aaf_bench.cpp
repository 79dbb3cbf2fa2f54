// An AAF of 24 mono tracks, linked and embedded, beside a plain copy of the
// same audio bytes into one file in the same folder. Memory is the peak
// resident size reached during the run above what was resident before it.
//
// Each track is $TAPEGROVE_AAF_SECONDS long (default 60; 3600 gives the
// hour-long tracks of a full song, about 8 GB of WAVs). The folder is
// $TAPEGROVE_BENCH_DIR, else the system's temporary folder.

#include "bench/bench_process.h"
#include "exporters/aaf/aaf_exporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace tapegrove {
namespace {

using bench::benchFolder;
using bench::resetPeak;
using bench::statusKilobytes;

constexpr int kTracks = 24;
constexpr std::int64_t kSampleRate = 48000;

std::int64_t trackFrames()
{
    const QByteArray seconds = qgetenv("TAPEGROVE_AAF_SECONDS");
    return (seconds.isEmpty() ? 60 : seconds.toLongLong()) * kSampleRate;
}

// 24 mono 16-bit WAVs of noise-like samples, written once per process.
struct Sources {
    QTemporaryDir dir{benchFolder() + QStringLiteral("/aaf-bench-XXXXXX")};
    std::vector<AAFTrack> tracks;
    std::int64_t bytes = 0;

    Sources()
    {
        const std::int64_t frames = trackFrames();
        std::vector<char> block(1 << 20);
        std::uint32_t state = 1;
        for (char& b : block) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<char>(state >> 24);
        }
        for (int t = 0; t < kTracks; ++t) {
            const QString path = dir.filePath(QStringLiteral("Track%1.wav").arg(t + 1, 2, 10, QLatin1Char('0')));
            const std::int64_t data = frames * 2;
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            QByteArray header;
            header.append("RIFF");
            appendU32(header, static_cast<std::uint32_t>(36 + data));
            header.append("WAVEfmt ");
            appendU32(header, 16);
            appendU16(header, 1);
            appendU16(header, 1);
            appendU32(header, kSampleRate);
            appendU32(header, kSampleRate * 2);
            appendU16(header, 2);
            appendU16(header, 16);
            header.append("data");
            appendU32(header, static_cast<std::uint32_t>(data));
            file.write(header);
            for (std::int64_t left = data; left > 0;) {
                const auto n = std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size()));
                file.write(block.data(), n);
                left -= n;
            }
            tracks.push_back({QStringLiteral("Track %1").arg(t + 1), QUrl::fromLocalFile(path), 1, frames, 0});
            bytes += data;
        }
    }
};

Sources& sources()
{
    static Sources instance;
    return instance;
}

void report(benchmark::State& state, std::int64_t rssBefore)
{
    state.counters["peak_MB"] = static_cast<double>(statusKilobytes("VmHWM:") - rssBefore) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * sources().bytes);
}

void BM_PlainCopy(benchmark::State& state)
{
    Sources& s = sources();
    const QString out = s.dir.filePath(QStringLiteral("copy.bin"));
    std::vector<char> buffer(1 << 20);
    resetPeak();
    const std::int64_t before = statusKilobytes("VmRSS:");
    for (auto _ : state) {
        const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const AAFTrack& track : s.tracks) {
            const int in = ::open(QFile::encodeName(track.source.toLocalFile()).constData(), O_RDONLY);
            ::lseek(in, 44, SEEK_SET);
            ssize_t got;
            while ((got = ::read(in, buffer.data(), buffer.size())) > 0)
                benchmark::DoNotOptimize(::write(fd, buffer.data(), static_cast<std::size_t>(got)));
            ::close(in);
        }
        ::fsync(fd);
        ::close(fd);
    }
    report(state, before);
    QFile::remove(out);
}

void runAAF(benchmark::State& state, bool embed)
{
    Sources& s = sources();
    const QString out = s.dir.filePath(embed ? QStringLiteral("embedded.aaf") : QStringLiteral("linked.aaf"));
    resetPeak();
    const std::int64_t before = statusKilobytes("VmRSS:");
    for (auto _ : state) {
        AAFExporter::write(QStringLiteral("Bench"), s.tracks, kSampleRate, QUrl::fromLocalFile(out), embed, {});
        state.PauseTiming();
        QDir(s.dir.filePath(QStringLiteral("Audio Files"))).removeRecursively();
        state.ResumeTiming();
    }
    report(state, before);
    QFile::remove(out);
}

void BM_AafEmbedded(benchmark::State& state)
{
    runAAF(state, true);
}

void BM_AafLinked(benchmark::State& state)
{
    runAAF(state, false);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AafEmbedded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AafLinked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace tapegrove
