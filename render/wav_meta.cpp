#include "render/wav_meta.h"

#include "base/errors.h"
#include "render/wav_writer.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace tapegrove::WavMeta {

namespace {

std::int64_t checkedProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    require(!__builtin_mul_overflow(a, b, &product), "WAV ultrapassa o limite RIFF de 4 GB.");
    return product;
}

std::int64_t beatCount(std::int64_t frames, int sampleRate, const TempoCandidate& tempo)
{
    const double seconds = static_cast<double>(frames) / static_cast<double>(sampleRate);
    const double beats = tempo.bpm() * seconds / 60 * 4 / static_cast<double>(tempo.denominator());
    // Within ±2^63 so that the truncation below is defined.
    require(std::isfinite(beats) && std::fabs(beats) < 9.2e18, "Contagem de tempos do WAV inválida.");
    return static_cast<std::int64_t>(beats);
}

} // namespace

QByteArray header(int channels, int sampleRate, int width, std::int64_t frames, std::int64_t timeReference,
                  const QString& description, const std::optional<TempoCandidate>& tempo)
{
    const std::int64_t dataSize = checkedProduct(checkedProduct(channels, frames), width);
    std::int64_t riffSize = 0;
    require(!__builtin_add_overflow(dataSize, kRiffOverhead + (tempo ? kAcidChunkSize : 0), &riffSize),
            "WAV ultrapassa o limite RIFF de 4 GB.");

    const QDateTime now = QDateTime::currentDateTime();
    const QLocale posix = QLocale::c();

    RiffBuilder out(kRiffOverhead + kAcidChunkSize + 8);
    out.tag("RIFF");
    out.u32(static_cast<std::uint64_t>(riffSize));
    out.tag("WAVE");

    out.tag("fmt ");
    out.u32(16);
    out.u16(1); // integer PCM, 24-bit included
    out.u16(static_cast<std::uint32_t>(channels));
    out.u32(static_cast<std::uint64_t>(sampleRate));
    out.u32(static_cast<std::uint64_t>(checkedProduct(checkedProduct(channels, sampleRate), width)));
    out.u16(static_cast<std::uint32_t>(width * channels));
    out.u16(static_cast<std::uint32_t>(width * 8));

    out.tag("bext");
    out.u32(602);
    out.fixed(description, 256);
    out.fixed(QStringLiteral("Tapegrove"), 32);
    out.fixed(QStringLiteral("Roland VS-1680"), 32);
    out.fixed(posix.toString(now, QStringLiteral("yyyy-MM-dd")), 10);
    out.fixed(posix.toString(now, QStringLiteral("HH:mm:ss")), 8);
    out.u64(static_cast<std::uint64_t>(timeReference));
    out.u16(1);
    out.zeros(254); // UMID and reserved area

    if (tempo) {
        out.tag("acid");
        out.u32(24);
        out.u32(0);  // flags
        out.u16(60); // root note
        out.u16(0x8000);
        out.f32(0.0f);
        out.u32(static_cast<std::uint64_t>(beatCount(frames, sampleRate, *tempo)));
        out.u16(static_cast<std::uint32_t>(tempo->denominator()));
        out.u16(static_cast<std::uint32_t>(tempo->numerator()));
        out.f32(static_cast<float>(tempo->bpm()));
    }

    out.tag("data");
    out.u32(static_cast<std::uint64_t>(dataSize));
    return out.take();
}

} // namespace tapegrove::WavMeta
