#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tapegrove {

// What the acid chunk needs of a song's tempo (its first tempo candidate).
struct WavTempo {
    double bpm = 0;
    int numerator = 0;
    int denominator = 0;
};

// The header of every exported WAV: RIFF/WAVE, fmt (integer PCM), a 602-byte
// Broadcast-Wave bext chunk, an acid chunk when the song has a tempo, and the
// data chunk's header; the caller appends channels × frames × width sample bytes.
namespace WavMeta {

constexpr std::int64_t kRiffOverhead = 646;     // RIFF size minus data size, without acid
constexpr std::int64_t kAcidChunkSize = 32;

// Fails (ArchiveError) only on impossible arithmetic: a size that overflows or
// a beat count that is not finite.
QByteArray header(int channels, int sampleRate, int width, std::int64_t frames, std::int64_t timeReference,
                  const QString& description, const std::optional<WavTempo>& tempo);

} // namespace WavMeta
} // namespace tapegrove
