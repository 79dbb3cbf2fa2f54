#include "exporters/aaf/aaf_wave.h"

#include "exporters/aaf/file_ops.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tapegrove {

namespace {

constexpr std::int64_t blockFrames = 32768;

// The integer-PCM sub-format of an extensible fmt chunk.
const QByteArray& pcmSubFormat()
{
    static const QByteArray id = aafAUID(u"00000001-0000-0010-8000-00aa00389b71");
    return id;
}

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

struct Format {
    int width = 0;
    int blockAlign = 0;
};

// The fmt body's checks, in their order; false when one fails.
bool checkFormat(QByteArrayView body, std::int64_t channels, std::int32_t rate, Format& format)
{
    const std::uint32_t tag = aafRead(body, 0, 2);
    if (tag == 0xFFFE) {
        if (body.size() < 40 || aafRead(body, 16, 2) < 22 || aafRead(body, 18, 2) != aafRead(body, 14, 2)
            || body.sliced(24, 16) != QByteArrayView(pcmSubFormat()))
            return false;
    } else if (tag != 1) {
        return false;
    }
    const std::uint32_t fileChannels = aafRead(body, 2, 2);
    const std::uint32_t sampleRate = aafRead(body, 4, 4);
    const std::uint32_t byteRate = aafRead(body, 8, 4);
    const std::uint32_t blockAlign = aafRead(body, 12, 2);
    const std::uint32_t bits = aafRead(body, 14, 2);
    if (static_cast<std::int64_t>(fileChannels) != channels)
        return false;
    if (rate < 0 || sampleRate != static_cast<std::uint32_t>(rate))
        return false;
    if (bits != 16 && bits != 24)
        return false;
    if (blockAlign != fileChannels * bits / 8)
        return false;
    if (static_cast<std::uint64_t>(byteRate) != static_cast<std::uint64_t>(blockAlign) * sampleRate)
        return false;
    format.width = static_cast<int>(bits / 8);
    format.blockAlign = static_cast<int>(blockAlign);
    return true;
}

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
    const auto invalid = [&track] { return AAFError::invalidWave(track.source); };
    Reader file(path);
    const std::uint64_t fileSize = file.size();
    file.seek(0);

    char riff[12];
    if (file.read(riff, 12) < 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw invalid();
    // Every size is taken to 64 bits before it is added to, so no header can
    // make a position wrap around.
    const std::uint64_t riffSize = aafRead(QByteArrayView(riff, 12), 4, 4);
    const std::uint64_t riffEnd = riffSize + 8;
    if (fileSize < riffEnd || riffSize < 12)
        throw invalid();

    Format format;
    bool haveFormat = false;
    bool haveData = false;
    QByteArray summary;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
    std::uint64_t p = 12;
    for (;;) {
        file.seek(p);
        char chunk[8];
        if (file.read(chunk, 8) < 8)
            throw invalid();
        const std::uint64_t size = aafRead(QByteArrayView(chunk, 8), 4, 4);
        const std::uint64_t end = p + 8 + size;
        if (end > riffEnd)
            throw invalid();
        const QByteArrayView id(chunk, 4);
        if (id == "fmt ") {
            if (size < 16 || size > 65515)
                throw invalid();
            QByteArray body(static_cast<qsizetype>(size), Qt::Uninitialized);
            if (file.read(body.data(), body.size()) < body.size())
                throw invalid();
            if (!checkFormat(body, track.channels, rate, format))
                throw invalid();
            summary = QByteArray(riff, 12) + QByteArray(chunk, 8) + body;
            haveFormat = true;
        } else if (id == "data") {
            dataOffset = p + 8;
            dataSize = size;
            haveData = true;
        }
        p = end + size % 2;
        if (p + 8 > riffEnd || (haveFormat && haveData))
            break;
    }
    if (!haveFormat || !haveData)
        throw invalid();
    const auto align = static_cast<std::uint64_t>(format.blockAlign);
    if (dataSize % align != 0)
        throw invalid();
    const auto frames = static_cast<std::int64_t>(dataSize / align);
    if (frames < track.frames)
        throw invalid();
    return AAFWave{format.width, frames, dataOffset, summary};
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
