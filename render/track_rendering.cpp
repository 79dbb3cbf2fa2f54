#include "render/audio_exporter.h"
#include "render/track_decoder.h"

#include "base/errors.h"
#include "render/integrity.h"
#include "render/take_cache.h"
#include "render/track_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tapegrove {

namespace {

// Zero-fills the output behind the writes: a stretch that no event writes is
// cleared when a write beyond it comes (or at the end), so each byte is
// stored once instead of cleared first and overwritten. Writes may come in
// any order and overlap.
class ClearedOutput {
public:
    ClearedOutput(char* out, int width) : m_out(out), m_width(width) {}

    // Call before writing samples [first, first + count).
    void writing(std::int64_t first, std::int64_t count)
    {
        clearUpTo(first);
        m_clear = std::max(m_clear, first + count);
    }

    // True when nothing at or after `sample` has been cleared or written.
    bool untouchedFrom(std::int64_t sample) const { return m_clear <= sample; }

    // Every sample before `end` not written is zero from here on.
    void clearUpTo(std::int64_t end)
    {
        if (m_clear < end) {
            std::memset(m_out + m_clear * m_width, 0, static_cast<std::size_t>((end - m_clear) * m_width));
            m_clear = end;
        }
    }

private:
    char* const m_out;
    const int m_width;
    std::int64_t m_clear = 0; // every sample before this one is zero or written
};

} // namespace

RenderedTrack AudioExporter::renderMono(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                                        std::int64_t origin, std::int64_t frames, const CancelCheck& cancelled,
                                        RenderScratch* scratch)
{
    const int width = project.recordingMode().bytesPerSample();
    TakeCache takes(image, project, track, scratch);

    // A take that only one event plays is decoded straight into place (see
    // below); the samples it holds before the event's offset land in front
    // of the event, so the memory keeps room for them before the window.
    // Never more room than the window itself: beyond that the take is
    // decoded apart, as any other.
    std::int64_t headroom = 0;
    for (const AudioEvent& event : track.events) {
        std::int64_t destination = 0;
        std::int64_t before = 0;
        if (event.offset > 0 && !__builtin_sub_overflow(event.start, origin, &destination) && destination >= 0
            && !__builtin_sub_overflow(event.offset, destination, &before) && before <= frames
            && project.takes.contains(event.take) && takes.playedOnlyBy(event))
            headroom = std::max(headroom, before);
    }

    RenderedTrack rendered;
    rendered.memory = allocateSamples(frames, width, scratch, headroom);
    rendered.start = headroom * width;
    rendered.size = frames * width;
    char* const out = rendered.data();
    ClearedOutput output(out, width);

    for (const AudioEvent& event : track.events) {
        if (cancelled && cancelled())
            throw CancellationError();
        // A missing take is silence; the damage ranges report it.
        const auto take = project.takes.find(event.take);
        if (take == project.takes.end())
            continue;
        const std::int64_t destination = event.start - origin;

        // A take that only this event plays is decoded straight into place,
        // from its first sample (where the event's offset puts it) on: the
        // same samples, without holding and copying a second rendering of
        // them. The samples before the offset are then cleared again; this
        // only while nothing there has been written yet.
        if (event.offset >= 0 && destination >= 0 && takes.playedOnlyBy(event)) {
            const std::int64_t count = takes.decodeLength(take->second);
            const std::int64_t first = destination - event.offset; // where take sample 0 lands
            const std::int64_t played = count - event.offset;
            const std::int64_t lead = std::max<std::int64_t>(first, 0);
            if (played > 0 && first >= -headroom && destination <= frames - played
                && (event.offset == 0 || output.untouchedFrom(lead))) {
                output.clearUpTo(lead);
                takes.decodeInto(take->second, out + first * width, count);
                std::memset(out + lead * width, 0, static_cast<std::size_t>((destination - lead) * width));
                output.writing(lead, destination + played - lead);
                continue;
            }
        }

        // Only an event that lies wholly inside the window is copied.
        const DecodedTake& decoded = takes.decoded(take->second);
        const std::int64_t available = decoded.samples - event.offset;
        const std::int64_t count = std::max<std::int64_t>(0, std::min(available, event.end - event.start));
        if (count > 0 && event.offset >= 0 && destination >= 0 && destination <= frames - count) {
            output.writing(destination, count);
            std::memcpy(out + destination * width, decoded.memory->data() + event.offset * width,
                        static_cast<std::size_t>(count * width));
        }
    }
    output.clearUpTo(frames);

    for (const DamageRange& range : image.damage(project, track)) {
        const std::int64_t lo = std::max<std::int64_t>(range.first - origin, 0);
        const std::int64_t hi = std::min(range.second - origin, frames);
        if (lo < hi)
            std::memset(out + lo * width, 0, static_cast<std::size_t>((hi - lo) * width));
    }
    rendered.clamped = takes.clamped();
    return rendered;
}

namespace {

// Element i of `target` gets PCM sample i scaled to -1…1 in single
// precision: added where the sample is not zero (Add), else set.
template <bool Add>
void scaleInto(const char* pcm, int width, float scale, std::int64_t count, float* target)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pcm);
    if (width == 3) {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint8_t* s = bytes + i * 3;
            // Sign-extend 24 bits through the top of a 32-bit word.
            const auto value =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) << 8 | static_cast<std::uint32_t>(s[1]) << 16
                                          | static_cast<std::uint32_t>(s[2]) << 24)
                >> 8;
            if constexpr (Add) {
                if (value != 0)
                    target[i] += static_cast<float>(value) * scale;
            } else {
                target[i] = static_cast<float>(value) * scale;
            }
        }
    } else {
        for (std::int64_t i = 0; i < count; ++i) {
            const auto value = static_cast<std::int16_t>(bytes[i * 2] | bytes[i * 2 + 1] << 8);
            if constexpr (Add) {
                if (value != 0)
                    target[i] += static_cast<float>(value) * scale;
            } else {
                target[i] = static_cast<float>(value) * scale;
            }
        }
    }
}

void checkWindow(const MusicProject& project, std::int64_t frames, std::span<float> into)
{
    require(project.supported(), QStringLiteral("Modo ") + project.modeName() + QStringLiteral(" não suportado."));
    require(frames >= 0 && static_cast<std::uint64_t>(frames) <= into.size(),
            "Buffer de amostras menor que o trecho pedido.");
}

} // namespace

void TrackDecoder::samples(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                           std::int64_t origin, std::int64_t frames, std::span<float> into,
                           const CancelCheck& cancelled, RenderScratch* scratch)
{
    checkWindow(project, frames, into);
    const RenderedTrack rendered = AudioExporter::renderMono(image, project, track, origin, frames, cancelled, scratch);
    scaleInto<true>(rendered.data(), project.recordingMode().bytesPerSample(),
                    1.0f / project.recordingMode().fullScale(), frames, into.data());
}

void TrackDecoder::fill(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                        std::int64_t origin, std::int64_t frames, std::span<float> into,
                        const std::function<void(std::int64_t)>& written, const CancelCheck& cancelled,
                        RenderScratch* scratch)
{
    checkWindow(project, frames, into);
    TrackLayout layout(image, project, track, origin, frames, cancelled, scratch);
    const int width = layout.width();
    const float scale = 1.0f / project.recordingMode().fullScale();
    // Small enough for the packed chunk to stay in the cache until it is scaled.
    constexpr std::int64_t kChunkFrames = 65536;
    std::vector<char> pcm(static_cast<std::size_t>(std::min(frames, kChunkFrames) * width));
    for (std::int64_t first = 0; first < frames; first += kChunkFrames) {
        if (cancelled && cancelled())
            throw CancellationError();
        const std::int64_t count = std::min(kChunkFrames, frames - first);
        layout.copy(first, count, pcm.data(), width);
        scaleInto<false>(pcm.data(), width, scale, count, into.data() + first);
        if (written)
            written(first + count);
    }
}

} // namespace tapegrove
