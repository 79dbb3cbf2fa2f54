#pragma once

#include "render/audio_exporter.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace tapegrove {

// Rendering V-Tracks as floating-point samples, for previews, waveforms and the mixer.
namespace TrackDecoder {

// Adds the window's samples, scaled to -1…1 in single precision, into the
// first `frames` elements of `into` (element i is timeline sample origin + i);
// silent samples leave their element untouched. Refuses unsupported modes.
// `scratch` as for AudioExporter::renderMono.
void samples(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track, std::int64_t origin,
             std::int64_t frames, std::span<float> into, const CancelCheck& cancelled = {},
             RenderScratch* scratch = nullptr);

// Sets the first `frames` elements of `into` to the window's samples, scaled
// as by `samples` (silence is 0), a chunk at a time front to back, without a
// rendering of the whole window; `written`, when given, is told after each
// chunk how many elements from the first on are done; cancellation is also
// polled before each chunk. Refuses what `samples` refuses.
void fill(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track, std::int64_t origin,
          std::int64_t frames, std::span<float> into, const std::function<void(std::int64_t)>& written = {},
          const CancelCheck& cancelled = {}, RenderScratch* scratch = nullptr);

// Mixes `tracks` over their joint span into `folder`/"grupo.wav" (mono 32-bit
// float, replacing an existing file), scaled down to a peak of 0.98 when
// louder. Returns the file's path and the timeline sample of its first frame.
std::pair<QString, std::int64_t> renderMix(const ArchiveImage& image, const MusicProject& project,
                                           const std::vector<AudioTrack>& tracks, const QString& folder,
                                           const CancelCheck& cancelled = {});

} // namespace TrackDecoder
} // namespace tapegrove
