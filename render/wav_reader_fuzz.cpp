// Feeds arbitrary files to the WAV reader. An accepted file must describe
// data inside the file, and reading every frame (as floats and as bytes) must
// either succeed or fail with ArchiveError.
#include "base/errors.h"
#include "render/wav_reader.h"

#include <QBuffer>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        tapegrove::WavReader reader(std::move(buffer), QStringLiteral("fuzz.wav"));
        const tapegrove::WavLayout& layout = reader.layout();
        if (layout.dataOffset + layout.dataSize > size || layout.frames * layout.blockAlign > layout.dataSize
            || layout.channels < 1 || layout.channels > 2)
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
