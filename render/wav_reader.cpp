#include "render/wav_reader.h"

#include "base/errors.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace tapegrove {

namespace {

// The sub-format identifiers of extensible fmt chunks, as stored.
constexpr std::array<unsigned char, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::array<unsigned char, 16> kFloatSubFormat = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                           0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A fmt body larger than this is not a format description.
constexpr std::uint64_t kMaxFmtBody = 65535;

std::uint16_t u16At(const char* bytes)
{
    return qFromLittleEndian<quint16>(bytes);
}

std::uint32_t u32At(const char* bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

} // namespace

WavReader::WavReader(const QString& path) : m_name(path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw ArchiveError(QStringLiteral("Falha ao ler ") + path + QStringLiteral(": ") + file->errorString()
                           + QLatin1Char('.'));
    m_device = std::move(file);
    parse();
}

WavReader::WavReader(std::unique_ptr<QIODevice> device, const QString& name) : m_device(std::move(device)), m_name(name)
{
    require(m_device && m_device->isOpen() && !m_device->isSequential(),
            QStringLiteral("Falha ao ler ") + name + QStringLiteral(": arquivo não aberto."));
    parse();
}

WavReader::~WavReader() = default;

void WavReader::readAt(std::uint64_t offset, char* into, std::uint64_t size)
{
    QString reason;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) || size > m_fileSize
        || offset > m_fileSize - size)
        reason = QStringLiteral("fim inesperado do arquivo");
    else if (!m_device->seek(static_cast<qint64>(offset)))
        reason = m_device->errorString();
    else if (const qint64 got = m_device->read(into, static_cast<qint64>(size)); got < 0)
        reason = m_device->errorString();
    else if (got != static_cast<qint64>(size))
        reason = QStringLiteral("fim inesperado do arquivo");
    else
        return;
    throw ArchiveError(QStringLiteral("Falha ao ler ") + m_name + QStringLiteral(": ") + reason + QLatin1Char('.'));
}

void WavReader::parse()
{
    const auto invalid = [this](const char* reason) {
        return ArchiveError(QStringLiteral("WAV inválido: ") + m_name + QStringLiteral(" (") + QString::fromUtf8(reason)
                            + QStringLiteral(")."));
    };
    m_fileSize = static_cast<std::uint64_t>(std::max<qint64>(0, m_device->size()));
    if (m_fileSize < 12)
        throw invalid("cabeçalho RIFF incompleto");
    char head[12];
    readAt(0, head, 12);
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        throw invalid("não é um arquivo RIFF/WAVE");
    const std::uint64_t riffEnd = std::uint64_t{u32At(head + 4)} + 8;
    if (riffEnd < 12 || riffEnd > m_fileSize)
        throw invalid("tamanho RIFF além do fim do arquivo");
    m_layout.riffHeader = QByteArray(head, 12);

    bool haveFmt = false;
    bool haveData = false;
    std::uint64_t position = 12;
    while (position + 8 <= riffEnd) {
        char chunk[8];
        readAt(position, chunk, 8);
        const std::uint64_t size = u32At(chunk + 4);
        const std::uint64_t end = position + 8 + size;
        if (end > riffEnd)
            throw invalid("bloco além do fim do RIFF");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > kMaxFmtBody)
                throw invalid("bloco fmt de tamanho inválido");
            QByteArray fmt(static_cast<qsizetype>(8 + size), Qt::Uninitialized);
            std::memcpy(fmt.data(), chunk, 8);
            readAt(position + 8, fmt.data() + 8, size);
            const char* body = fmt.constData() + 8;
            WavLayout layout = std::move(m_layout);
            layout.formatTag = u16At(body);
            layout.channels = u16At(body + 2);
            layout.sampleRate = u32At(body + 4);
            layout.byteRate = u32At(body + 8);
            layout.blockAlign = u16At(body + 12);
            layout.bitsPerSample = u16At(body + 14);
            std::uint16_t tag = layout.formatTag;
            if (tag == 0xFFFE) {
                if (size < 40 || u16At(body + 16) < 22 || u16At(body + 18) != layout.bitsPerSample)
                    throw invalid("bloco fmt extensível incompleto");
                if (std::memcmp(body + 24, kPcmSubFormat.data(), 16) == 0)
                    tag = 1;
                else if (std::memcmp(body + 24, kFloatSubFormat.data(), 16) == 0)
                    tag = 3;
                else
                    throw invalid("formato de amostra não suportado");
            }
            if (tag == 1 && (layout.bitsPerSample == 16 || layout.bitsPerSample == 24))
                layout.encoding = WavLayout::Encoding::Integer;
            else if (tag == 3 && layout.bitsPerSample == 32)
                layout.encoding = WavLayout::Encoding::Float;
            else
                throw invalid("formato de amostra não suportado");
            if (layout.channels < 1 || layout.channels > 2)
                throw invalid("número de canais não suportado");
            if (layout.sampleRate == 0)
                throw invalid("taxa de amostragem nula");
            if (layout.blockAlign != layout.channels * layout.bitsPerSample / 8)
                throw invalid("alinhamento de quadro inconsistente");
            layout.fmtChunk = std::move(fmt);
            m_layout = std::move(layout);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            m_layout.dataOffset = position + 8;
            m_layout.dataSize = size;
            haveData = true;
        }
        position = end + (size & 1); // an odd-sized chunk is followed by a pad byte
        if (haveFmt && haveData)
            break;
    }
    if (!haveFmt)
        throw invalid("bloco fmt ausente");
    if (!haveData)
        throw invalid("bloco data ausente");
    m_layout.frames = m_layout.dataSize / m_layout.blockAlign;
}

void WavReader::checkRange(std::uint64_t first, std::uint64_t count, std::uint64_t perFrame, std::size_t outSize) const
{
    require(first <= m_layout.frames && count <= m_layout.frames - first && count <= outSize / perFrame,
            QStringLiteral("Trecho fora do WAV: ") + m_name + QLatin1Char('.'));
}

void WavReader::readRaw(std::uint64_t first, std::uint64_t count, std::span<char> out)
{
    checkRange(first, count, m_layout.blockAlign, out.size());
    if (count > 0)
        readAt(m_layout.dataOffset + first * m_layout.blockAlign, out.data(), count * m_layout.blockAlign);
}

void WavReader::readFloat(std::uint64_t first, std::uint64_t count, std::span<float> out)
{
    checkRange(first, count, m_layout.channels, out.size());
    const std::uint64_t align = m_layout.blockAlign;
    const int width = m_layout.bytesPerSample();
    // A whole number of frames of every supported layout fits in it.
    char block[4080];
    const std::uint64_t blockFrames = sizeof block / align;
    float* target = out.data();
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t n = std::min(blockFrames, count - done);
        readAt(m_layout.dataOffset + (first + done) * align, block, n * align);
        const std::uint64_t samples = n * m_layout.channels;
        const char* in = block;
        if (m_layout.encoding == WavLayout::Encoding::Float) {
            for (std::uint64_t i = 0; i < samples; ++i, in += 4)
                *target++ = std::bit_cast<float>(u32At(in));
        } else if (width == 2) {
            for (std::uint64_t i = 0; i < samples; ++i, in += 2)
                *target++ = static_cast<float>(static_cast<std::int16_t>(u16At(in))) / 32768.0f;
        } else {
            for (std::uint64_t i = 0; i < samples; ++i, in += 3) {
                // Sign-extend the 24-bit value through the top of a 32-bit word.
                const std::uint32_t raw = static_cast<std::uint32_t>(static_cast<unsigned char>(in[0])) << 8
                                          | static_cast<std::uint32_t>(static_cast<unsigned char>(in[1])) << 16
                                          | static_cast<std::uint32_t>(static_cast<unsigned char>(in[2])) << 24;
                *target++ = static_cast<float>(static_cast<std::int32_t>(raw) >> 8) / 8388608.0f;
            }
        }
        done += n;
    }
}

} // namespace tapegrove
