#pragma once

#include "playback/audio_output.h"
#include "playback/mixer_cache.h"
#include "playback/mixer_state.h"

#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct vs_meter_bank;

namespace tapegrove {

// Plays one prepared song as a 16-channel console through an output. Blocks
// of up to 1024 frames are built ahead of the playhead on the mixer's queue
// (V-Track choice with crossfades, fader levels with ramps) and handed to
// the output's callback through a single-producer, single-consumer ring,
// made when playback starts for the buffer the output granted; the callback
// applies mute, solo, pan and master from atomics, sums into stereo and
// raises the meters. Every method but the callback runs on the mixer's queue.
class MixerRenderer {
public:
    static constexpr std::int64_t kChunk = 1024;
    static constexpr int kChannels = MixerState::kChannels;
    static constexpr int kMeterSlots = 19;
    // The largest device buffer the look-ahead covers: about 1.4 s at
    // 48 kHz, far beyond what sound servers grant. A larger grant is taken
    // as this size (a device that really plays one may then run dry, which
    // the pump reports as any shortage), so the ring stays within 129 blocks,
    // about 8 MiB, whatever the device claims.
    static constexpr std::int64_t kLargestDeviceBuffer = 65536;

    // Opens the output at the song's rate in stereo (not started). Throws
    // ArchiveError "Estado do mixer inválido." for an invalid state, or the
    // output's error. `hold`, when given, silences the callback at once while
    // it is set (from any thread).
    MixerRenderer(AudioOutput& output, double rate, std::int64_t durationFrames,
                  std::map<QString, CachedMixAudio> cache, const MixerState& state,
                  const std::atomic<bool>* hold = nullptr);
    ~MixerRenderer();
    MixerRenderer(const MixerRenderer&) = delete;
    MixerRenderer& operator=(const MixerRenderer&) = delete;

    // Validates and takes over new settings: mute, solo, pan and master act
    // at the next callback, V-Track and level from the next block built.
    void setState(const MixerState& state);
    const MixerState& state() const { return m_state; }

    // The song frame being heard.
    std::int64_t positionFrame() const;
    bool running() const { return m_running; }
    std::int64_t durationFrames() const { return m_durationFrames; }
    std::int64_t queuedFrame() const { return m_queuedFrame; }
    std::int64_t lookahead() const { return m_lookahead; }
    // Blocks the ring holds: the one being played and the look-ahead.
    std::int64_t ringSlots() const { return static_cast<std::int64_t>(m_slots.size()); }
    double rate() const { return m_rate; }

    // Starts at a song frame (clamped); at or after the end nothing plays.
    // Sizes the ring for the buffer the output granted. Throws the output's
    // error when it cannot start.
    void play(std::int64_t from);
    void pause();
    void stop();
    // Moves to a frame, playing on if it was playing.
    void seek(std::int64_t to);
    // Tops the ring up to the look-ahead past the playhead; stops at the
    // song's end. Throws ArchiveError when the output ran out of blocks.
    void pump();
    // One message for each V-Track whose cache file stopped giving its
    // samples since the last call; such a V-Track plays silence from then on.
    QStringList takeLostTracks();

    // Peaks since the last take: 16 strips and the master; master left and right.
    std::array<float, 17> takeMeters();
    std::array<float, 2> takeStereoMeters();

    // Gain of the output after the master (0 to 1).
    void setOutputGain(float gain);
    // Stops the output; the renderer is not used afterwards. Harmless twice.
    void close();

    // The output's callback: interleaved stereo. Public for benchmarks.
    std::int64_t render(float* out, std::int64_t frames);

private:
    struct Slot {
        std::int64_t start = 0;
        std::int64_t count = 0;
        std::vector<float> samples; // kChannels × kChunk, channel after channel
    };

    void applyGains();
    void halt(); // the callback drops what is queued
    bool scheduleBlock();
    const CachedMixAudio* audioOf(int channel, int vtrack) const;
    void lose(int channel, int vtrack);
    void startOutput();
    void sizeRing(std::int64_t blocks);

    AudioOutput& m_output;
    const double m_rate;
    const std::int64_t m_durationFrames;
    std::map<QString, CachedMixAudio> m_cache;
    // Per channel and V-Track (1-16) the cached audio, or null.
    std::array<std::array<const CachedMixAudio*, 17>, kChannels> m_audio{};
    std::vector<float> m_fadeScratch; // the previous V-Track's samples in a crossfade
    QStringList m_lost;
    MixerState m_state;
    std::int64_t m_lookahead = 3;
    std::array<int, kChannels> m_scheduledTracks{};
    std::array<float, kChannels> m_scheduledGains{};
    std::int64_t m_originFrame = 0;
    std::int64_t m_queuedFrame = 0;
    bool m_running = false;
    bool m_outputStarted = false;
    bool m_closed = false;
    vs_meter_bank* m_meters = nullptr;
    const std::atomic<bool>* m_hold;

    // Shared with the callback. The ring of blocks: the queue writes slot
    // m_written % size and then counts it; the callback reads from
    // m_taken. To drop what is queued, the queue turns the callback off and
    // waits for a running callback to return (microseconds); only then does
    // it reset the ring, or size it anew, so the two never touch a slot at once.
    std::vector<Slot> m_slots;
    alignas(64) std::atomic<std::uint64_t> m_written{0};
    alignas(64) std::atomic<std::uint64_t> m_taken{0};
    std::atomic<bool> m_inCallback{false};
    std::atomic<bool> m_active{false};
    std::array<std::atomic<float>, kChannels> m_left{};
    std::array<std::atomic<float>, kChannels> m_right{};
    std::atomic<float> m_master{1.0f};
    std::atomic<float> m_outputGain{1.0f};
    // Written by the callback: it ran out of blocks before the end; where
    // the audio of this start began on the output (song frame and output
    // frame) and the song frame after the last frame it gave out, under a
    // sequence count so the queue reads the three together.
    std::atomic<bool> m_starved{false};
    std::atomic<std::uint64_t> m_markSequence{0};
    std::atomic<bool> m_marked{false};
    std::atomic<std::int64_t> m_markOutput{0};
    std::atomic<std::int64_t> m_markSong{0};
    std::atomic<std::int64_t> m_consumed{0};

    // Callback only (or the queue while the callback is held off).
    std::int64_t m_slotOffset = 0;
    std::int64_t m_outputFrames = 0;
};

} // namespace tapegrove
