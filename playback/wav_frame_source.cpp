// Preview files read with our RIFF reader, and the player the application uses.
#include "playback/audio_preview_player.h"

#include "playback/qt_audio_output.h"
#include "render/wav_reader.h"

namespace tapegrove {

namespace {

class WavFrameSource : public FrameSource {
public:
    explicit WavFrameSource(const QString& path) : m_reader(path) {}

    int sampleRate() const override { return static_cast<int>(m_reader.layout().sampleRate); }
    int channels() const override { return m_reader.layout().channels; }
    std::int64_t frames() const override { return static_cast<std::int64_t>(m_reader.layout().frames); }
    void read(std::int64_t first, std::int64_t count, float* out) override
    {
        m_reader.readFloat(static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(count),
                           std::span<float>(out, static_cast<std::size_t>(count * channels())));
    }

private:
    WavReader m_reader;
};

} // namespace

std::unique_ptr<PreviewPlayer> makePreviewPlayer(QObject* parent)
{
    return std::make_unique<AudioPreviewPlayer>(
        std::make_unique<QtAudioOutput>(),
        [](const QString& path) -> std::unique_ptr<FrameSource> { return std::make_unique<WavFrameSource>(path); },
        parent);
}

} // namespace tapegrove
