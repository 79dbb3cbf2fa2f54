#include "render/track_decoder.h"

#include "base/errors.h"
#include "base/large_buffer.h"
#include "base/number_text.h"
#include "render/render_scratch.h"
#include "render/wav_writer.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

namespace tapegrove {

namespace {

// The longest span whose float WAV still has a 32-bit RIFF size.
constexpr std::int64_t kMaxPreviewFrames = 1073741758;

} // namespace

std::pair<QString, std::int64_t> TrackDecoder::renderMix(const ArchiveImage& image, const MusicProject& project,
                                                         const std::vector<AudioTrack>& tracks, const QString& folder,
                                                         const CancelCheck& cancelled)
{
    require(!tracks.empty(), "Grupo vazio.");
    std::int64_t origin = tracks.front().start();
    std::int64_t end = tracks.front().end();
    for (const AudioTrack& track : tracks) {
        origin = std::min(origin, track.start());
        end = std::max(end, track.end());
    }
    const std::int64_t frames = end - origin;
    require(frames >= 1 && frames <= kMaxPreviewFrames, "Grupo longo demais para o preview.");

    // The span comes from disc data: a mix that cannot be held is refused
    // like any other reading failure, never left to end the program.
    const auto tooMuch = [frames] {
        return ArchiveError(QStringLiteral("Memória insuficiente para o preview do grupo (") + integerText(frames)
                            + QStringLiteral(" amostras)."));
    };
    LargeBufferRef memory;
    try {
        memory = LargeBuffer::allocate(static_cast<std::size_t>(frames) * sizeof(float));
    } catch (const ArchiveError&) {
        throw tooMuch();
    } catch (const std::bad_alloc&) {
        throw tooMuch();
    }
    const std::span<float> mix(reinterpret_cast<float*>(memory->data()), static_cast<std::size_t>(frames));
    std::fill(mix.begin(), mix.end(), 0.0f);
    // One scratch for all the tracks: each rendering reuses the last one's memory.
    RenderScratch scratch;
    try {
        for (const AudioTrack& track : tracks)
            samples(image, project, track, origin, frames, mix, cancelled, &scratch);
    } catch (const std::bad_alloc&) {
        throw tooMuch();
    }

    float peak = 0.0f;
    for (const float sample : mix)
        peak = std::max(peak, std::fabs(sample));
    if (peak > 0.98f) {
        const float gain = 0.98f / peak;
        for (float& sample : mix)
            sample *= gain;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("grupo.wav"));
    WavWriter::writeFloatFile(path, project.sampleRate, mix);
    return {path, origin};
}

} // namespace tapegrove
