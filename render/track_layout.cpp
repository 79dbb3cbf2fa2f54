#include "render/track_layout.h"

#include "archive/damage_ranges.h"
#include "base/errors.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tapegrove {

namespace {

// The window while events are placed: pieces keyed by their first sample.
class Canvas {
public:
    Canvas(std::int64_t frames, int width) : m_frames(frames), m_width(width)
    {
        if (frames > 0)
            m_spans.emplace(0, Span{frames, nullptr});
    }

    // Samples [first, first + count) come from `samples` (null: silence) over
    // whatever was there; 0 <= first, count > 0, first + count <= frames.
    void paint(std::int64_t first, std::int64_t count, const char* samples)
    {
        const std::int64_t end = first + count;
        cutAt(first);
        cutAt(end);
        m_spans.erase(m_spans.find(first), m_spans.lower_bound(end));
        m_spans.emplace(first, Span{end, samples});
    }

    // The pieces in order, neighbours that continue each other joined.
    std::vector<TrackLayout::Piece> pieces() const
    {
        std::vector<TrackLayout::Piece> pieces;
        for (const auto& [first, span] : m_spans) {
            if (!pieces.empty()) {
                TrackLayout::Piece& last = pieces.back();
                const bool bothSilent = last.samples == nullptr && span.samples == nullptr;
                const bool continues = last.samples != nullptr && span.samples == last.samples + last.count * m_width;
                if (bothSilent || continues) {
                    last.count += span.end - first;
                    continue;
                }
            }
            pieces.push_back({first, span.end - first, span.samples});
        }
        return pieces;
    }

private:
    struct Span {
        std::int64_t end;
        const char* samples;
    };

    // Makes `at` the first sample of a span (the spans cover the window).
    void cutAt(std::int64_t at)
    {
        if (at >= m_frames)
            return;
        auto span = std::prev(m_spans.upper_bound(at));
        if (span->first == at)
            return;
        const char* rest = span->second.samples ? span->second.samples + (at - span->first) * m_width : nullptr;
        m_spans.emplace_hint(std::next(span), at, Span{span->second.end, rest});
        span->second.end = at;
    }

    const std::int64_t m_frames;
    const int m_width;
    std::map<std::int64_t, Span> m_spans;
};

template <int Width>
void copySamples(const char* samples, std::int64_t count, char* out, std::ptrdiff_t stride)
{
    for (std::int64_t i = 0; i < count; ++i, out += stride)
        std::memcpy(out, samples + i * Width, Width);
}

template <int Width>
void clearSamples(std::int64_t count, char* out, std::ptrdiff_t stride)
{
    for (std::int64_t i = 0; i < count; ++i, out += stride)
        std::memset(out, 0, Width);
}

} // namespace

TrackLayout::TrackLayout(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                         std::int64_t origin, std::int64_t frames, const CancelCheck& cancelled, RenderScratch* scratch)
    : m_takes(image, project, track, scratch), m_width(project.recordingMode().bytesPerSample()), m_frames(frames)
{
    Canvas canvas(frames, m_width);
    // The placing rules of renderMono: each take decoded once, as far as the
    // track plays it; only an event that lies wholly inside the window counts.
    for (const AudioEvent& event : track.events) {
        if (cancelled && cancelled())
            throw CancellationError();
        // A missing take is silence; the damage ranges report it.
        const auto take = project.takes.find(event.take);
        if (take == project.takes.end())
            continue;
        const DecodedTake& decoded = m_takes.decoded(take->second);
        const std::int64_t destination = event.start - origin;
        const std::int64_t available = decoded.samples - event.offset;
        const std::int64_t count = std::max<std::int64_t>(0, std::min(available, event.end - event.start));
        if (count > 0 && event.offset >= 0 && destination >= 0 && destination <= frames - count)
            canvas.paint(destination, count, decoded.memory->data() + event.offset * m_width);
    }
    for (const DamageRange& range : image.damage(project, track)) {
        const std::int64_t lo = std::max<std::int64_t>(range.first - origin, 0);
        const std::int64_t hi = std::min(range.second - origin, frames);
        if (lo < hi)
            canvas.paint(lo, hi - lo, nullptr);
    }
    m_pieces = canvas.pieces();
}

void TrackLayout::copy(std::int64_t first, std::int64_t count, char* out, std::ptrdiff_t stride) const
{
    require(first >= 0 && count >= 0 && first <= m_frames - count, "Trecho fora da janela renderizada.");
    if (count == 0)
        return;
    // The piece that holds `first`: the last one starting at or before it.
    auto piece = std::prev(std::upper_bound(m_pieces.begin(), m_pieces.end(), first,
                                            [](std::int64_t sample, const Piece& p) { return sample < p.first; }));
    for (; count > 0; ++piece) {
        const Piece& p = *piece;
        const std::int64_t skip = first - p.first;
        const std::int64_t n = std::min(count, p.count - skip);
        if (stride == m_width) {
            if (p.samples != nullptr)
                std::memcpy(out, p.samples + skip * m_width, static_cast<std::size_t>(n * m_width));
            else
                std::memset(out, 0, static_cast<std::size_t>(n * m_width));
        } else if (m_width == 3) {
            p.samples != nullptr ? copySamples<3>(p.samples + skip * 3, n, out, stride)
                                 : clearSamples<3>(n, out, stride);
        } else {
            p.samples != nullptr ? copySamples<2>(p.samples + skip * 2, n, out, stride)
                                 : clearSamples<2>(n, out, stride);
        }
        out += n * stride;
        first += n;
        count -= n;
    }
}

} // namespace tapegrove
