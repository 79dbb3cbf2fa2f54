#include "playback/mixer_renderer.h"

#include "base/errors.h"
#include "playback/mixer_blocks.h"
#include "playback/pan_law.h"

#include "takecodec/takecodec.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>
#include <utility>

// Built with floating-point contraction off (see CMakeLists.txt), as the
// gain ramps must give the same samples everywhere.

namespace tapegrove {

namespace {

const char* const kInvalidState = "Estado do mixer inválido.";
const char* const kUnderrun = "O mixer não conseguiu alimentar o áudio a tempo. A reprodução foi pausada.";
const char* const kDeviceLost = "A saída de áudio parou. A reprodução foi pausada.";

} // namespace

MixerRenderer::MixerRenderer(AudioOutput& output, double rate, std::int64_t durationFrames,
                             std::map<QString, CachedMixAudio> cache, const MixerState& state,
                             const std::atomic<bool>* hold)
    : m_output(output)
    , m_rate(rate)
    , m_durationFrames(std::max<std::int64_t>(durationFrames, 0))
    , m_cache(std::move(cache))
    , m_state(state)
    , m_hold(hold)
{
    require(state.valid(), kInvalidState);
    require(std::isfinite(rate) && rate >= 1000 && rate <= 384000, kInvalidState);
    for (int channel = 0; channel < kChannels; ++channel)
        for (int vtrack = 1; vtrack <= 16; ++vtrack) {
            const auto found = m_cache.find(QStringLiteral("%1-%2").arg(channel + 1).arg(vtrack));
            m_audio[channel][vtrack] = found == m_cache.end() ? nullptr : &found->second;
        }
    for (int channel = 0; channel < kChannels; ++channel) {
        m_scheduledTracks[channel] = m_state.channels[channel].vtrack;
        m_scheduledGains[channel] = m_state.channels[channel].gain();
    }
    m_fadeScratch.assign(static_cast<std::size_t>(kChunk), 0.0f);
    m_meters = vs_meters_create();
    require(m_meters != nullptr, "Memória insuficiente para os medidores do mixer.");
    applyGains();
    try {
        m_output.open(static_cast<int>(std::lround(rate)), 2,
                      [this](float* out, std::int64_t frames) { return render(out, frames); });
    } catch (...) {
        // No destructor runs for a constructor that throws (no sound device, say).
        vs_meters_destroy(m_meters);
        throw;
    }
}

MixerRenderer::~MixerRenderer()
{
    close();
    vs_meters_destroy(m_meters);
}

void MixerRenderer::applyGains()
{
    const bool anySolo = std::any_of(m_state.channels.begin(), m_state.channels.end(),
                                     [](const MixerChannel& channel) { return channel.solo; });
    for (int i = 0; i < kChannels; ++i) {
        const MixerChannel& channel = m_state.channels[i];
        // Mute wins over solo.
        const float volume = channel.mute ? 0.0f : (!anySolo || channel.solo ? 1.0f : 0.0f);
        const PanLaw::Gains pan = PanLaw::gains(channel.pan);
        m_left[i].store(volume * pan.left, std::memory_order_release);
        m_right[i].store(volume * pan.right, std::memory_order_release);
    }
    const float master = m_state.masterDB ? std::pow(10.0f, *m_state.masterDB / 20.0f) : 0.0f;
    m_master.store(master, std::memory_order_release);
}

void MixerRenderer::setState(const MixerState& state)
{
    require(state.valid(), kInvalidState);
    m_state = state;
    applyGains();
}

void MixerRenderer::setOutputGain(float gain)
{
    m_outputGain.store(std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f), std::memory_order_release);
}

const CachedMixAudio* MixerRenderer::audioOf(int channel, int vtrack) const
{
    return vtrack >= 1 && vtrack <= 16 ? m_audio[channel][vtrack] : nullptr;
}

void MixerRenderer::lose(int channel, int vtrack)
{
    if (!audioOf(channel, vtrack))
        return;
    m_audio[channel][vtrack] = nullptr;
    m_lost.append(QStringLiteral("A V-Track %1-%2 ficou em silêncio: o cache do mixer dela foi alterado no disco. "
                                 "A próxima preparação do mixer o refaz.")
                      .arg(channel + 1)
                      .arg(vtrack));
}

QStringList MixerRenderer::takeLostTracks()
{
    return std::exchange(m_lost, {});
}

void MixerRenderer::halt()
{
    m_active.store(false, std::memory_order_seq_cst);
    // A callback that began before the store may still be reading a slot.
    while (m_inCallback.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    m_taken.store(m_written.load(std::memory_order_relaxed), std::memory_order_release);
    m_slotOffset = 0;
    m_starved.store(false, std::memory_order_release);
    m_marked.store(false, std::memory_order_release);
}

std::int64_t MixerRenderer::positionFrame() const
{
    if (!m_running)
        return m_originFrame;
    std::int64_t markOutput = 0;
    std::int64_t markSong = 0;
    std::int64_t consumed = 0;
    bool marked = false;
    for (;;) {
        const std::uint64_t before = m_markSequence.load(std::memory_order_acquire);
        if (before & 1) {
            std::this_thread::yield();
            continue;
        }
        marked = m_marked.load(std::memory_order_acquire);
        markOutput = m_markOutput.load(std::memory_order_acquire);
        markSong = m_markSong.load(std::memory_order_acquire);
        consumed = m_consumed.load(std::memory_order_acquire);
        if (m_markSequence.load(std::memory_order_acquire) == before)
            break;
    }
    if (!marked)
        return m_originFrame;
    const std::int64_t played = m_output.playedFrames();
    if (played < markOutput)
        return m_originFrame;
    const std::int64_t heard = std::min(markSong + (played - markOutput), consumed);
    return std::clamp(heard, m_originFrame, m_durationFrames);
}

void MixerRenderer::startOutput()
{
    if (m_outputStarted)
        return;
    m_outputFrames = 0;
    m_output.start();
    m_outputStarted = true;
}

void MixerRenderer::play(std::int64_t from)
{
    m_running = false;
    halt();
    const std::int64_t start = std::clamp<std::int64_t>(from, 0, m_durationFrames);
    m_originFrame = m_queuedFrame = start;
    if (start == m_durationFrames)
        return;
    for (int channel = 0; channel < kChannels; ++channel) {
        m_scheduledTracks[channel] = m_state.channels[channel].vtrack;
        m_scheduledGains[channel] = m_state.channels[channel].gain();
    }
    startOutput();
    // Three blocks, or two of the device's buffers when it takes more than
    // a block: the device never runs dry between two top-ups, and a fader
    // or V-Track change is heard after no more than this much audio.
    const std::int64_t device = std::clamp<std::int64_t>(m_output.bufferFrames(), 0, kLargestDeviceBuffer);
    m_lookahead = device > kChunk ? (2 * device + kChunk - 1) / kChunk : 3;
    // The pump adds a block only while the blocks from the one being played
    // on cover less than the look-ahead: one slot more always takes it.
    sizeRing(m_lookahead + 1);
    for (std::int64_t block = 0; block < m_lookahead && m_queuedFrame < m_durationFrames; ++block)
        scheduleBlock();
    m_active.store(true, std::memory_order_seq_cst);
    m_running = true;
}

void MixerRenderer::sizeRing(std::int64_t blocks)
{
    if (ringSlots() == blocks)
        return;
    // Made whole before it replaces the old ring: a refusal leaves that intact.
    std::vector<Slot> ring;
    try {
        ring.resize(static_cast<std::size_t>(blocks));
        for (Slot& slot : ring)
            slot.samples.assign(static_cast<std::size_t>(kChannels * kChunk), 0.0f);
    } catch (const std::bad_alloc&) {
        throw ArchiveError(QStringLiteral("Memória insuficiente para a reprodução do mixer."));
    }
    m_slots = std::move(ring);
}

void MixerRenderer::pause()
{
    const std::int64_t position = positionFrame();
    m_running = false;
    halt();
    m_originFrame = m_queuedFrame = position;
}

void MixerRenderer::stop()
{
    m_running = false;
    halt();
    m_originFrame = m_queuedFrame = 0;
}

void MixerRenderer::seek(std::int64_t to)
{
    const bool wasRunning = m_running;
    m_running = false;
    halt();
    const std::int64_t frame = std::clamp<std::int64_t>(to, 0, m_durationFrames);
    m_originFrame = m_queuedFrame = frame;
    if (wasRunning)
        play(frame);
}

bool MixerRenderer::scheduleBlock()
{
    const std::uint64_t written = m_written.load(std::memory_order_relaxed);
    if (written - m_taken.load(std::memory_order_acquire) >= m_slots.size())
        return false;
    const std::int64_t remaining = m_durationFrames - m_queuedFrame;
    if (remaining < 1)
        return false;
    const std::int64_t count = std::min(remaining, kChunk);
    const std::int64_t ramp = std::min<std::int64_t>(count, static_cast<std::int64_t>(m_rate * 0.015));
    const float rampLength = static_cast<float>(ramp);
    Slot& slot = m_slots[written % m_slots.size()];
    for (int h = 0; h < kChannels; ++h) {
        const MixerChannel& channel = m_state.channels[h];
        const int oldTrack = m_scheduledTracks[h];
        const std::int64_t fade = channel.vtrack == oldTrack ? 0 : ramp;
        float* samples = slot.samples.data() + static_cast<std::size_t>(h) * kChunk;
        const MixerBlocks::Unreadable unreadable =
            MixerBlocks::fill(samples, count, m_queuedFrame, audioOf(h, oldTrack), audioOf(h, channel.vtrack), fade,
                              m_fadeScratch.data());
        if (unreadable.previous)
            lose(h, oldTrack);
        if (unreadable.next)
            lose(h, channel.vtrack);
        const float g = channel.gain();
        const float g0 = m_scheduledGains[h];
        if (g != g0) {
            const float step = g - g0;
            for (std::int64_t i = 0; i < ramp; ++i)
                samples[i] *= static_cast<float>(i + 1) * step / rampLength + g0;
            for (std::int64_t i = ramp; i < count; ++i)
                samples[i] *= g;
        } else if (g != 1.0f) {
            for (std::int64_t i = 0; i < count; ++i)
                samples[i] *= g;
        }
        m_scheduledTracks[h] = channel.vtrack;
        m_scheduledGains[h] = g;
    }
    slot.start = m_queuedFrame;
    slot.count = count;
    m_written.store(written + 1, std::memory_order_release);
    m_queuedFrame += count;
    return true;
}

void MixerRenderer::pump()
{
    if (!m_running || (m_hold && m_hold->load(std::memory_order_acquire)))
        return;
    // A device that went away takes no more audio: without this the song
    // would seem to play on from a frozen position.
    require(!m_output.failed(), kDeviceLost);
    const std::int64_t position = positionFrame();
    if (position < m_durationFrames) {
        require(!m_starved.load(std::memory_order_acquire) && m_queuedFrame >= position, kUnderrun);
        // Ahead of what is heard: the audio the device holds counts too, so
        // a change is heard after at most the look-ahead and one block.
        const std::int64_t target = std::min(position + m_lookahead * kChunk, m_durationFrames);
        while (m_queuedFrame < target && scheduleBlock()) {
        }
        return;
    }
    m_running = false;
    halt();
    m_originFrame = m_queuedFrame = m_durationFrames;
}

std::int64_t MixerRenderer::render(float* out, std::int64_t frames)
{
    m_inCallback.store(true, std::memory_order_seq_cst);
    std::fill(out, out + frames * 2, 0.0f);
    const bool active =
        m_active.load(std::memory_order_seq_cst) && !(m_hold && m_hold->load(std::memory_order_acquire));
    if (!active) {
        m_outputFrames += frames;
        m_inCallback.store(false, std::memory_order_seq_cst);
        return frames;
    }
    std::array<float, kChannels> left;
    std::array<float, kChannels> right;
    for (int c = 0; c < kChannels; ++c) {
        left[c] = m_left[c].load(std::memory_order_acquire);
        right[c] = m_right[c].load(std::memory_order_acquire);
    }
    const float master = m_master.load(std::memory_order_acquire);
    const float outputGain = m_outputGain.load(std::memory_order_acquire);
    std::array<float, kMeterSlots> peaks{};

    std::uint64_t taken = m_taken.load(std::memory_order_relaxed);
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    std::int64_t done = 0;
    std::int64_t consumed = m_consumed.load(std::memory_order_relaxed);
    bool marked = m_marked.load(std::memory_order_relaxed);
    std::int64_t markOutput = m_markOutput.load(std::memory_order_relaxed);
    std::int64_t markSong = m_markSong.load(std::memory_order_relaxed);
    alignas(64) float mixLeft[kChunk];
    alignas(64) float mixRight[kChunk];
    while (done < frames && taken < written) {
        const Slot& slot = m_slots[taken % m_slots.size()];
        if (!marked) {
            marked = true;
            markOutput = m_outputFrames + done;
            markSong = slot.start + m_slotOffset;
        }
        const std::int64_t n = std::min(frames - done, slot.count - m_slotOffset);
        std::fill(mixLeft, mixLeft + n, 0.0f);
        std::fill(mixRight, mixRight + n, 0.0f);
        for (int c = 0; c < kChannels; ++c) {
            const float* source = slot.samples.data() + static_cast<std::size_t>(c) * kChunk + m_slotOffset;
            const float gl = left[c];
            const float gr = right[c];
            float peak = 0.0f;
            for (std::int64_t i = 0; i < n; ++i) {
                const float v = source[i];
                peak = std::max(peak, std::fabs(v));
                mixLeft[i] += v * gl;
                mixRight[i] += v * gr;
            }
            peaks[c] = std::max(peaks[c], peak * std::max(gl, gr));
        }
        float* target = out + done * 2;
        for (std::int64_t i = 0; i < n; ++i) {
            const float l = mixLeft[i] * master;
            const float r = mixRight[i] * master;
            peaks[17] = std::max(peaks[17], std::fabs(l));
            peaks[18] = std::max(peaks[18], std::fabs(r));
            target[2 * i] = l * outputGain;
            target[2 * i + 1] = r * outputGain;
        }
        done += n;
        m_slotOffset += n;
        consumed = slot.start + m_slotOffset;
        if (m_slotOffset == slot.count) {
            m_slotOffset = 0;
            ++taken;
        }
    }
    m_taken.store(taken, std::memory_order_release);
    if (done < frames && consumed < m_durationFrames)
        m_starved.store(true, std::memory_order_release);
    m_markSequence.fetch_add(1, std::memory_order_acq_rel);
    m_marked.store(marked, std::memory_order_release);
    m_markOutput.store(markOutput, std::memory_order_release);
    m_markSong.store(markSong, std::memory_order_release);
    m_consumed.store(consumed, std::memory_order_release);
    m_markSequence.fetch_add(1, std::memory_order_acq_rel);
    m_outputFrames += frames;

    peaks[16] = std::max(peaks[17], peaks[18]);
    for (int slot = 0; slot < kMeterSlots; ++slot)
        if (peaks[slot] > 0.0f)
            vs_meters_peak(m_meters, slot, peaks[slot]);
    m_inCallback.store(false, std::memory_order_seq_cst);
    // Padding after the song's end is not a shortage.
    return done < frames && consumed >= m_durationFrames ? frames : done;
}

std::array<float, 17> MixerRenderer::takeMeters()
{
    std::array<float, 17> peaks{};
    for (int slot = 0; slot < 17; ++slot)
        peaks[slot] = vs_meters_take(m_meters, slot);
    return peaks;
}

std::array<float, 2> MixerRenderer::takeStereoMeters()
{
    return {vs_meters_take(m_meters, 17), vs_meters_take(m_meters, 18)};
}

void MixerRenderer::close()
{
    if (m_closed)
        return;
    const std::int64_t position = positionFrame();
    m_running = false;
    halt();
    m_originFrame = m_queuedFrame = position;
    if (m_outputStarted)
        m_output.stop();
    m_outputStarted = false;
    m_closed = true;
}

} // namespace tapegrove
