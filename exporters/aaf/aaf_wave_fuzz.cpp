// Reads the input as a track's WAV file: the check must either refuse it with
// an AAF or file error or describe data that lies inside the file, and
// streaming each channel must then hand over exactly width × frames bytes.
// Inputs starting with 'S' are read as schema records instead: installing
// them must either succeed or refuse them, never read past them.
#include "exporters/aaf/aaf_schema.h"
#include "exporters/aaf/aaf_wave.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tapegrove;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.startsWith('S')) {
        AAFCompoundFile file;
        try {
            AAFSchema::installRecords(file, 0, QByteArrayView(input).sliced(1));
        } catch (const AAFError&) {
        }
        return 0;
    }
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.wav"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            std::abort();
    }
    const int channels = size > 0 && (data[size - 1] & 1) ? 2 : 1;
    const AAFTrack track{QStringLiteral("T"), QUrl::fromLocalFile(path), channels, 0, 0};
    AAFWave wave;
    try {
        wave = AAFWave::read(track, 48000);
    } catch (const ArchiveError&) {
        return 0;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(wave.width) * channels * wave.frames;
    if (wave.dataOffset + bytes > size)
        std::abort();
    for (int channel = 0; channel < channels; ++channel) {
        std::uint64_t got = 0;
        AAFPCM{path, wave, channels, channel}.read({}, [&got](QByteArrayView block) { got += block.size(); });
        if (got != static_cast<std::uint64_t>(wave.width) * wave.frames)
            std::abort();
    }
    return 0;
}
