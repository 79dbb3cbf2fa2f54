// The application's waveform builder: overviews from the track decoder, one
// cache file per song.
#include "playback/waveform_builder.h"

#include "archive/damage_ranges.h"
#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/regular_file.h"
#include "render/audio_exporter.h"
#include "render/render_scratch.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

namespace tapegrove {

namespace {

// What a take can hold, in samples, by the recorder's block geometry.
std::int64_t takeCapacity(const MusicProject& project, const ArchiveRecord& take)
{
    const std::int64_t groups = project.mode == 1 ? 2730 : 2048;
    return take.size / ArchiveImage::kBlockSize * groups * 16;
}

struct Stretch {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::vector<AudioEvent> events; // cut to what their takes hold
};

// The stretches of the timeline where the V-Track has audio: each event cut
// to what its take can give, overlapping or touching ones joined. An event
// list from a damaged disc can claim far more than the takes hold; only
// these stretches are ever decoded, so no buffer is longer than the audio.
std::vector<Stretch> audibleStretches(const MusicProject& project, const AudioTrack& track)
{
    std::vector<AudioEvent> cut;
    for (const AudioEvent& event : track.events) {
        const auto take = project.takes.find(event.take);
        if (take == project.takes.end() || event.offset < 0 || event.end <= event.start)
            continue;
        const std::int64_t held = takeCapacity(project, take->second) - event.offset;
        const std::int64_t length = std::min(event.end - event.start, held);
        if (length <= 0)
            continue;
        AudioEvent kept = event;
        kept.end = event.start + length;
        cut.push_back(std::move(kept));
    }
    // Sorted by start for joining; each stretch keeps its events in the
    // track's order, since a later event overwrites an earlier one.
    std::vector<std::size_t> order(cut.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cut[a].start < cut[b].start; });
    std::vector<Stretch> stretches;
    std::vector<std::vector<std::size_t>> members;
    for (const std::size_t i : order) {
        if (!stretches.empty() && cut[i].start <= stretches.back().end) {
            stretches.back().end = std::max(stretches.back().end, cut[i].end);
            members.back().push_back(i);
        } else {
            stretches.push_back({cut[i].start, cut[i].end, {}});
            members.push_back({i});
        }
    }
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        std::sort(members[s].begin(), members[s].end());
        for (const std::size_t i : members[s])
            stretches[s].events.push_back(cut[i]);
    }
    return stretches;
}

// The largest magnitude among `count` little-endian 16-bit samples, as the
// larger of the top and the negated bottom: blocks of a fixed length the
// compiler turns into vector minimum and maximum.
std::int32_t largestMagnitude16(const std::uint8_t* pcm, std::int64_t count)
{
    constexpr std::int64_t kBlock = 64;
    std::int16_t block[kBlock];
    std::int16_t top = 0;
    std::int16_t bottom = 0;
    std::int64_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        std::memcpy(block, pcm + 2 * i, sizeof block);
        for (const std::int16_t value : block) {
            top = std::max(top, value);
            bottom = std::min(bottom, value);
        }
    }
    for (; i < count; ++i) {
        const auto value = static_cast<std::int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
        top = std::max(top, value);
        bottom = std::min(bottom, value);
    }
    return std::max<std::int32_t>(top, -static_cast<std::int32_t>(bottom));
}

class DiskWaveformBuilder : public WaveformBuilder {
public:
    std::optional<Waves> loadCache(const MusicProject& project) override
    {
        // Opened without ever blocking (a FIFO there is refused), and read
        // only when no larger than any song's overviews can make it, whatever
        // lengths this song's event lists claim.
        QByteArray bytes;
        try {
            bytes = RegularFile(cacheURL(project)).readAll(maxCacheBytes);
        } catch (const ArchiveError&) {
            return std::nullopt;
        }
        std::optional<Waves> waves = decodeCache(bytes);
        if (!waves)
            return std::nullopt;
        std::set<QString> expected;
        for (const AudioTrack& track : project.tracks)
            expected.insert(track.id());
        std::set<QString> found;
        for (const auto& [id, wave] : *waves)
            found.insert(id);
        if (found != expected)
            return std::nullopt;
        return waves;
    }

    TrackWave build(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                    const std::function<bool()>& cancelled) override
    {
        bool stopped = false;
        const CancelCheck check = [&] {
            if (cancelled && cancelled())
                stopped = true;
            return stopped;
        };
        TrackWave wave = buildWave(image, project, track, check);
        // A cut-short overview must never reach the cache, where its keys
        // would make it look complete for ever.
        const std::lock_guard lock(m_mutex);
        if (stopped)
            m_partial.insert({project.id, track.id()});
        else
            m_partial.erase({project.id, track.id()});
        return wave;
    }

    void saveCache(const Waves& waves, const MusicProject& project) override
    {
        {
            const std::lock_guard lock(m_mutex);
            for (const auto& [id, wave] : waves) {
                if (m_partial.count({project.id, id}) != 0)
                    return;
            }
        }
        QDir().mkpath(folder());
        const QByteArray bytes = encodeCache(waves);
        try {
            writeAtomically(cacheURL(project), bytes, Durability::Unflushed);
        } catch (const ArchiveError&) {
            // Without a cache the overview is built again next time.
        }
    }

    static TrackWave buildWave(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                               const CancelCheck& cancelled)
    {
        const std::int64_t s = samplesPerBin(project);
        const std::int64_t start = track.start();
        const std::int64_t end = track.end();
        TrackWave wave;
        wave.first = start / s;
        if (end - start < 1)
            return wave;
        const std::int64_t count = binCount(start, end, s);
        // Only a V-Track from outside the song can pass the song's bound.
        if (count > maxSongBins)
            return wave;
        try {
            wave.bins.assign(static_cast<std::size_t>(count), 0);
        } catch (const std::bad_alloc&) {
            return TrackWave{wave.first, {}};
        }

        const std::vector<DamageRange> damage = image.damage(project, track);
        const int width = project.mode == 5 ? 3 : 2;
        RenderScratch scratch; // each stretch reuses the memory of the one before
        for (const Stretch& stretch : audibleStretches(project, track)) {
            const std::int64_t length = stretch.end - stretch.start;
            AudioTrack part = track;
            part.events = stretch.events;
            // The decoder's own samples, before they would become floats:
            // their peaks give the same bytes, without a second buffer
            // four times their size to fill and fault in.
            RenderedTrack rendered;
            try {
                rendered = AudioExporter::renderMono(image, project, part, stretch.start, length, cancelled, &scratch);
            } catch (const std::exception&) {
                // Decoding errors and cancellation leave the stretch silent.
                if (cancelled && cancelled())
                    break;
                continue;
            }
            // Silenced stretches of the whole V-Track (a take that claims
            // more than it holds silences what lies under its claim).
            for (const DamageRange& range : damage) {
                const std::int64_t lo = std::max(range.first, stretch.start) - stretch.start;
                const std::int64_t hi = std::min(range.second, stretch.end) - stretch.start;
                if (lo < hi)
                    std::memset(rendered.data() + lo * width, 0, static_cast<std::size_t>((hi - lo) * width));
            }
            addPeaks(wave, reinterpret_cast<const std::uint8_t*>(rendered.data()), width, stretch.start, length, s);
            if (cancelled && cancelled())
                break;
        }
        return wave;
    }

    // Reduces little-endian samples of song frames [origin, origin + length)
    // into the bins they fall in, on the scale of the decoder's floats
    // (2^15 or 2^23 is full scale). A bin shared with another stretch keeps
    // the larger peak.
    static void addPeaks(TrackWave& wave, const std::uint8_t* pcm, int width, std::int64_t origin, std::int64_t length,
                         std::int64_t s)
    {
        const float scale = width == 3 ? 1.0f / 8388608.0f : 1.0f / 32768.0f;
        std::int64_t u = 0;
        while (u < length) {
            const std::int64_t k = (origin + u) / s;
            const std::int64_t e = std::min((k + 1) * s - origin, length);
            std::int32_t largest = 0;
            if (width == 2) {
                largest = largestMagnitude16(pcm + 2 * u, e - u);
            } else {
                for (std::int64_t i = u; i < e; ++i) {
                    const std::uint8_t* at = pcm + 3 * i;
                    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) << 8
                                                                 | static_cast<std::uint32_t>(at[1]) << 16
                                                                 | static_cast<std::uint32_t>(at[2]) << 24)
                                       >> 8;
                    largest = std::max(largest, value < 0 ? -value : value);
                }
            }
            std::uint8_t& bin = wave.bins[static_cast<std::size_t>(k - wave.first)];
            bin = std::max(bin, peakByte(static_cast<float>(largest) * scale));
            u = e;
        }
    }

private:
    std::mutex m_mutex;
    std::set<std::pair<QString, QString>> m_partial; // (song id, V-Track id) built under cancellation
};

} // namespace

std::shared_ptr<WaveformBuilder> makeWaveformBuilder()
{
    return std::make_shared<DiskWaveformBuilder>();
}

} // namespace tapegrove
