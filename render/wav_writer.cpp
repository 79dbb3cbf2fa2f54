#include "render/wav_writer.h"

#include "base/errors.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tapegrove {

namespace {

template <typename T>
void put(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof raw);
}

} // namespace

void RiffBuilder::u16(std::uint32_t value)
{
    put<quint16>(m_bytes, static_cast<quint16>(value));
}

void RiffBuilder::u32(std::uint64_t value)
{
    put<quint32>(m_bytes, static_cast<quint32>(value));
}

void RiffBuilder::u64(std::uint64_t value)
{
    put<quint64>(m_bytes, value);
}

void RiffBuilder::f32(float value)
{
    put<quint32>(m_bytes, std::bit_cast<quint32>(value));
}

void RiffBuilder::fixed(const QString& text, qsizetype width)
{
    const QByteArray utf8 = text.toUtf8().left(width);
    m_bytes.append(utf8);
    zeros(width - utf8.size());
}

namespace WavWriter {

QByteArray plainHeader(SampleFormat format, int channels, int sampleRate, int bitsPerSample, std::int64_t frames)
{
    require(channels >= 1 && channels <= 0xFFFF && sampleRate >= 1 && bitsPerSample % 8 == 0 && bitsPerSample >= 8
                && bitsPerSample <= 64 && frames >= 0,
            "Formato de WAV inválido.");
    const std::int64_t blockAlign = std::int64_t{channels} * (bitsPerSample / 8);
    std::int64_t dataSize = 0;
    require(!__builtin_mul_overflow(blockAlign, frames, &dataSize) && blockAlign <= 0xFFFF
                && dataSize + (dataSize & 1) <= std::int64_t{0xFFFFFFFF} - 36,
            "WAV ultrapassa o limite RIFF de 4 GB.");

    RiffBuilder out(44);
    out.tag("RIFF");
    out.u32(static_cast<std::uint64_t>(36 + dataSize + (dataSize & 1)));
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);
    out.u16(format == SampleFormat::Float ? 3 : 1);
    out.u16(static_cast<std::uint32_t>(channels));
    out.u32(static_cast<std::uint64_t>(sampleRate));
    out.u32(static_cast<std::uint64_t>(sampleRate) * static_cast<std::uint64_t>(blockAlign));
    out.u16(static_cast<std::uint32_t>(blockAlign));
    out.u16(static_cast<std::uint32_t>(bitsPerSample));
    out.tag("data");
    out.u32(static_cast<std::uint64_t>(dataSize));
    return out.take();
}

void writeFloatFile(const QString& path, int sampleRate, std::span<const float> samples)
{
    const auto frames = static_cast<std::int64_t>(samples.size());
    const QByteArray header = plainHeader(SampleFormat::Float, 1, sampleRate, 32, frames);
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(header) == header.size();
    if constexpr (std::endian::native == std::endian::little) {
        const auto bytes = static_cast<qint64>(samples.size_bytes());
        written = written && file.write(reinterpret_cast<const char*>(samples.data()), bytes) == bytes;
    } else {
        // Swapped a block at a time; big-endian hosts only.
        char block[4096];
        for (std::size_t first = 0; written && first < samples.size(); first += sizeof block / 4) {
            const std::size_t count = std::min(sizeof block / 4, samples.size() - first);
            for (std::size_t i = 0; i < count; ++i)
                qToLittleEndian(std::bit_cast<quint32>(samples[first + i]), block + 4 * i);
            written = file.write(block, static_cast<qint64>(count * 4)) == static_cast<qint64>(count * 4);
        }
    }
    if (!written || !file.flush()) {
        const QString reason = file.errorString();
        throw ArchiveError(QStringLiteral("Falha ao gravar ") + path + QStringLiteral(": ") + reason
                           + QLatin1Char('.'));
    }
}

} // namespace WavWriter
} // namespace tapegrove
