#include "base/atomic_file.h"
#include "exporters/ableton_exporter.h"

#include "base/errors.h"

#include <QFile>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <new>

namespace tapegrove {

namespace {

const char* const kUnreadable = "Não foi possível ler o modelo do Ableton.";
const char* const kNotUtf8 = "Modelo do Ableton ilegível.";
const char* const kWriteFailed = "Falha ao gravar o Live Set.";

constexpr qsizetype kChunk = 1 << 20;

// The contents of every gzip member of `compressed`, one after the other, as
// gzip -d gives them; nothing when the data is not complete gzip.
std::optional<QByteArray> inflateMembers(const QByteArray& compressed)
{
    if (compressed.isEmpty())
        return std::nullopt;
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::nullopt;
    QByteArray out;
    const auto* next = reinterpret_cast<const Bytef*>(compressed.constData());
    qsizetype left = compressed.size();
    bool ended = false;
    int status = Z_OK;
    while (true) {
        if (stream.avail_in == 0 && left > 0) {
            const qsizetype take = std::min<qsizetype>(left, kChunk);
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = static_cast<uInt>(take);
            next += take;
            left -= take;
        }
        const qsizetype before = out.size();
        out.resize(before + kChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(kChunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(before + kChunk - static_cast<qsizetype>(stream.avail_out));
        if (status == Z_STREAM_END) {
            ended = true;
            if (stream.avail_in == 0 && left == 0)
                break;
            // Another member follows.
            if (inflateReset(&stream) != Z_OK)
                break;
            ended = false;
            continue;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left == 0)
            break; // truncated
        if (status != Z_OK && status != Z_BUF_ERROR)
            break;
    }
    inflateEnd(&stream);
    if (!ended)
        return std::nullopt;
    return out;
}

QByteArray deflateGzip(const QByteArray& plain)
{
    z_stream stream{};
    // gzip's default level and window.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ArchiveError(QString::fromUtf8(kWriteFailed));
    QByteArray out;
    const auto* next = reinterpret_cast<const Bytef*>(plain.constData());
    qsizetype left = plain.size();
    int status = Z_OK;
    do {
        if (stream.avail_in == 0 && left > 0) {
            const qsizetype take = std::min<qsizetype>(left, kChunk);
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = static_cast<uInt>(take);
            next += take;
            left -= take;
        }
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        const qsizetype before = out.size();
        out.resize(before + kChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(kChunk);
        status = deflate(&stream, flush);
        out.resize(before + kChunk - static_cast<qsizetype>(stream.avail_out));
        if (status == Z_STREAM_ERROR)
            break;
    } while (status != Z_STREAM_END);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw ArchiveError(QString::fromUtf8(kWriteFailed));
    return out;
}

} // namespace

std::optional<QString> AbletonExporter::bundledTemplate()
{
    const QString path = QStringLiteral(":/tapegrove/modelo_vs.als");
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

QString AbletonExporter::gunzip(const QString& path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ArchiveError(QString::fromUtf8(kUnreadable));
        const QByteArray compressed = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw ArchiveError(QString::fromUtf8(kUnreadable));
        return gunzipBytes(compressed);
    } catch (const std::bad_alloc&) {
        throw ArchiveError(QString::fromUtf8(kUnreadable));
    }
}

QString AbletonExporter::gunzipBytes(const QByteArray& compressed)
{
    try {
        const std::optional<QByteArray> plain = inflateMembers(compressed);
        require(plain.has_value(), kUnreadable);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(*plain);
        require(!decoder.hasError(), kNotUtf8);
        return text;
    } catch (const std::bad_alloc&) {
        throw ArchiveError(QString::fromUtf8(kUnreadable));
    }
}

void AbletonExporter::gzip(const QString& text, const QString& destination)
{
    writeAtomically(destination, deflateGzip(text.toUtf8()));
}

} // namespace tapegrove
