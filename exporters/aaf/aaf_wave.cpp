#include "exporters/aaf/aaf_wave.h"

#include "exporters/aaf/file_ops.h"
#include "render/wav_reader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace tapegrove {

namespace {

constexpr std::int64_t blockFrames = 32768;

// A file opened for reading; every failure of the file system is an ArchiveError.
class Reader {
public:
    explicit Reader(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw ArchiveError(QStringLiteral("Falha ao abrir ") + path + QStringLiteral(": ") + m_file.errorString()
                               + QLatin1Char('.'));
    }
    std::uint64_t size() const { return static_cast<std::uint64_t>(m_file.size()); }
    void seek(std::uint64_t position)
    {
        if (!m_file.seek(static_cast<qint64>(position)))
            fail();
    }
    // Reads up to `count` bytes into `into`; returns how many came.
    qint64 read(char* into, qint64 count)
    {
        qint64 done = 0;
        while (done < count) {
            const qint64 got = m_file.read(into + done, count - done);
            if (got < 0)
                fail();
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }

private:
    [[noreturn]] void fail()
    {
        throw ArchiveError(QStringLiteral("Falha ao ler ") + m_file.fileName() + QStringLiteral(": ")
                           + m_file.errorString() + QLatin1Char('.'));
    }
    QFile m_file;
};

QByteArray monoHeader(std::int32_t rate, int width, std::uint64_t bytes)
{
    QByteArray header;
    header.reserve(44);
    header.append("RIFF", 4);
    appendU32(header, static_cast<std::uint32_t>(36 + bytes + bytes % 2));
    header.append("WAVEfmt ", 8);
    appendU32(header, 16);
    appendU16(header, 1);
    appendU16(header, 1);
    appendU32(header, static_cast<std::uint32_t>(rate));
    appendU32(header, static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(width));
    appendU16(header, static_cast<std::uint16_t>(width));
    appendU16(header, static_cast<std::uint16_t>(width * 8));
    header.append("data", 4);
    appendU32(header, static_cast<std::uint32_t>(bytes));
    return header;
}

} // namespace

AAFWave AAFWave::read(const AAFTrack& track, std::int32_t rate)
{
    const QString path = track.source.toLocalFile();
    // A file that cannot be opened is the file system's failure, not a wrong WAV.
    {
        const Reader probe(path);
    }
    // The chunk walk (sizes in 64 bits, checked against the RIFF end and the
    // file) is the WAV reader's; what it refuses is not a WAV this file can use.
    std::optional<WavReader> reader;
    try {
        reader.emplace(path);
    } catch (const ArchiveError&) {
        throw AAFError::invalidWave(track.source);
    }
    const WavLayout& layout = reader->layout();
    const std::uint64_t fmtBody = static_cast<std::uint64_t>(layout.fmtChunk.size()) - 8;
    const bool fits = fmtBody <= 65515 && layout.encoding == WavLayout::Encoding::Integer
                      && layout.channels == track.channels && rate > 0
                      && layout.sampleRate == static_cast<std::uint32_t>(rate)
                      && static_cast<std::uint64_t>(layout.byteRate)
                             == static_cast<std::uint64_t>(layout.blockAlign) * layout.sampleRate
                      && layout.dataSize % layout.blockAlign == 0
                      && layout.frames >= static_cast<std::uint64_t>(std::max<std::int64_t>(track.frames, 0));
    if (!fits)
        throw AAFError::invalidWave(track.source);
    return AAFWave{layout.bytesPerSample(), static_cast<std::int64_t>(layout.frames), layout.dataOffset,
                   layout.riffHeader + layout.fmtChunk};
}

void AAFPCM::read(const AAFCancelCheck& cancelled, const std::function<void(QByteArrayView)>& sink) const
{
    if (wave.frames <= 0)
        return;
    Reader file(source);
    file.seek(wave.dataOffset);
    const qint64 frameBytes = static_cast<qint64>(wave.width) * sourceChannels;
    const qint64 blockFrameCount = std::min<std::int64_t>(wave.frames, blockFrames);
    std::vector<char> raw(static_cast<std::size_t>(blockFrameCount * frameBytes));
    std::vector<char> mono(sourceChannels > 1 ? static_cast<std::size_t>(blockFrameCount * wave.width) : 0);
    std::int64_t remaining = wave.frames;
    while (remaining > 0) {
        if (cancelled && cancelled())
            throw CancellationError();
        const std::int64_t n = std::min<std::int64_t>(remaining, blockFrames);
        const qint64 want = n * frameBytes;
        if (file.read(raw.data(), want) < want)
            throw AAFError::invalidWave(source);
        if (sourceChannels == 1) {
            sink(QByteArrayView(raw.data(), want));
        } else {
            const int width = wave.width;
            const char* from = raw.data() + static_cast<qint64>(channel) * width;
            char* to = mono.data();
            for (std::int64_t k = 0; k < n; ++k) {
                std::memcpy(to, from, static_cast<std::size_t>(width));
                to += width;
                from += frameBytes;
            }
            sink(QByteArrayView(mono.data(), n * width));
        }
        remaining -= n;
    }
}

std::vector<std::pair<QString, AAFWave>> AAFWave::split(const QString& source, std::int32_t rate,
                                                        const std::vector<QString>& destinations,
                                                        std::vector<QString>& created,
                                                        const AAFCancelCheck& cancelled) const
{
    std::vector<std::pair<QString, AAFWave>> result;
    if (destinations.empty())
        return result;
    const AAFFiles::TemporaryFolder folder(QFileInfo(destinations.front()).absolutePath());
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(frames);
    const QByteArray header = monoHeader(rate, width, bytes);
    const QString names[2] = {QStringLiteral("L.wav"), QStringLiteral("R.wav")};
    std::vector<QString> temporaries;
    for (std::size_t i = 0; i < destinations.size() && i < 2; ++i) {
        AAFFiles::NewFile file(folder.filePath(names[i]));
        file.write(header);
        const AAFPCM pcm{source, *this, 2, static_cast<int>(i)};
        pcm.read(cancelled, [&file](QByteArrayView block) { file.write(block); });
        if (bytes % 2 != 0)
            file.write(QByteArrayView("\0", 1));
        file.close();
        temporaries.push_back(file.path());
    }
    const AAFWave mono{width, frames, 44, header.first(36)};
    const std::size_t before = created.size();
    for (std::size_t i = 0; i < temporaries.size(); ++i) {
        if (!AAFFiles::moveNoReplace(temporaries[i], destinations[i])) {
            // Someone took the name since it was chosen: undo this call's moves.
            while (created.size() > before) {
                AAFFiles::removeQuietly(created.back());
                created.pop_back();
            }
            throw AAFNameTaken();
        }
        created.push_back(destinations[i]);
        result.emplace_back(destinations[i], mono);
    }
    return result;
}

} // namespace tapegrove
