#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

class QIODevice;

namespace tapegrove {

// What a WAV file holds, as its chunks describe it. Every size and offset is
// 64-bit and was checked against the file before it got here.
struct WavLayout {
    enum class Encoding { Integer, Float };

    Encoding encoding = Encoding::Integer;
    std::uint16_t formatTag = 0; // 1 (PCM), 3 (float) or 0xFFFE (extensible)
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0; // as stored; not checked
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint64_t dataOffset = 0; // first sample byte in the file
    std::uint64_t dataSize = 0;   // the data chunk's size (may hold a partial frame)
    std::uint64_t frames = 0;     // whole frames in the data chunk

    QByteArray riffHeader; // the file's first 12 bytes
    QByteArray fmtChunk;   // the accepted fmt chunk: its 8-byte header and its body

    int bytesPerSample() const { return bitsPerSample / 8; }
};

// A reader of PCM WAV files: 16- and 24-bit integer or 32-bit float samples,
// one or two channels, plain or extensible fmt. The chunk walk refuses a RIFF
// or chunk size beyond the file, so a hostile header can neither send a read
// past the end nor make the reader allocate. Reads go through fixed buffers.
//
// Failures throw ArchiveError: "WAV inválido: <name> (<reason>)." for a file
// that is not such a WAV, "Falha ao ler <name>: <reason>." for a file that
// cannot be opened or read (or ends early because it changed).
class WavReader {
public:
    explicit WavReader(const QString& path);
    // Reads from an opened random-access device (a file or a buffer); `name`
    // goes into messages.
    WavReader(std::unique_ptr<QIODevice> device, const QString& name);
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const WavLayout& layout() const { return m_layout; }

    // Frames [first, first + count) as interleaved samples scaled to −1 … +1
    // (integers divided by 2^(bits − 1)). `out` holds count × channels floats.
    void readFloat(std::uint64_t first, std::uint64_t count, std::span<float> out);

    // The same frames' bytes as stored (little-endian). `out` holds
    // count × blockAlign bytes.
    void readRaw(std::uint64_t first, std::uint64_t count, std::span<char> out);

private:
    void parse();
    void readAt(std::uint64_t offset, char* into, std::uint64_t size);
    void checkRange(std::uint64_t first, std::uint64_t count, std::uint64_t perFrame, std::size_t outSize) const;

    std::unique_ptr<QIODevice> m_device;
    QString m_name;
    std::uint64_t m_fileSize = 0;
    WavLayout m_layout;
};

} // namespace tapegrove
