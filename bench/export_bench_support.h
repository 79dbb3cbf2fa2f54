#pragma once

// What the WAV export benchmarks share beside bench_process.h: a synthetic
// song whose V-Tracks each play a take of their own, and the yardsticks
// (decoding the same takes with takecodec alone, and a plain copy of as many
// bytes as a WAV holds).

#include "bench/bench_process.h"
#include "testing/synthetic_song.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace tapegrove::bench {

// A song in `mode` of `tracks` V-Tracks (track t, V-Track 1), each playing
// take t over `frames` samples from timeline zero, starting at the take's
// sample `offset` (a multiple of 16). With `tempo`, the song has a tempo entry.
testkit::SyntheticSong parallelTakes(int mode, int tracks, std::int64_t frames, std::int64_t offset = 0,
                                     bool tempo = false);

// Decodes every take of the song as far as its events play it, with
// vs_decode_counting into memory faulted in beforehand; the decoder's own cost.
class TakeDecoding {
public:
    explicit TakeDecoding(const testkit::SyntheticSong& song);
    double seconds();

private:
    const testkit::SyntheticSong& m_song;
    std::vector<std::pair<QString, std::int64_t>> m_takes; // name, samples
    std::vector<unsigned char> m_out;
};

// Reads a file of `bytes` bytes and writes it to a new file in the same
// folder, 1 MiB at a time; `copies` times per measurement. `synced` flushes
// each copy to the disk before closing it, as the exporters do with a WAV
// before giving it its name.
class PlainCopy {
public:
    explicit PlainCopy(std::int64_t bytes, int copies = 1);
    double seconds(bool synced = false);

private:
    QTemporaryDir m_dir;
    QByteArray m_source;
    int m_copies;
    std::vector<char> m_buffer;
};

} // namespace tapegrove::bench
