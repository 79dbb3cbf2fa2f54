#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tapegrove::testkit {

// What independent readers make of a WAV file: Python's `wave` module for the
// format and the sample frames, a plain RIFF walk (in Python) for the chunks,
// and `soxi` for its own view of the format. Tests compare this with what they
// meant to write.
struct WavReport {
    bool ok = false; // every reader ran and accepted the file
    QString error;   // why not (Python's `wave` reads integer PCM only: soxi's fields still come)
    int channels = 0;
    int sampleRate = 0;
    int sampleWidth = 0; // bytes
    std::int64_t frames = 0;
    QByteArray frameBytes;            // the sample frames as `wave` reads them
    QStringList chunkOrder;           // chunk ids in file order
    QMap<QString, QByteArray> chunks; // each chunk's body
    // soxi's answers
    int soxiChannels = 0;
    int soxiRate = 0;
    int soxiBits = 0;
    std::int64_t soxiSamples = 0;
    QString soxiEncoding;
};

WavReport inspectWav(const QString& path);

// Little-endian fields of a chunk body, for field-by-field checks.
std::uint64_t littleEndian(const QByteArray& bytes, qsizetype offset, int width);

} // namespace tapegrove::testkit
