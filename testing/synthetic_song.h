#pragma once

#include "archive/archive_image.h"
#include "testing/record_builders.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tapegrove::testkit {

// `blocks` 32768-byte blocks of pseudo-random bytes. Every RDAC group decodes
// to something, so a test can take the decoder's own output of these bytes as
// the audio it expects in a rendering.
QByteArray randomTakePayload(int blocks, std::uint32_t seed);

// One RDAC group of pattern 31 (a clamping row in every mode) whose fields all
// hold their most negative or most positive value: the predicted samples run
// past the range and are clamped to its ends, sample 5 among them.
QByteArray extremeGroup(int mode, bool negative);

// An event that plays take number `take` from its sample `offset` over [start, end).
AudioEvent takeEvent(std::int64_t start, std::int64_t end, std::int64_t offset, int take = 1);

// V-Track 1 of `track` with these events.
AudioTrack trackWith(std::vector<AudioEvent> events, int track = 1);

// One song on a synthetic image, as song assembly reads it.
struct SyntheticSong {
    std::shared_ptr<const ArchiveImage> image;
    MusicProject project; // the image's only song

    // The take's samples as the decoder gives them, from its first sample up
    // to `samples` (its capacity when not given), w bytes a sample; `clamped`
    // receives the decoder's clamp count.
    QByteArray decodedTake(const QString& take, std::optional<std::int64_t> samples = std::nullopt,
                           std::size_t* clamped = nullptr) const;
};

// Builds SYSTEM (optional tempo), SONG, EVENTLST and TAKE records in that order:
//   SyntheticSong song = SongBuilder(0).take(1, randomTakePayload(2, 7)).event({1, 1, 0, 100, 0, 1}).build();
class SongBuilder {
public:
    explicit SongBuilder(std::uint8_t mode, std::uint8_t rateCode = 0) : m_song{QStringLiteral("DEMO"), rateCode, mode}
    {}

    SongBuilder& name(const QString& name);
    SongBuilder& tempo(const TempoEntry& entry);
    SongBuilder& event(const StoredEvent& event);
    SongBuilder& take(int number, const QByteArray& payload);
    // The song's MIXER record (scenes and stereo links), after its event list.
    SongBuilder& mixer(const MixerRecord& record);
    // Unreadable 2048-byte sectors of the image, counted from its start.
    SongBuilder& badSectors(std::vector<std::int64_t> sectors);

    // Where take `number`'s payload will start in the image (takes added so far).
    std::int64_t payloadOffset(int number) const;

    SyntheticSong build() const;

private:
    QByteArray imageBytes() const;

    SongRecord m_song;
    std::vector<TempoEntry> m_tempo;
    std::vector<StoredEvent> m_events;
    std::vector<std::pair<int, QByteArray>> m_takes;
    std::optional<MixerRecord> m_mixer;
    std::vector<std::int64_t> m_bad;
};

} // namespace tapegrove::testkit
