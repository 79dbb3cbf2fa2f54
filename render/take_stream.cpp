#include "render/take_stream.h"

#include "base/errors.h"
#include "base/number_text.h"
#include "render/render_scratch.h"
#include "render/take_cache.h"
#include "takecodec/takecodec.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tapegrove {

namespace {

constexpr int kGroupSamples = static_cast<int>(RecordingMode::kSamplesPerGroup);

// Big enough that a skipped stretch costs a few driver calls per second of
// audio, small enough to stay in the processor's cache.
constexpr std::size_t kDiscardBytes = std::size_t{1} << 20;

ArchiveError rdacFailure(int result, const QString& take)
{
    return ArchiveError(QStringLiteral("Falha RDAC ") + integerText(result) + QStringLiteral(" em ") + take
                        + QLatin1Char('.'));
}

} // namespace

TakeRangeDecoder::TakeRangeDecoder(QByteArrayView payload, RecordingMode mode, QString takeName)
    : m_payload(payload)
    , m_mode(mode)
    , m_takeName(std::move(takeName))
    , m_decodeGroup(mode.code() == 0 ? decodeMT1 : mode.code() == 1 ? decodeMT2 : decodeMTP)
    , m_width(mode.bytesPerSample())
    , m_low(mode.code() == 5 ? -8388608 : -32768)
    , m_high(mode.code() == 5 ? 8388607 : 32767)
{
}

const std::uint8_t* TakeRangeDecoder::group(std::int64_t index) const
{
    const std::int64_t perBlock = m_mode.groupsPerBlock();
    const std::int64_t at = index / perBlock * RecordingMode::kBlockBytes + index % perBlock * m_mode.groupBytes();
    return reinterpret_cast<const std::uint8_t*>(m_payload.data()) + at;
}

std::int32_t TakeRangeDecoder::carriedInto(std::int64_t index) const
{
    if (index == 0)
        return 0;
    // The last value is coded directly: any value carried in gives it.
    std::int32_t values[kGroupSamples];
    m_decodeGroup(0, group(index - 1), values);
    return values[kGroupSamples - 1];
}

std::int64_t TakeRangeDecoder::putGroup(std::int64_t index, std::int32_t prev, int from, int to, char* out) const
{
    std::int32_t values[kGroupSamples];
    m_decodeGroup(prev, group(index), values);
    std::int64_t clamps = 0;
    for (int i = from; i < to; ++i, out += m_width) {
        const std::int32_t value = std::clamp(values[i], m_low, m_high);
        clamps += value != values[i];
        const auto bits = static_cast<std::uint32_t>(value);
        out[0] = static_cast<char>(bits);
        out[1] = static_cast<char>(bits >> 8);
        if (m_width == 3)
            out[2] = static_cast<char>(bits >> 16);
    }
    return clamps;
}

std::int64_t TakeRangeDecoder::clampsIn(std::int64_t index, std::int32_t prev, int count) const
{
    std::int32_t values[kGroupSamples];
    m_decodeGroup(prev, group(index), values);
    return std::count_if(values, values + count, [this](std::int32_t v) { return v < m_low || v > m_high; });
}

std::int32_t TakeRangeDecoder::sampleAt(const char* at) const
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(at);
    if (m_width == 3)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) << 8)
               >> 8;
    return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
}

std::int64_t TakeRangeDecoder::driverRun(std::int64_t index, std::int32_t prev, std::int64_t count, char* out) const
{
    const auto* start = group(index);
    const auto offset = static_cast<std::size_t>(start - reinterpret_cast<const std::uint8_t*>(m_payload.data()));
    std::size_t clipped = 0;
    const int result =
        vs_decode_counting(start, static_cast<std::size_t>(m_payload.size()) - offset, m_mode.code(),
                           static_cast<std::size_t>(count), reinterpret_cast<std::uint8_t*>(out),
                           static_cast<std::size_t>(count * m_width), &clipped);
    if (result != VS_DECODE_OK)
        throw rdacFailure(result, m_takeName);
    auto clamps = static_cast<std::int64_t>(clipped);
    if (prev != 0) {
        const int first = static_cast<int>(std::min<std::int64_t>(count, kGroupSamples));
        clamps -= clampsIn(index, 0, first);
        clamps += putGroup(index, prev, 0, first, out);
    }
    return clamps;
}

std::int64_t TakeRangeDecoder::decode(std::int64_t first, std::int64_t count, char* out) const
{
    std::int64_t clamps = 0;
    if (count <= 0)
        return clamps;
    std::int64_t index = first / kGroupSamples;
    std::int32_t prev = carriedInto(index);

    // A stretch that enters a group part-way: that group alone.
    if (const int from = static_cast<int>(first % kGroupSamples); from != 0) {
        const int to = static_cast<int>(std::min<std::int64_t>(kGroupSamples, from + count));
        clamps += putGroup(index, prev, from, to, out);
        out += static_cast<std::ptrdiff_t>(to - from) * m_width;
        count -= to - from;
        if (count == 0)
            return clamps;
        ++index;
        prev = carriedInto(index);
    }

    // Then whole groups: the driver lays groups out from a block's start, so
    // a run that starts inside a block stops at the block's end.
    const std::int64_t perBlock = m_mode.groupsPerBlock();
    while (count > 0) {
        const std::int64_t inBlock = index % perBlock;
        const std::int64_t run = inBlock == 0 ? count : std::min(count, (perBlock - inBlock) * kGroupSamples);
        clamps += driverRun(index, prev, run, out);
        if (run == count)
            break;
        // The run ended on a group's last value, which no clamp changes.
        out += run * m_width;
        prev = sampleAt(out - m_width);
        count -= run;
        index += run / kGroupSamples;
    }
    return clamps;
}

TakeStreams::TakeStreams(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                         RenderScratch* scratch)
    : m_image(image), m_project(project), m_track(track), m_scratch(scratch)
{
}

int TakeStreams::open(const ArchiveRecord& take)
{
    const auto known = m_index.find(take.name);
    if (known != m_index.end())
        return known->second;
    const RecordingMode mode = m_project.recordingMode();
    const QByteArrayView payload = ArchiveImage::readRecord(take, m_image.data());
    if (!mode.supported())
        throw rdacFailure(VS_DECODE_BAD_MODE, take.name);
    const std::int64_t length = std::min(decodeLength(m_project, m_track, take), mode.capacity(payload.size()));
    m_takes.push_back({TakeRangeDecoder(payload, mode, take.name), length});
    const int index = static_cast<int>(m_takes.size() - 1);
    m_index.emplace(take.name, index);
    return index;
}

void TakeStreams::read(int index, std::int64_t first, std::int64_t count, char* out)
{
    Take& take = m_takes[static_cast<std::size_t>(index)];
    require(first >= 0 && count >= 0 && first <= take.length - count, "Trecho fora da take decodificada.");
    if (first > take.counted)
        countUpTo(take, first);
    // What an earlier read already counted is decoded again uncounted.
    const std::int64_t again = std::clamp<std::int64_t>(take.counted - first, 0, count);
    if (again > 0)
        take.decoder.decode(first, again, out);
    if (again < count) {
        const int width = m_project.recordingMode().bytesPerSample();
        m_clamped += take.decoder.decode(first + again, count - again, out + again * width);
        take.counted = first + count;
    }
}

void TakeStreams::countUpTo(Take& take, std::int64_t to)
{
    const int width = m_project.recordingMode().bytesPerSample();
    if (!m_discard)
        m_discard = m_scratch != nullptr ? m_scratch->take(kDiscardBytes) : LargeBuffer::allocate(kDiscardBytes);
    const auto capacity = static_cast<std::int64_t>(kDiscardBytes) / width;
    while (take.counted < to) {
        const std::int64_t n = std::min(capacity, to - take.counted);
        m_clamped += take.decoder.decode(take.counted, n, m_discard->data());
        take.counted += n;
    }
}

std::int64_t TakeStreams::clamped()
{
    for (Take& take : m_takes)
        countUpTo(take, take.length);
    return m_clamped;
}

} // namespace tapegrove
