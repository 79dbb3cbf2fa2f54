#include "testing/gzip_bomb.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace tapegrove::testkit {

QByteArray gzipBomb(const QByteArray& head, std::int64_t size, const QByteArray& tail)
{
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    const QByteArray blanks(1 << 20, ' ');
    QByteArray out;
    char piece[1 << 16];
    std::int64_t left = size - head.size() - tail.size();
    const auto feed = [&](const QByteArray& bytes, std::int64_t count, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        stream.avail_in = static_cast<uInt>(count);
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(piece);
            stream.avail_out = sizeof piece;
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR)
                throw std::runtime_error("deflate failed");
            out.append(piece, static_cast<qsizetype>(sizeof piece - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    };
    feed(head, head.size(), left > 0 || !tail.isEmpty() ? Z_NO_FLUSH : Z_FINISH);
    while (left > 0) {
        const std::int64_t take = std::min<std::int64_t>(left, blanks.size());
        left -= take;
        feed(blanks, take, left > 0 || !tail.isEmpty() ? Z_NO_FLUSH : Z_FINISH);
    }
    if (!tail.isEmpty())
        feed(tail, tail.size(), Z_FINISH);
    deflateEnd(&stream);
    return out;
}

QByteArray paddedLiveSet(Padded where, std::int64_t pieceSize)
{
    const QByteArray before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ableton>\n\t<LiveSet>\n"
                              "\t\t<NextPointeeId Value=\"5000\" />\n\t\t<Tracks>\n";
    const QByteArray trackHead = "\t\t\t<AudioTrack Id=\"7\">\n\t\t\t\t<Inner Id=\"4000\" />\n";
    const QByteArray clipHead = "\t\t\t\t<AudioClip Id=\"3\" Time=\"8\">\n\t\t\t\t\t<Inner Id=\"4001\" />\n";
    const QByteArray clipTail = "</AudioClip>\n";
    const QByteArray trackTail = "\t\t\t</AudioTrack>\n";
    const QByteArray after = "\t\t</Tracks>\n\t</LiveSet>\n</Ableton>\n";
    // The clip piece leaves out the four tabs before its start tag and the line feed after its end tag.
    const std::int64_t clipFixed = clipHead.size() - 4 + clipTail.size() - 1;
    const std::int64_t trackFixed = trackHead.size() + clipHead.size() + clipTail.size() + trackTail.size();
    if (where == Padded::Clip) {
        const QByteArray head = before + trackHead + clipHead;
        const QByteArray tail = clipTail + trackTail + after;
        return gzipBomb(head, head.size() + (pieceSize - clipFixed) + tail.size(), tail);
    }
    const QByteArray head = before + trackHead;
    const QByteArray tail = clipHead + clipTail + trackTail + after;
    return gzipBomb(head, head.size() + (pieceSize - trackFixed) + tail.size(), tail);
}

} // namespace tapegrove::testkit
