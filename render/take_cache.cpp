#include "render/take_cache.h"

#include "base/errors.h"
#include "base/number_text.h"
#include "render/render_scratch.h"
#include "takecodec/takecodec.h"

#include <algorithm>
#include <limits>
#include <new>

namespace tapegrove {

LargeBufferRef allocateSamples(std::int64_t count, int width, RenderScratch* scratch, std::int64_t extra)
{
    const auto tooLarge = [count] {
        return ArchiveError(QStringLiteral("Trecho grande demais para renderizar: ") + integerText(count)
                            + QStringLiteral(" amostras."));
    };
    std::int64_t bytes = 0;
    std::int64_t total = 0;
    if (count < 0 || extra < 0 || __builtin_add_overflow(count, extra, &total)
        || __builtin_mul_overflow(total, width, &bytes) || bytes > std::numeric_limits<qsizetype>::max() / 2)
        throw tooLarge();
    try {
        const auto size = static_cast<std::size_t>(bytes);
        return scratch != nullptr ? scratch->take(size) : LargeBuffer::allocate(size);
    } catch (const ArchiveError&) {
        throw tooLarge();
    } catch (const std::bad_alloc&) {
        throw tooLarge();
    }
}

TakeCache::TakeCache(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                     RenderScratch* scratch)
    : m_image(image)
    , m_project(project)
    , m_track(track)
    , m_scratch(scratch)
    , m_width(project.recordingMode().bytesPerSample())
{
    for (const AudioEvent& event : track.events)
        ++m_plays[event.take];
}

const DecodedTake& TakeCache::decoded(const ArchiveRecord& take)
{
    const auto cached = m_cache.find(take.name);
    if (cached != m_cache.end())
        return cached->second;
    DecodedTake samples;
    samples.samples = decodeLength(take);
    samples.memory = allocateSamples(samples.samples, m_width, m_scratch);
    decodeInto(take, samples.memory->data(), samples.samples);
    return m_cache.emplace(take.name, std::move(samples)).first->second;
}

std::int64_t decodeLength(const MusicProject& project, const AudioTrack& track, const ArchiveRecord& take)
{
    const std::int64_t capacity = project.recordingMode().capacity(take.size);
    std::int64_t reach = 0;
    for (const AudioEvent& event : track.events) {
        std::int64_t eventReach = 0;
        if (event.take == take.name && !__builtin_add_overflow(event.offset, event.end - event.start, &eventReach))
            reach = std::max(reach, eventReach);
    }
    return std::min(capacity, reach);
}

void TakeCache::decodeInto(const ArchiveRecord& take, char* destination, std::int64_t count)
{
    const QByteArrayView payload = ArchiveImage::readRecord(take, m_image.data());
    std::size_t clipped = 0;
    const int result = vs_decode_counting(
        reinterpret_cast<const unsigned char*>(payload.data()), static_cast<std::size_t>(payload.size()),
        static_cast<std::int32_t>(m_project.mode), static_cast<std::size_t>(count),
        reinterpret_cast<unsigned char*>(destination), static_cast<std::size_t>(count * m_width), &clipped);
    if (result != 0)
        throw ArchiveError(QStringLiteral("Falha RDAC ") + integerText(result) + QStringLiteral(" em ") + take.name
                           + QLatin1Char('.'));
    m_clamped += static_cast<std::int64_t>(clipped);
}

} // namespace tapegrove
