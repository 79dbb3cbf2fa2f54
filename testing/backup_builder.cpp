#include "testing/backup_builder.h"

#include "archive/archive_image.h"

#include <QtEndian>

namespace tapegrove::testkit {

QByteArray headerBlock(const QString& name, std::uint32_t size)
{
    QByteArray block(ArchiveImage::kBlockSize, '\0');
    const QByteArrayView sig = ArchiveImage::signature();
    block.replace(0, sig.size(), sig.toByteArray());
    QByteArray entryName = name.toLatin1().leftJustified(8, ' ', true) + "VR6";
    const qsizetype e = ArchiveImage::kEntryOffset;
    block.replace(e, 11, entryName);
    block.replace(e + 18, 11, entryName);
    qToLittleEndian<quint32>(size, block.data() + e + 46);
    return block;
}

BackupBuilder& BackupBuilder::disc(std::uint32_t backupId, std::uint16_t index, std::uint16_t total)
{
    QByteArray fields(10, '\0');
    qToBigEndian<quint32>(backupId, fields.data());
    qToBigEndian<quint16>(index, fields.data() + 6);
    qToBigEndian<quint16>(total, fields.data() + 8);
    m_discFields = fields;
    return *this;
}

BackupBuilder& BackupBuilder::record(const QString& name, const QByteArray& contents,
                                     std::optional<std::uint32_t> statedSize)
{
    pad(ArchiveImage::kBlockSize);
    m_bytes += headerBlock(name, statedSize.value_or(static_cast<std::uint32_t>(contents.size())));
    m_bytes += contents;
    return *this;
}

BackupBuilder& BackupBuilder::raw(const QByteArray& bytes)
{
    m_bytes += bytes;
    return *this;
}

BackupBuilder& BackupBuilder::pad(std::int64_t boundary)
{
    const std::int64_t rest = m_bytes.size() % boundary;
    if (rest != 0)
        m_bytes.append(boundary - rest, '\0');
    return *this;
}

QByteArray BackupBuilder::bytes() const
{
    QByteArray image = m_bytes;
    if (m_discFields && image.size() >= 42)
        image.replace(32, m_discFields->size(), *m_discFields);
    return image;
}

} // namespace tapegrove::testkit
