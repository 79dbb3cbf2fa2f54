#include "testing/gzip_bomb.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace tapegrove::testkit {

QByteArray gzipBomb(const QByteArray& head, std::int64_t size)
{
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    const QByteArray blanks(1 << 20, ' ');
    QByteArray out;
    char piece[1 << 16];
    std::int64_t left = size - head.size();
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
    feed(head, head.size(), left > 0 ? Z_NO_FLUSH : Z_FINISH);
    while (left > 0) {
        const std::int64_t take = std::min<std::int64_t>(left, blanks.size());
        left -= take;
        feed(blanks, take, left > 0 ? Z_NO_FLUSH : Z_FINISH);
    }
    deflateEnd(&stream);
    return out;
}

} // namespace tapegrove::testkit
