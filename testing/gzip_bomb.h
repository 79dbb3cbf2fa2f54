#pragma once

#include <QByteArray>

#include <cstdint>

namespace tapegrove::testkit {

// A gzip member whose text is `head`, then blanks, then `tail`, `size` bytes in
// all: a small file that inflates to as much text as asked. Made by zlib a
// block at a time, so the text is never held; `size` may be gigabytes.
QByteArray gzipBomb(const QByteArray& head, std::int64_t size, const QByteArray& tail = {});

// Which piece of a Live Set template the blanks of paddedLiveSet() go into.
enum class Padded { Track, Clip };

// A Live Set file (gzip) of a small, well-formed template: the identifier
// counter and one three-tab audio track holding one arrangement clip. The
// blanks go into the clip, or into the track before its clip, so that the
// padded piece (from "<AudioTrack" through "</AudioTrack>" and its line
// feed, with the three tabs before it included, or from "<AudioClip" through
// "</AudioClip>") is `pieceSize` bytes.
QByteArray paddedLiveSet(Padded where, std::int64_t pieceSize);

} // namespace tapegrove::testkit
