#include "testing/fake_waveform_builder.h"

namespace tapegrove::testkit {

std::optional<WaveformBuilder::Waves> FakeWaveformBuilder::loadCache(const MusicProject& project)
{
    const std::lock_guard lock(m_mutex);
    const auto cache = m_caches.find(project.id);
    return cache == m_caches.end() ? std::nullopt : cache->second;
}

TrackWave FakeWaveformBuilder::build(const ArchiveImage&, const MusicProject&, const AudioTrack& track,
                                     const std::function<bool()>& cancelled)
{
    std::unique_lock lock(m_mutex);
    ++m_builds;
    m_gateOpened.wait(lock, [&] { return !m_gateClosed; });
    if (cancelled && cancelled())
        return TrackWave{};
    return TrackWave{0, {static_cast<std::uint8_t>(track.track), static_cast<std::uint8_t>(track.vtrack)}};
}

void FakeWaveformBuilder::saveCache(const Waves& waves, const MusicProject& project)
{
    const std::lock_guard lock(m_mutex);
    m_saved.emplace_back(project.id, waves);
}

void FakeWaveformBuilder::setCache(const QString& projectID, std::optional<Waves> waves)
{
    const std::lock_guard lock(m_mutex);
    m_caches[projectID] = std::move(waves);
}

void FakeWaveformBuilder::closeGate()
{
    const std::lock_guard lock(m_mutex);
    m_gateClosed = true;
}

void FakeWaveformBuilder::openGate()
{
    {
        const std::lock_guard lock(m_mutex);
        m_gateClosed = false;
    }
    m_gateOpened.notify_all();
}

int FakeWaveformBuilder::buildCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_builds;
}

std::vector<std::pair<QString, WaveformBuilder::Waves>> FakeWaveformBuilder::saved() const
{
    const std::lock_guard lock(m_mutex);
    return m_saved;
}

} // namespace tapegrove::testkit
