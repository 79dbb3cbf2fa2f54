// The application's waveform builder: overviews from the track decoder, one
// cache file per song.
#include "playback/waveform_builder.h"

#include "archive/damage_ranges.h"
#include "render/track_decoder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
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

class DiskWaveformBuilder : public WaveformBuilder {
public:
    std::optional<Waves> loadCache(const MusicProject& project) override
    {
        QFile file(cacheURL(project));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // A cache of 256 V-Tracks of an hour is a few megabytes; anything far
        // larger is not ours.
        constexpr qint64 kLargest = qint64(1) << 30;
        if (file.size() > kLargest)
            return std::nullopt;
        std::optional<Waves> waves = decodeCache(file.readAll());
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
        QSaveFile file(cacheURL(project));
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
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
        const std::int64_t count = (end - 1) / s - wave.first + 1;
        try {
            wave.bins.assign(static_cast<std::size_t>(count), 0);
        } catch (const std::bad_alloc&) {
            return TrackWave{wave.first, {}};
        }

        const std::vector<DamageRange> damage = image.damage(project, track);
        std::vector<float> buffer;
        for (const Stretch& stretch : audibleStretches(project, track)) {
            const std::int64_t length = stretch.end - stretch.start;
            try {
                buffer.assign(static_cast<std::size_t>(length), 0.0f);
            } catch (const std::bad_alloc&) {
                continue; // left silent, as a decoding failure would be
            }
            AudioTrack part = track;
            part.events = stretch.events;
            try {
                TrackDecoder::samples(image, project, part, stretch.start, length, buffer, cancelled);
            } catch (const std::exception&) {
                // Decoding errors and cancellation keep what was added so far.
            }
            // Silenced stretches of the whole V-Track (a take that claims
            // more than it holds silences what lies under its claim).
            for (const DamageRange& range : damage) {
                const std::int64_t lo = std::max(range.first, stretch.start);
                const std::int64_t hi = std::min(range.second, stretch.end);
                if (lo < hi)
                    std::fill(buffer.begin() + (lo - stretch.start), buffer.begin() + (hi - stretch.start), 0.0f);
            }
            addPeaks(wave, buffer.data(), stretch.start, length, s);
            if (cancelled && cancelled())
                break;
        }
        return wave;
    }

    // Reduces samples of song frames [origin, origin + length) into the bins
    // they fall in. A bin shared with another stretch keeps the larger peak.
    static void addPeaks(TrackWave& wave, const float* samples, std::int64_t origin, std::int64_t length,
                         std::int64_t s)
    {
        std::int64_t u = 0;
        while (u < length) {
            const std::int64_t k = (origin + u) / s;
            const std::int64_t e = std::min((k + 1) * s - origin, length);
            float peak = 0.0f;
            for (std::int64_t i = u; i < e; ++i)
                peak = std::max(peak, std::fabs(samples[i]));
            std::uint8_t& bin = wave.bins[static_cast<std::size_t>(k - wave.first)];
            bin = std::max(bin, peakByte(peak));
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
