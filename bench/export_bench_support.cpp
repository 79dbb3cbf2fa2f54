#include "bench/export_bench_support.h"

#include "takecodec/takecodec.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace tapegrove::bench {

testkit::SyntheticSong parallelTakes(int mode, int tracks, std::int64_t frames, std::int64_t offset, bool tempo)
{
    const std::int64_t perBlock = (mode == 1 ? 2730 : 2048) * 16;
    const int blocks = static_cast<int>((frames + offset + perBlock - 1) / perBlock);
    testkit::SongBuilder builder(static_cast<std::uint8_t>(mode));
    if (tempo)
        builder.tempo(testkit::TempoEntry{});
    for (int t = 1; t <= tracks; ++t) {
        builder.take(t, testkit::randomTakePayload(blocks, static_cast<std::uint32_t>(100 + t)))
            .event(testkit::StoredEvent{t, 1, 0, static_cast<std::uint32_t>(frames / 16),
                                        static_cast<std::uint32_t>(offset / 16), static_cast<std::uint16_t>(t)});
    }
    return builder.build();
}

TakeDecoding::TakeDecoding(const testkit::SyntheticSong& song) : m_song(song)
{
    // As far as the farthest sample an event plays, within the take.
    std::map<QString, std::int64_t> reach;
    for (const AudioTrack& track : song.project.tracks) {
        for (const AudioEvent& event : track.events)
            reach[event.take] = std::max(reach[event.take], event.offset + event.end - event.start);
    }
    std::int64_t largest = 0;
    for (const auto& [name, samples] : reach) {
        const std::int64_t capacity = song.project.recordingMode().capacity(song.project.takes.at(name).size);
        m_takes.emplace_back(name, std::min(samples, capacity));
        largest = std::max(largest, m_takes.back().second);
    }
    m_out.assign(static_cast<std::size_t>(largest * song.project.recordingMode().bytesPerSample()), 1);
}

double TakeDecoding::seconds()
{
    const int width = m_song.project.recordingMode().bytesPerSample();
    const double start = now();
    for (const auto& [name, samples] : m_takes) {
        const QByteArrayView payload = ArchiveImage::readRecord(m_song.project.takes.at(name), m_song.image->data());
        std::size_t clipped = 0;
        const int result = vs_decode_counting(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                              static_cast<std::size_t>(payload.size()), m_song.project.mode,
                                              static_cast<std::size_t>(samples), m_out.data(),
                                              static_cast<std::size_t>(samples * width), &clipped);
        if (result != 0)
            throw std::runtime_error("decoding failed");
        benchmark::DoNotOptimize(m_out.data());
    }
    return now() - start;
}

PlainCopy::PlainCopy(std::int64_t bytes, int copies)
    : m_dir(benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"))
    , m_source(QFile::encodeName(m_dir.filePath(QStringLiteral("fonte.bin"))))
    , m_copies(copies)
    , m_buffer(std::size_t{1} << 20, 1)
{
    const int fd = ::open(m_source.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::int64_t left = bytes; left > 0;) {
        const ssize_t written =
            ::write(fd, m_buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 20)));
        if (written <= 0)
            throw std::runtime_error("cannot write the copy's source");
        left -= written;
    }
    ::close(fd);
}

double PlainCopy::seconds(bool synced)
{
    std::vector<QByteArray> targets;
    for (int copy = 0; copy < m_copies; ++copy)
        targets.push_back(QFile::encodeName(m_dir.filePath(QStringLiteral("copia%1.bin").arg(copy))));
    const double start = now();
    for (const QByteArray& target : targets) {
        const int in = ::open(m_source.constData(), O_RDONLY);
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ssize_t got = 0;
        while ((got = ::read(in, m_buffer.data(), m_buffer.size())) > 0)
            benchmark::DoNotOptimize(::write(out, m_buffer.data(), static_cast<std::size_t>(got)));
        if (synced)
            ::fsync(out);
        ::close(out);
        ::close(in);
    }
    const double elapsed = now() - start;
    for (const QByteArray& target : targets)
        ::unlink(target.constData());
    return elapsed;
}

} // namespace tapegrove::bench
