#include "base/atomic_file.h"
#include "exporters/ableton_exporter.h"
#include "exporters/stop_check.h"

#include "base/errors.h"
#include "base/number_text.h"
#include "base/regular_file.h"

#include <QFile>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <vector>

namespace tapegrove {

namespace {

const char* const kUnreadable = "Não foi possível ler o modelo do Ableton.";
const char* const kNotUtf8 = "Modelo do Ableton ilegível.";
const char* const kWriteFailed = "Falha ao gravar o Live Set.";

constexpr qsizetype kChunk = 1 << 20;

enum class Inflated { Complete, Damaged, TooLarge };

// Inflates every gzip member of `compressed`, one after the other, as gzip -d
// does, appending the text to `text`, or only measuring it when `text` is
// null. Stops as soon as the text passes `limit` bytes, before that piece is
// kept, so a small bomb costs no memory. Asks `cancelled` before each piece.
Inflated inflateMembers(const QByteArray& compressed, std::int64_t limit, const std::function<bool()>& cancelled,
                        QByteArray* text, std::int64_t* size = nullptr)
{
    if (compressed.isEmpty())
        return Inflated::Damaged;
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return Inflated::Damaged;
    struct End {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};
    std::vector<char> piece(static_cast<std::size_t>(kChunk));
    const auto* next = reinterpret_cast<const Bytef*>(compressed.constData());
    qsizetype left = compressed.size();
    std::int64_t total = 0;
    Inflated result = Inflated::Damaged;
    while (true) {
        stopIfAsked(cancelled);
        if (stream.avail_in == 0 && left > 0) {
            const qsizetype take = std::min<qsizetype>(left, kChunk);
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = static_cast<uInt>(take);
            next += take;
            left -= take;
        }
        stream.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_out = static_cast<uInt>(piece.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const auto produced = static_cast<std::int64_t>(piece.size() - stream.avail_out);
        total += produced;
        if (total > limit) {
            result = Inflated::TooLarge;
            break;
        }
        if (text)
            text->append(piece.data(), static_cast<qsizetype>(produced));
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0 && left == 0) {
                result = Inflated::Complete;
                break;
            }
            // Another member follows.
            if (inflateReset(&stream) != Z_OK)
                break;
            continue;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left == 0)
            break; // truncated
        if (status != Z_OK && status != Z_BUF_ERROR)
            break;
    }
    if (size)
        *size = total;
    return result;
}

// "N MiB", or "N bytes" for a bound that is no whole number of MiB.
QString sizeText(std::int64_t bytes)
{
    constexpr std::int64_t kMiB = 1 << 20;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return integerText(bytes / kMiB) + QStringLiteral(" MiB");
    return integerText(bytes) + QStringLiteral(" bytes");
}

[[noreturn]] void throwTooLarge(std::int64_t textLimit)
{
    throw ArchiveError(QStringLiteral("Modelo do Ableton grande demais: o texto passa de ") + sizeText(textLimit)
                       + QLatin1Char('.'));
}

// The text as a gzip member, encoded to UTF-8 and compressed a piece at a
// time, so the whole text is never held once more as UTF-8.
QByteArray deflateGzip(const QString& text, const std::function<bool()>& cancelled)
{
    z_stream stream{};
    // gzip's default level and window.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ArchiveError(QString::fromUtf8(kWriteFailed));
    struct End {
        z_stream* stream;
        ~End() { deflateEnd(stream); }
    } end{&stream};

    // Stateful: a surrogate pair split between two pieces is encoded whole.
    QStringEncoder encoder(QStringEncoder::Utf8);
    constexpr qsizetype kPieceChars = kChunk / 4;
    std::vector<char> utf8(static_cast<std::size_t>(encoder.requiredSpace(kPieceChars)));
    QByteArray out;
    qsizetype at = 0;
    int status = Z_OK;
    do {
        stopIfAsked(cancelled);
        const qsizetype take = std::min<qsizetype>(kPieceChars, text.size() - at);
        const char* const filled = encoder.appendToBuffer(utf8.data(), QStringView(text).mid(at, take));
        at += take;
        const int flush = at == text.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(utf8.data());
        stream.avail_in = static_cast<uInt>(filled - utf8.data());
        // Until the piece is taken in (and, at the end, the member is closed).
        do {
            const qsizetype before = out.size();
            out.resize(before + kChunk);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            stream.avail_out = static_cast<uInt>(kChunk);
            status = deflate(&stream, flush);
            out.resize(before + kChunk - static_cast<qsizetype>(stream.avail_out));
            if (status == Z_STREAM_ERROR)
                throw ArchiveError(QString::fromUtf8(kWriteFailed));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    } while (status != Z_STREAM_END);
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

QByteArray AbletonExporter::readLiveSetFile(const QString& path, std::int64_t textLimit)
{
    try {
        // The built-in template lives in the program's resources.
        if (path.startsWith(QLatin1Char(':'))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw ArchiveError(QString::fromUtf8(kUnreadable));
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw ArchiveError(QString::fromUtf8(kUnreadable));
            return bytes;
        }
        std::optional<RegularFile> file;
        try {
            // Opened without blocking: a FIFO chosen as the template is refused, not waited on.
            file.emplace(path);
        } catch (const ArchiveError&) {
            throw ArchiveError(QString::fromUtf8(kUnreadable));
        }
        // Deflate never makes text more than a little larger; a bigger file
        // cannot hold a text within the bound.
        const std::int64_t compressedLimit = textLimit + textLimit / 64 + (64 << 10);
        if (file->size() > compressedLimit)
            throwTooLarge(textLimit);
        try {
            return file->readAll(compressedLimit);
        } catch (const ArchiveError&) {
            throw ArchiveError(QString::fromUtf8(kUnreadable));
        }
    } catch (const std::bad_alloc&) {
        throw ArchiveError(QString::fromUtf8(kUnreadable));
    }
}

QString AbletonExporter::gunzip(const QString& path, std::int64_t textLimit, const std::function<bool()>& cancelled)
{
    return gunzipBytes(readLiveSetFile(path, textLimit), textLimit, cancelled);
}

QString AbletonExporter::gunzipBytes(const QByteArray& compressed, std::int64_t textLimit,
                                     const std::function<bool()>& cancelled)
{
    try {
        // Measured first, then filled into a buffer of its size: a bomb is
        // refused at inflating speed, without growing a buffer up to the bound.
        std::int64_t size = 0;
        const Inflated measured = inflateMembers(compressed, textLimit, cancelled, nullptr, &size);
        if (measured == Inflated::TooLarge)
            throwTooLarge(textLimit);
        require(measured == Inflated::Complete, kUnreadable);
        QByteArray plain;
        plain.reserve(static_cast<qsizetype>(size));
        require(inflateMembers(compressed, textLimit, cancelled, &plain) == Inflated::Complete, kUnreadable);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(plain);
        require(!decoder.hasError(), kNotUtf8);
        return text;
    } catch (const std::bad_alloc&) {
        throw ArchiveError(QString::fromUtf8(kUnreadable));
    }
}

void AbletonExporter::gzip(const QString& text, const QString& destination, const std::function<bool()>& cancelled)
{
    writeAtomically(destination, deflateGzip(text, cancelled));
}

} // namespace tapegrove
