#include "render/track_layout.h"

#include "archive/damage_ranges.h"
#include "base/errors.h"
#include "render/render_scratch.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tapegrove {

namespace {

// The window while events are placed: pieces keyed by their first sample.
class Canvas {
public:
    using Piece = TrackLayout::Piece;

    explicit Canvas(std::int64_t frames) : m_frames(frames)
    {
        if (frames > 0)
            m_spans.emplace(0, Span{frames, Piece::kSilence, 0});
    }

    // Samples [first, first + count) play `take` from `takeFirst` on
    // (kSilence: silence) over whatever was there; 0 <= first, count > 0,
    // first + count <= frames.
    void paint(std::int64_t first, std::int64_t count, int take, std::int64_t takeFirst)
    {
        const std::int64_t end = first + count;
        cutAt(first);
        cutAt(end);
        m_spans.erase(m_spans.find(first), m_spans.lower_bound(end));
        m_spans.emplace(first, Span{end, take, takeFirst});
    }

    // The pieces in order, neighbours that continue each other joined.
    std::vector<Piece> pieces() const
    {
        std::vector<Piece> pieces;
        for (const auto& [first, span] : m_spans) {
            if (!pieces.empty()) {
                Piece& last = pieces.back();
                const bool bothSilent = last.take == Piece::kSilence && span.take == Piece::kSilence;
                const bool continues = last.take != Piece::kSilence && span.take == last.take
                                       && span.takeFirst == last.takeFirst + last.count;
                if (bothSilent || continues) {
                    last.count += span.end - first;
                    continue;
                }
            }
            pieces.push_back({first, span.end - first, span.take, span.takeFirst});
        }
        return pieces;
    }

private:
    struct Span {
        std::int64_t end;
        int take;
        std::int64_t takeFirst;
    };

    // Makes `at` the first sample of a span (the spans cover the window).
    void cutAt(std::int64_t at)
    {
        if (at >= m_frames)
            return;
        auto span = std::prev(m_spans.upper_bound(at));
        if (span->first == at)
            return;
        Span rest = span->second;
        if (rest.take != Piece::kSilence)
            rest.takeFirst += at - span->first;
        m_spans.emplace_hint(std::next(span), at, rest);
        span->second.end = at;
    }

    const std::int64_t m_frames;
    std::map<std::int64_t, Span> m_spans;
};

// Spreads packed samples out to every `stride` bytes.
template <int Width>
void spreadSamples(const char* samples, std::int64_t count, char* out, std::ptrdiff_t stride)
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

// Samples a strided copy decodes at a time.
constexpr std::int64_t kSpreadSamples = 65536;

} // namespace

TrackLayout::TrackLayout(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                         std::int64_t origin, std::int64_t frames, const CancelCheck& cancelled, RenderScratch* scratch)
    : m_takes(image, project, track, scratch)
    , m_scratch(scratch)
    , m_width(project.recordingMode().bytesPerSample())
    , m_frames(frames)
{
    Canvas canvas(frames);
    // The placing rules of renderMono: each take offers what the track plays
    // of it; only an event that lies wholly inside the window counts.
    for (const AudioEvent& event : track.events) {
        if (cancelled && cancelled())
            throw CancellationError();
        // A missing take is silence; the damage ranges report it.
        const auto take = project.takes.find(event.take);
        if (take == project.takes.end())
            continue;
        const int index = m_takes.open(take->second);
        const std::int64_t destination = event.start - origin;
        const std::int64_t available = m_takes.length(index) - event.offset;
        const std::int64_t count = std::max<std::int64_t>(0, std::min(available, event.end - event.start));
        if (count > 0 && event.offset >= 0 && destination >= 0 && destination <= frames - count)
            canvas.paint(destination, count, index, event.offset);
    }
    for (const DamageRange& range : image.damage(project, track)) {
        const std::int64_t lo = std::max<std::int64_t>(range.first - origin, 0);
        const std::int64_t hi = std::min(range.second - origin, frames);
        if (lo < hi)
            canvas.paint(lo, hi - lo, Piece::kSilence, 0);
    }
    m_pieces = canvas.pieces();
}

void TrackLayout::copy(std::int64_t first, std::int64_t count, char* out, std::ptrdiff_t stride)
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
        if (p.take == Piece::kSilence) {
            if (stride == m_width)
                std::memset(out, 0, static_cast<std::size_t>(n * m_width));
            else
                m_width == 3 ? clearSamples<3>(n, out, stride) : clearSamples<2>(n, out, stride);
        } else if (stride == m_width) {
            m_takes.read(p.take, p.takeFirst + skip, n, out);
        } else {
            if (!m_spread) {
                const auto bytes = static_cast<std::size_t>(kSpreadSamples * m_width);
                m_spread = m_scratch != nullptr ? m_scratch->take(bytes) : LargeBuffer::allocate(bytes);
            }
            for (std::int64_t done = 0; done < n;) {
                const std::int64_t part = std::min(kSpreadSamples, n - done);
                m_takes.read(p.take, p.takeFirst + skip + done, part, m_spread->data());
                char* to = out + done * stride;
                m_width == 3 ? spreadSamples<3>(m_spread->data(), part, to, stride)
                             : spreadSamples<2>(m_spread->data(), part, to, stride);
                done += part;
            }
        }
        out += n * stride;
        first += n;
        count -= n;
    }
}

} // namespace tapegrove
