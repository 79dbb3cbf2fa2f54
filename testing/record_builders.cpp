#include "testing/record_builders.h"

#include "archive/archive_image.h"

#include <QtEndian>

namespace tapegrove::testkit {

namespace {

void putByte(QByteArray& bytes, qsizetype at, std::uint8_t value)
{
    bytes[at] = static_cast<char>(value);
}

} // namespace

QByteArray SongRecord::bytes() const
{
    QByteArray payload(32, '\0');
    payload.replace(6, 12, name.toLatin1().leftJustified(12, ' ', true));
    putByte(payload, 18, rateCode);
    putByte(payload, 19, mode);
    return payload;
}

QByteArray EventListRecord::bytes() const
{
    std::array<std::vector<StoredEvent>, 256> lists;
    for (const StoredEvent& event : events)
        lists.at(static_cast<std::size_t>((event.track - 1) * 16 + (event.vtrack - 1))).push_back(event);

    QByteArray payload = "TAKE EVENT LIST ";
    payload.append(2, '\0');
    qToBigEndian<quint16>(tableEntries, payload.data() + 16);
    payload.append(64 * qsizetype{tableEntries}, '\0');
    for (const std::vector<StoredEvent>& list : lists) {
        const qsizetype at = payload.size();
        payload.append(18 + 64 * static_cast<qsizetype>(list.size()), '\0');
        char* p = payload.data() + at;
        qToBigEndian<quint16>(static_cast<quint16>(list.size()), p + 16);
        p += 18;
        for (const StoredEvent& event : list) {
            qToBigEndian<quint32>(event.start, p);
            qToBigEndian<quint32>(event.end, p + 4);
            qToBigEndian<quint32>(event.offset, p + 8);
            qToBigEndian<quint16>(event.take, p + 20);
            p += 64;
        }
    }
    return payload;
}

QByteArray SystemRecord::bytes() const
{
    QByteArray payload(862, '\0');
    payload.replace(0, std::min<qsizetype>(prefix.size(), 44), prefix.left(44));
    char* p = payload.data() + 44;
    for (std::size_t i = 0; i < entries.size() && i < 50; ++i, p += 16) {
        const TempoEntry& e = entries[i];
        qToBigEndian<quint32>(e.rawPosition, p);
        qToBigEndian<quint32>(e.rawFraction, p + 4);
        qToBigEndian<quint16>(e.bpmTenths, p + 8);
        qToBigEndian<quint16>(e.rawMeasure, p + 10);
        qToBigEndian<quint16>(e.beatCode, p + 12);
        qToBigEndian<quint16>(e.reserved, p + 14);
    }
    putByte(payload, 844, count.value_or(static_cast<std::uint8_t>(entries.size())));
    return payload;
}

QByteArray MixerRecord::bytes() const
{
    QByteArray payload(20424, '\0');
    for (int t = 0; t < 16; ++t) {
        putByte(payload, 16 + t, current[t]);
        putByte(payload, 2032 + t, links[t]);
    }
    putByte(payload, 2236, lastScene);
    for (int i = 0; i < 8; ++i) {
        putByte(payload, 2240 + i, stored[i]);
        for (int t = 0; t < 16; ++t)
            putByte(payload, 2248 + 2236 * i + 16 + t, scenes[i][t]);
    }
    return payload;
}

QByteArray commentPayload(const QString& text)
{
    return text.toLatin1();
}

QByteArray takePayload(int blocks, char fill)
{
    return QByteArray(blocks * ArchiveImage::kBlockSize, fill);
}

QString takeName(int number)
{
    return QStringLiteral("TAKE") + QString::number(number, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

ArchiveVolume volumeOf(const QByteArray& image, const QString& url)
{
    return ArchiveVolume{url, image, {}, false, {url}};
}

} // namespace tapegrove::testkit
