#pragma once

// Decoding the takes of one V-Track a stretch at a time. Internal to render/.

#include "archive/recording_mode.h"
#include "render/audio_exporter.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace tapegrove {

// Decodes any stretch of one take to exactly the samples, and the clamps,
// that a decoding from the take's first sample gives there, without decoding
// what lies before the stretch.
//
// A group carries only its last value into the next, and that value is coded
// directly in the group at every depth: it comes from the group alone. So the
// value entering any group is known from the group before it. takecodec's
// driver starts every call with 0 carried, which only its first group can
// feel; that group is decoded again with the right value.
class TakeRangeDecoder {
public:
    // `payload` holds the whole take and outlives the decoder; `mode` is
    // supported.
    TakeRangeDecoder(QByteArrayView payload, RecordingMode mode, QString takeName);

    // Writes take samples [first, first + count) packed to `out` and returns
    // how many of them were clamped. 0 <= first, 0 <= count, and first +
    // count is at most the take's capacity. Throws ArchiveError "Falha RDAC N
    // em <take>." if the driver refuses.
    std::int64_t decode(std::int64_t first, std::int64_t count, char* out) const;

private:
    using GroupDecoder = void (*)(std::int32_t prev, const std::uint8_t* group, std::int32_t* out);

    const std::uint8_t* group(std::int64_t index) const;
    // The value group `index` starts from: the last value of the group before.
    std::int32_t carriedInto(std::int64_t index) const;
    // Decodes group `index` from `prev` and writes its values [from, to)
    // clamped; returns the clamps among them.
    std::int64_t putGroup(std::int64_t index, std::int32_t prev, int from, int to, char* out) const;
    // How many of the group's values [0, count) decoded from `prev` lie
    // outside the mode's range.
    std::int64_t clampsIn(std::int64_t index, std::int32_t prev, int count) const;
    // One driver call for `count` samples from group `index` on, which either
    // starts a block or ends within the group's block.
    std::int64_t driverRun(std::int64_t index, std::int32_t prev, std::int64_t count, char* out) const;
    std::int32_t sampleAt(const char* at) const;

    QByteArrayView m_payload;
    RecordingMode m_mode;
    QString m_takeName;
    GroupDecoder m_decodeGroup;
    int m_width;
    std::int32_t m_low;
    std::int32_t m_high;
};

// The takes a V-Track plays, decoded on demand a stretch at a time; the
// clamp count still covers each take once from its first sample to the
// farthest sample the track plays from it, as renderMono counts it. Holds
// references to its arguments: they must outlive it.
class TakeStreams {
public:
    TakeStreams(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                RenderScratch* scratch);
    TakeStreams(const TakeStreams&) = delete;
    TakeStreams& operator=(const TakeStreams&) = delete;

    // The take's index for read(); the first call for a take reads its
    // payload and throws as decoding it would (a truncated record, "Falha
    // RDAC 1 em <take>." for an unsupported mode).
    int open(const ArchiveRecord& take);

    // Samples the take offers: the smaller of its capacity and the farthest
    // sample any event of the track plays from it.
    std::int64_t length(int take) const { return m_takes[static_cast<std::size_t>(take)].length; }

    // Writes samples [first, first + count) of the take packed to `out`;
    // first + count <= length(take).
    void read(int take, std::int64_t first, std::int64_t count, char* out);

    // Samples clamped over every opened take's whole length: what no read
    // reached is decoded now, to be counted.
    std::int64_t clamped();

private:
    struct Take {
        TakeRangeDecoder decoder;
        std::int64_t length;
        std::int64_t counted = 0; // samples [0, counted) are in m_clamped
    };

    // Decodes the take on to `to` only to count its clamps.
    void countUpTo(Take& take, std::int64_t to);

    const ArchiveImage& m_image;
    const MusicProject& m_project;
    const AudioTrack& m_track;
    RenderScratch* const m_scratch;
    std::vector<Take> m_takes;
    std::map<QString, int> m_index;
    LargeBufferRef m_discard;
    std::int64_t m_clamped = 0;
};

} // namespace tapegrove
