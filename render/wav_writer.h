#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <span>

namespace tapegrove {

// Little-endian RIFF fields appended to a byte buffer, for the headers every
// WAV of ours starts with.
class RiffBuilder {
public:
    explicit RiffBuilder(qsizetype capacity = 64) { m_bytes.reserve(capacity); }

    void tag(const char (&fourCC)[5]) { m_bytes.append(fourCC, 4); }
    void u16(std::uint32_t value);
    void u32(std::uint64_t value);
    void u64(std::uint64_t value);
    void f32(float value);
    // UTF-8 bytes cut at `width` (even inside a character), zero-filled after.
    void fixed(const QString& text, qsizetype width);
    void zeros(qsizetype count) { m_bytes.append(count, '\0'); }

    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

namespace WavWriter {

enum class SampleFormat { Integer, Float };

// The 44-byte header of a plain WAV (fmt and data chunks only) for `frames`
// frames. The RIFF size counts the pad byte that must follow odd-sized data.
// Throws ArchiveError when the data does not fit a 32-bit RIFF size.
QByteArray plainHeader(SampleFormat format, int channels, int sampleRate, int bitsPerSample, std::int64_t frames);

// Writes mono 32-bit float samples as a plain WAV at `path`, replacing what
// is there. Throws ArchiveError "Falha ao gravar <path>: <reason>.".
void writeFloatFile(const QString& path, int sampleRate, std::span<const float> samples);

} // namespace WavWriter
} // namespace tapegrove
