// A Live Set, a DAWproject archive and a Final Cut Pro XML document for 64
// mono tracks, beside writing those WAVs and beside one plain copy of their
// audio (what the archive step may cost at most).
//
// Each track lasts $TAPEGROVE_BENCH_SECONDS seconds at 48 kHz, 16 bits (30 by
// default, so a run takes about a minute; 3600 gives the hour-long tracks of a
// real migration, about 22 GB). The folder is $TAPEGROVE_BENCH_DIR, else the
// system's temporary folder. The project steps read sparse WAVs: their sizes
// and headers are real, their audio is a hole.

#include "bench/bench_process.h"
#include "exporters/ableton_exporter.h"
#include "exporters/dawproject_exporter.h"
#include "exporters/fcpxml_exporter.h"
#include "testing/live_set_templates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tapegrove {
namespace {

using bench::benchFolder;

constexpr int kTracks = 64;
constexpr std::int64_t kSampleRate = 48000;

std::int64_t frames()
{
    const QByteArray chosen = qgetenv("TAPEGROVE_BENCH_SECONDS");
    const std::int64_t seconds = chosen.isEmpty() ? 30 : chosen.toLongLong();
    return std::max<std::int64_t>(seconds, 1) * kSampleRate;
}

QByteArray wavHeader(std::int64_t frameCount)
{
    const auto dataBytes = static_cast<std::uint32_t>(frameCount * 2);
    QByteArray header(44, '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](int at, std::uint16_t v) {
        header[at] = static_cast<char>(v & 0xFF);
        header[at + 1] = static_cast<char>(v >> 8);
    };
    std::memcpy(header.data(), "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, static_cast<std::uint32_t>(kSampleRate));
    put32(28, static_cast<std::uint32_t>(kSampleRate * 2));
    put16(32, 2);
    put16(34, 16);
    std::memcpy(header.data() + 36, "data", 4);
    put32(40, dataBytes);
    return header;
}

int openNew(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.toStdString());
    return fd;
}

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done <= 0)
            throw std::runtime_error("write failed");
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

// A WAV with a real header whose audio is a hole.
void sparseWav(const QString& path, std::int64_t frameCount)
{
    const int fd = openNew(path);
    const QByteArray header = wavHeader(frameCount);
    writeAll(fd, header.constData(), static_cast<std::size_t>(header.size()));
    if (::ftruncate(fd, 44 + frameCount * 2) != 0)
        throw std::runtime_error("ftruncate failed");
    ::close(fd);
}

QStringList sparseWavs(const QString& folder, std::int64_t frameCount)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < kTracks; ++i) {
        const QString path = folder + QStringLiteral("/%1 Pista (P%1 V01).wav").arg(i + 1, 2, 10, QLatin1Char('0'));
        sparseWav(path, frameCount);
        paths.append(path);
    }
    return paths;
}

std::vector<DAWProjectExporter::Track> dawTracks(const QStringList& wavs, std::int64_t frameCount)
{
    std::vector<DAWProjectExporter::Track> tracks;
    QSet<QString> used;
    for (qsizetype i = 0; i < wavs.size(); ++i) {
        DAWProjectExporter::Track t;
        t.source = wavs[i];
        t.name = QFileInfo(wavs[i]).completeBaseName();
        t.color = DAWProjectExporter::hex(i);
        t.zipPath = DAWProjectExporter::packageName(wavs[i], used);
        t.sampleRate = kSampleRate;
        t.frames = frameCount;
        t.clips = {{0, frameCount / 2}, {frameCount / 2 + 4800, frameCount}};
        t.offset = i * 480;
        tracks.push_back(t);
    }
    return tracks;
}

// Writing the WAVs themselves: every byte of audio reaches the file.
void BM_WriteWavs(benchmark::State& state)
{
    const std::int64_t frameCount = frames();
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tg-bench-XXXXXX"));
    const QByteArray block(1 << 20, '\x11');
    for (auto _ : state) {
        for (int i = 0; i < kTracks; ++i) {
            const int fd = openNew(dir.filePath(QStringLiteral("%1.wav").arg(i)));
            const QByteArray header = wavHeader(frameCount);
            writeAll(fd, header.constData(), 44);
            for (std::int64_t left = frameCount * 2; left > 0; left -= block.size())
                writeAll(fd, block.constData(), static_cast<std::size_t>(std::min<std::int64_t>(left, block.size())));
            ::close(fd);
        }
    }
    state.SetBytesProcessed(state.iterations() * kTracks * frameCount * 2);
}

// One plain copy of the same audio, file to file through a buffer.
void BM_CopyAudio(benchmark::State& state)
{
    const std::int64_t frameCount = frames();
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tg-bench-XXXXXX"));
    const QStringList wavs = sparseWavs(dir.filePath(QStringLiteral("Audio")), frameCount);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int out = openNew(dir.filePath(QStringLiteral("copy.bin")));
        for (const QString& wav : wavs) {
            const int in = ::open(QFile::encodeName(wav).constData(), O_RDONLY | O_CLOEXEC);
            ssize_t got;
            while ((got = ::read(in, buffer.data(), buffer.size())) > 0)
                writeAll(out, buffer.data(), static_cast<std::size_t>(got));
            ::close(in);
        }
        ::close(out);
    }
    state.SetBytesProcessed(state.iterations() * kTracks * (44 + frameCount * 2));
}

void BM_LiveSet(benchmark::State& state)
{
    const std::int64_t frameCount = frames();
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tg-bench-XXXXXX"));
    const QStringList wavs = sparseWavs(dir.filePath(QStringLiteral("Audio")), frameCount);
    const QString templateText = AbletonExporter::gunzip(*AbletonExporter::bundledTemplate());
    std::vector<AlsTrack> tracks;
    for (const auto& t : dawTracks(wavs, frameCount))
        tracks.push_back(AlsTrack{t.name, AbletonExporter::liveColor(tracks.size()), false, t.source, t.sampleRate,
                                  t.frames, t.clips, t.offset});
    for (auto _ : state) {
        const QString set = AbletonExporter::buildSet(templateText, tracks, 120.0, 4, 4);
        AbletonExporter::gzip(set, dir.filePath(QStringLiteral("Song.als")));
    }
}

// A template whose track stands 8 times and whose clip 50 times in that track,
// on a song of 16 V-Tracks of 8 clips: a set of some 230 MB, just within its
// bound, the slowest a migration takes. Also gives the longest time between
// two asks whether to stop, which is how late a Cancel can take effect.
void BM_LiveSetNearItsBound(benchmark::State& state)
{
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tg-bench-XXXXXX"));
    const QString templateText =
        testkit::repeatedPieces(AbletonExporter::gunzip(*AbletonExporter::bundledTemplate()), 8, 50);
    AlsTrack track{QStringLiteral("V-Track"), 0, false, dir.filePath(QStringLiteral("v.wav")), kSampleRate, 0, {}, 0};
    for (std::int64_t c = 0; c < 8; ++c)
        track.clips.emplace_back(c * kSampleRate, c * kSampleRate + kSampleRate / 2);
    track.frames = 8 * kSampleRate;
    const std::vector<AlsTrack> tracks(16, track);
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    Clock::time_point last;
    const std::function<bool()> asked = [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        return false;
    };
    std::int64_t bytes = 0;
    for (auto _ : state) {
        last = Clock::now();
        const QString set = AbletonExporter::buildSet(templateText, tracks, 120.0, 4, 4, asked);
        bytes = set.size();
        AbletonExporter::gzip(set, dir.filePath(QStringLiteral("Song.als")), asked);
        longest = std::max(longest, Clock::now() - last);
    }
    state.counters["set_million_characters"] = static_cast<double>(bytes) / 1e6;
    state.counters["longest_between_asks_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}

void BM_FCPXML(benchmark::State& state)
{
    const std::int64_t frameCount = frames();
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tg-bench-XXXXXX"));
    const auto tracks = dawTracks(sparseWavs(dir.filePath(QStringLiteral("Audio")), frameCount), frameCount);
    for (auto _ : state) {
        const QByteArray text = FCPXMLExporter::document(QStringLiteral("Song"), tracks, kSampleRate).toUtf8();
        QFile file(dir.filePath(QStringLiteral("Song.fcpxml")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }
}

// Documents and archive; the WAVs are made again (sparse) before every round,
// since packaging moves them into the archive's staging folder.
void BM_DAWProject(benchmark::State& state)
{
    const std::int64_t frameCount = frames();
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tg-bench-XXXXXX"));
    for (auto _ : state) {
        state.PauseTiming();
        const QString root = dir.filePath(QStringLiteral("root"));
        QDir(root).removeRecursively();
        const QString audio = root + QStringLiteral("/Audio");
        const auto tracks = dawTracks(sparseWavs(audio, frameCount), frameCount);
        state.ResumeTiming();
        QFile project(root + QStringLiteral("/project.xml"));
        project.open(QIODevice::WriteOnly);
        project.write(DAWProjectExporter::projectXML(QStringLiteral("Song"), tracks, 120.0, 4, 4).toUtf8());
        project.close();
        QFile metadata(root + QStringLiteral("/metadata.xml"));
        metadata.open(QIODevice::WriteOnly);
        metadata.write(DAWProjectExporter::metadataXML(QStringLiteral("Song"), QStringLiteral("VS-1680")).toUtf8());
        metadata.close();
        DAWProjectExporter::package(root, tracks, audio, root + QStringLiteral("/Song.dawproject"));
    }
    state.SetBytesProcessed(state.iterations() * kTracks * (44 + frameCount * 2));
}

BENCHMARK(BM_WriteWavs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CopyAudio)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DAWProject)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LiveSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveSetNearItsBound)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FCPXML)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tapegrove
