#pragma once

#include "archive/archive_image.h"
#include "archive/song_model.h"
#include "base/large_buffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tapegrove {

class RenderScratch;

// Polled at fixed points of long operations; true stops them with
// CancellationError. An empty function never cancels.
using CancelCheck = std::function<bool()>;

// Receives an export's JSON description instead of a file beside the WAV.
using InfoCollector = std::function<void(const QByteArray& json)>;

// One V-Track's timeline window as packed PCM (16-bit, or 24-bit in MTP), with
// the number of samples the decoder had to clamp. The bytes are `size` bytes
// of `memory` from byte `start` on (the memory may hold more: room the
// rendering used, or a larger buffer from a RenderScratch); they stay valid
// as long as some copy of the rendering holds `memory`.
struct RenderedTrack {
    LargeBufferRef memory;
    std::int64_t start = 0;
    std::int64_t size = 0;
    std::int64_t clamped = 0;

    QByteArrayView pcm() const { return {data(), size}; }
    char* data() const { return memory ? memory->data() + start : nullptr; }
};

// Rendering a V-Track to PCM and writing it as Broadcast-Wave files with their
// JSON descriptions.
namespace AudioExporter {

// Output sample i is timeline sample origin + i; events are decoded from their
// takes (each take once, as far as the track needs it), then damaged stretches
// are silenced. The mode is not checked here (the decoder refuses a bad one).
// Throws CancellationError before an event when `cancelled` says so.
// With `scratch`, the rendering and the decoded takes reuse the buffers of
// renderings made before it that nobody holds any more.
RenderedTrack renderMono(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                         std::int64_t origin, std::int64_t frames, const CancelCheck& cancelled = {},
                         RenderScratch* scratch = nullptr);

// Writes `track` as a mono WAV `folder`/base.wav (base: `baseName` or
// "TrackTT_VTrackVV") starting at timeline zero (`leadingSilence`) or at the
// track's first event, and its description base.json in `reportFolder` (else
// `folder`), or hands the description to `collectInfo` instead. `extraJSON`
// pairs are added at the description's top level. Never replaces an existing
// file. Returns the WAV's path. `scratch` as for renderMono: a run of
// exports passes the same one to every export. (`export` alone is a reserved
// word in C++, hence exportTrack beside exportPair.)
QString exportTrack(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                    const QString& folder, bool leadingSilence, const std::optional<QString>& baseName = {},
                    const std::optional<QString>& reportFolder = {}, const QMap<QString, QString>& extraJSON = {},
                    const InfoCollector& collectInfo = {}, const CancelCheck& cancelled = {},
                    RenderScratch* scratch = nullptr);

// The same for a stereo-linked pair as one interleaved stereo WAV: `left` is
// the first channel, `right` the second.
QString exportPair(const ArchiveImage& image, const MusicProject& project, const AudioTrack& left,
                   const AudioTrack& right, const QString& folder, bool leadingSilence, const QString& baseName,
                   const std::optional<QString>& reportFolder = {}, const QMap<QString, QString>& extraJSON = {},
                   const InfoCollector& collectInfo = {}, const CancelCheck& cancelled = {},
                   RenderScratch* scratch = nullptr);

// A file or folder name made from any text: letters, marks, digits and
// " -_,()" stay, every other scalar becomes "_"; at most 80 characters;
// "Projeto" for an empty result.
QString safeName(const QString& text);

} // namespace AudioExporter
} // namespace tapegrove
