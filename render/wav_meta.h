#pragma once

#include "archive/project_metadata.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tapegrove {

// The header of every exported WAV: RIFF/WAVE, fmt (integer PCM), a 602-byte
// Broadcast-Wave bext chunk, an acid chunk when the song has a tempo, and the
// data chunk's header; the caller appends channels × frames × width sample
// bytes. `tempo` is the song's first tempo candidate.
namespace WavMeta {

constexpr std::int64_t kRiffOverhead = 646; // RIFF size minus data size, without acid
constexpr std::int64_t kAcidChunkSize = 32;

// Fails (ArchiveError) only on impossible arithmetic: a size that overflows or
// a beat count that is not finite.
QByteArray header(int channels, int sampleRate, int width, std::int64_t frames, std::int64_t timeReference,
                  const QString& description, const std::optional<TempoCandidate>& tempo);

} // namespace WavMeta
} // namespace tapegrove
