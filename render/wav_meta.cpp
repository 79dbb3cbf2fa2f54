#include "render/wav_meta.h"

#include "base/errors.h"

#include <QDateTime>
#include <QLocale>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace tapegrove::WavMeta {

namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(qsizetype capacity) { m_bytes.reserve(capacity); }

    void tag(const char (&fourCC)[5]) { m_bytes.append(fourCC, 4); }
    void u16(std::uint32_t value) { put<quint16>(static_cast<quint16>(value)); }
    void u32(std::uint64_t value) { put<quint32>(static_cast<quint32>(value)); }
    void u64(std::uint64_t value) { put<quint64>(value); }
    void f32(float value)
    {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        put<quint32>(bits);
    }
    // UTF-8 bytes cut at `width` (even inside a character), zero-filled after.
    void fixed(const QString& text, qsizetype width)
    {
        const QByteArray utf8 = text.toUtf8().left(width);
        m_bytes.append(utf8);
        zeros(width - utf8.size());
    }
    void zeros(qsizetype count) { m_bytes.append(count, '\0'); }

    QByteArray take() { return std::move(m_bytes); }

private:
    template <typename T>
    void put(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        m_bytes.append(raw, sizeof raw);
    }

    QByteArray m_bytes;
};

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

    LittleEndianWriter out(kRiffOverhead + kAcidChunkSize + 8);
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
