#include "playback/file_playback.h"

#include "base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tapegrove {

namespace {

// Read-ahead: half a second of stereo frames.
std::size_t ringCapacity(int rate)
{
    return static_cast<std::size_t>(std::max(rate, 8000) / 2) * 2;
}

} // namespace

FilePlayback::FilePlayback(AudioOutput& output, std::unique_ptr<FrameSource> source)
    : m_output(output)
    , m_source(std::move(source))
    , m_frames(m_source->frames())
    , m_rate(m_source->sampleRate())
    , m_ring(ringCapacity(m_source->sampleRate()))
{
    require(m_rate > 0 && (m_source->channels() == 1 || m_source->channels() == 2),
            "Formato de áudio não suportado para reprodução.");
    m_output.open(m_rate, 2, [this](float* out, std::int64_t frames) { return render(out, frames); });
    m_feeder = std::thread([this] { feed(); });
}

FilePlayback::~FilePlayback()
{
    m_output.stop(); // no callback runs after this
    {
        const std::lock_guard lock(m_mutex);
        m_quit.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    m_feeder.join();
}

bool FilePlayback::play()
{
    if (outputFailed())
        halt(); // a dead stream is released and a new one asked for
    if (!m_outputRunning) {
        try {
            m_output.start();
        } catch (const ArchiveError&) {
            return false;
        }
        m_outputRunning = true;
        // The output counts from 0 again: forget where earlier blocks went.
        m_marks.store(0, std::memory_order_release);
        m_outputFrame.store(0, std::memory_order_release);
    }
    m_playing.store(true, std::memory_order_release);
    return true;
}

void FilePlayback::halt()
{
    m_playing.store(false, std::memory_order_release);
    if (m_outputRunning)
        m_output.stop();
    m_outputRunning = false;
}

bool FilePlayback::primed() const
{
    return m_ready.load(std::memory_order_acquire) == m_request.load(std::memory_order_acquire);
}

void FilePlayback::pause()
{
    m_playing.store(false, std::memory_order_release);
}

double FilePlayback::duration() const
{
    return static_cast<double>(m_frames) / m_rate;
}

double FilePlayback::currentTime() const
{
    return static_cast<double>(heardFrame()) / m_rate;
}

void FilePlayback::setCurrentTime(double seconds)
{
    const double frame = std::isnan(seconds) ? 0.0 : std::round(seconds * m_rate);
    m_seekFrame.store(static_cast<std::int64_t>(std::clamp(frame, 0.0, static_cast<double>(m_frames))),
                      std::memory_order_seq_cst);
    m_request.fetch_add(1, std::memory_order_seq_cst);
    m_wake.notify_all();
}

bool FilePlayback::finished() const
{
    return m_request.load(std::memory_order_acquire) == m_takenRequest.load(std::memory_order_acquire)
           && heardFrame() >= m_frames;
}

std::optional<QString> FilePlayback::failure() const
{
    if (!m_failed.load(std::memory_order_acquire))
        return std::nullopt;
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

std::int64_t FilePlayback::heardFrame() const
{
    // A seek not yet taken up by the device's side: its target is the answer.
    if (m_request.load(std::memory_order_acquire) != m_takenRequest.load(std::memory_order_acquire))
        return m_seekFrame.load(std::memory_order_acquire);
    const std::uint64_t marks = m_marks.load(std::memory_order_acquire);
    const std::int64_t played = m_output.playedFrames();
    const std::uint64_t oldest = marks > kHistory ? marks - kHistory : 0;
    for (std::uint64_t i = marks; i > oldest; --i) {
        const Mark& mark = m_history[(i - 1) % kHistory];
        const std::int64_t output = mark.output.load(std::memory_order_relaxed);
        if (output <= played) {
            const std::int64_t into = std::min(played - output, mark.count.load(std::memory_order_relaxed));
            return mark.source.load(std::memory_order_relaxed) + into;
        }
    }
    // Nothing heard yet since the device started: where the first block begins.
    if (marks > oldest)
        return m_history[oldest % kHistory].source.load(std::memory_order_relaxed);
    return m_playFrame.load(std::memory_order_acquire);
}

void FilePlayback::remember(std::int64_t sourceFrame, std::int64_t count)
{
    const std::uint64_t marks = m_marks.load(std::memory_order_relaxed);
    Mark& mark = m_history[marks % kHistory];
    mark.output.store(m_outputFrame.load(std::memory_order_relaxed), std::memory_order_relaxed);
    mark.source.store(sourceFrame, std::memory_order_relaxed);
    mark.count.store(count, std::memory_order_relaxed);
    m_marks.store(marks + 1, std::memory_order_release);
}

// The audio thread: no locks, no allocation, no files.
std::int64_t FilePlayback::render(float* out, std::int64_t frames)
{
    m_callbackBusy.store(true, std::memory_order_seq_cst);
    const std::uint64_t request = m_request.load(std::memory_order_seq_cst);
    if (request != m_taken) {
        m_taken = request;
        m_playFrame.store(m_seekFrame.load(std::memory_order_seq_cst), std::memory_order_release);
        m_takenRequest.store(request, std::memory_order_release);
    }
    const std::int64_t at = m_playFrame.load(std::memory_order_relaxed);
    std::int64_t given = 0;
    const bool ready = m_ready.load(std::memory_order_acquire) == request;
    if (m_playing.load(std::memory_order_acquire) && ready)
        given = static_cast<std::int64_t>(m_ring.pop(out, static_cast<std::size_t>(frames * 2)) / 2);
    m_callbackBusy.store(false, std::memory_order_seq_cst);

    m_playFrame.store(at + given, std::memory_order_release);
    remember(at, given);
    m_outputFrame.store(m_outputFrame.load(std::memory_order_relaxed) + frames, std::memory_order_relaxed);
    if (given == frames)
        return frames;
    std::memset(out + given * 2, 0, static_cast<std::size_t>((frames - given) * 2) * sizeof(float));
    // Short only when playing from a ready ring that ran dry before the end;
    // pause, a refill after a seek and the end of the source are silence by
    // intent.
    const bool shortage = m_playing.load(std::memory_order_relaxed) && ready && at + given < m_frames
                          && !m_failed.load(std::memory_order_relaxed);
    return shortage ? given : frames;
}

void FilePlayback::feed()
{
    const int channels = m_source->channels();
    std::vector<float> read(static_cast<std::size_t>(kChunk * channels));
    std::vector<float> stereo(static_cast<std::size_t>(kChunk * 2));
    std::uint64_t serving = 0; // the request whose frames the ring holds
    std::int64_t cursor = 0;
    bool failed = false;
    while (!m_quit.load(std::memory_order_acquire)) {
        const std::uint64_t request = m_request.load(std::memory_order_seq_cst);
        if (request != serving) {
            // The callback must be out of the ring before it is emptied; it
            // only goes back in once the new request is ready.
            while (m_callbackBusy.load(std::memory_order_seq_cst))
                std::this_thread::yield();
            m_ring.clear();
            cursor = m_seekFrame.load(std::memory_order_seq_cst);
            serving = request;
            failed = m_failed.load(std::memory_order_acquire);
        }
        bool moved = false;
        while (!failed && cursor < m_frames && m_ring.space() >= static_cast<std::size_t>(kChunk * 2)
               && m_request.load(std::memory_order_seq_cst) == serving) {
            const std::int64_t count = std::min(kChunk, m_frames - cursor);
            try {
                m_source->read(cursor, count, read.data());
            } catch (const std::exception& error) {
                const std::lock_guard lock(m_mutex);
                m_failure = dynamic_cast<const ArchiveError*>(&error)
                                ? static_cast<const ArchiveError&>(error).message()
                                : QString();
                m_failed.store(true, std::memory_order_release);
                failed = true;
                break;
            }
            const float* frames = read.data();
            if (channels == 1) {
                for (std::int64_t i = 0; i < count; ++i)
                    stereo[static_cast<std::size_t>(2 * i)] = stereo[static_cast<std::size_t>(2 * i + 1)] =
                        read[static_cast<std::size_t>(i)];
                frames = stereo.data();
            }
            m_ring.push(frames, static_cast<std::size_t>(count * 2));
            cursor += count;
            moved = true;
        }
        if (m_ready.load(std::memory_order_acquire) != serving && (moved || cursor >= m_frames || failed))
            m_ready.store(serving, std::memory_order_release);
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(5), [this, serving] {
            return m_quit.load(std::memory_order_acquire) || m_request.load(std::memory_order_seq_cst) != serving;
        });
    }
}

} // namespace tapegrove
