// Feeds arbitrary files to the WAV reader. An accepted file must describe
// data inside the file, and reading every frame (as floats and as bytes) must
// either succeed or fail with ArchiveError. The first byte picks how the rest
// becomes a file, so that the fuzzer reaches the chunk walk and the sample
// reads quickly: 0 the rest as it is; 1 the rest after a RIFF/WAVE header
// with the right size; 2 a fmt chunk of 16 bytes taken from the input (zero
// padded) and a data chunk with what remains.
#include "base/errors.h"
#include "render/wav_reader.h"

#include <QBuffer>
#include <QtEndian>

#include <cstdint>
#include <vector>

namespace {

QByteArray le32(std::uint32_t value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    return QByteArray(raw, 4);
}

QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QByteArray file;
    switch (data[0] % 3) {
        case 0:
            file = rest;
            break;
        case 1:
            file = riff(rest);
            break;
        default: {
            QByteArray fmt = rest.left(16);
            fmt.append(16 - fmt.size(), '\0');
            const QByteArray samples = rest.mid(16);
            file = riff("fmt " + le32(16) + fmt + "data" + le32(static_cast<std::uint32_t>(samples.size())) + samples);
            break;
        }
    }
    try {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(file);
        buffer->open(QIODevice::ReadOnly);
        tapegrove::WavReader reader(std::move(buffer), QStringLiteral("fuzz.wav"));
        const tapegrove::WavLayout& layout = reader.layout();
        if (layout.dataOffset + layout.dataSize > static_cast<std::uint64_t>(file.size())
            || layout.frames * layout.blockAlign > layout.dataSize || layout.channels < 1 || layout.channels > 2)
            __builtin_trap();
        std::vector<float> floats(1024);
        std::vector<char> raw(4096);
        const std::uint64_t step = 512;
        for (std::uint64_t first = 0; first < layout.frames; first += step) {
            const std::uint64_t count = std::min(step, layout.frames - first);
            reader.readFloat(first, count, floats);
            reader.readRaw(first, count, raw);
        }
    } catch (const tapegrove::ArchiveError&) {
    }
    return 0;
}
