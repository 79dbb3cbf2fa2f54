#include "render/track_decoder.h"

#include "base/errors.h"
#include "base/number_text.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace tapegrove {

namespace {

// The longest span whose float WAV still has a 32-bit RIFF size.
constexpr std::int64_t kMaxPreviewFrames = 1073741758;

QByteArray floatHeader(int sampleRate, std::int64_t frames)
{
    QByteArray header;
    header.reserve(44);
    const auto u32 = [&](std::uint32_t value) {
        char raw[4];
        qToLittleEndian(value, raw);
        header.append(raw, 4);
    };
    const auto u16 = [&](std::uint16_t value) {
        char raw[2];
        qToLittleEndian(value, raw);
        header.append(raw, 2);
    };
    const auto dataSize = static_cast<std::uint32_t>(frames * 4);
    header.append("RIFF", 4);
    u32(dataSize + 36);
    header.append("WAVEfmt ", 8);
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(static_cast<std::uint32_t>(sampleRate));
    u32(static_cast<std::uint32_t>(sampleRate) * 4);
    u16(4);
    u16(32);
    header.append("data", 4);
    u32(dataSize);
    return header;
}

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
    std::vector<float> mix;
    try {
        mix.assign(static_cast<std::size_t>(frames), 0.0f);
        for (const AudioTrack& track : tracks)
            samples(image, project, track, origin, frames, mix, cancelled);
    } catch (const std::bad_alloc&) {
        throw ArchiveError(QStringLiteral("Memória insuficiente para o preview do grupo (") + integerText(frames)
                           + QStringLiteral(" amostras)."));
    }

    float peak = 0.0f;
    for (const float sample : mix)
        peak = std::max(peak, std::fabs(sample));
    if (peak > 0.98f) {
        const float gain = 0.98f / peak;
        for (float& sample : mix)
            sample *= gain;
    }
    if constexpr (std::endian::native != std::endian::little) {
        for (float& sample : mix)
            sample = std::bit_cast<float>(qToLittleEndian(std::bit_cast<std::uint32_t>(sample)));
    }

    const QString path = QDir(folder).filePath(QStringLiteral("grupo.wav"));
    QFile file(path);
    const QByteArray header = floatHeader(project.sampleRate, frames);
    const auto bytes = static_cast<qint64>(mix.size() * sizeof(float));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(header) != header.size()
        || file.write(reinterpret_cast<const char*>(mix.data()), bytes) != bytes || !file.flush()) {
        const QString reason = file.errorString();
        throw ArchiveError(QStringLiteral("Falha ao gravar ") + path + QStringLiteral(": ") + reason
                           + QLatin1Char('.'));
    }
    return {path, origin};
}

} // namespace tapegrove
