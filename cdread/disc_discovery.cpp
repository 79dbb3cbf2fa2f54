#include "cdread/disc_discovery.h"

#include "cdread/disc_drives.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace tapegrove::DiscDiscovery {

namespace {

// lsblk writes numbers, older versions numbers as text; anything else is no size.
std::int64_t sizeOf(const QJsonValue& value)
{
    if (value.isDouble())
        return static_cast<std::int64_t>(value.toDouble(0) > 0 ? value.toDouble(0) : 0);
    if (value.isString()) {
        bool ok = false;
        const qlonglong size = value.toString().toLongLong(&ok);
        return ok && size > 0 ? size : 0;
    }
    return 0;
}

} // namespace

QString mediaKind(const QByteArray& udevProperties)
{
    // Most specific first: a CD-R also answers ID_CDROM_MEDIA_CD.
    static const std::array<std::pair<const char*, const char*>, 10> kinds{{
        {"ID_CDROM_MEDIA_CD_R", "CD-R"},
        {"ID_CDROM_MEDIA_CD_RW", "CD-RW"},
        {"ID_CDROM_MEDIA_CD", "CD-ROM"},
        {"ID_CDROM_MEDIA_DVD_R", "DVD-R"},
        {"ID_CDROM_MEDIA_DVD_RW", "DVD-RW"},
        {"ID_CDROM_MEDIA_DVD_PLUS_R", "DVD+R"},
        {"ID_CDROM_MEDIA_DVD_PLUS_RW", "DVD+RW"},
        {"ID_CDROM_MEDIA_DVD", "DVD"},
        {"ID_CDROM_MEDIA_BD_R", "BD-R"},
        {"ID_CDROM_MEDIA_BD", "BD"},
    }};
    QList<QByteArray> set;
    for (const QByteArray& line : udevProperties.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.endsWith("=1"))
            set.append(trimmed.first(trimmed.size() - 2));
    }
    for (const auto& [key, name] : kinds)
        if (set.contains(QByteArray(key)))
            return QString::fromLatin1(name);
    return QStringLiteral("CD");
}

std::vector<OpticalDisc> parse(const QByteArray& lsblkJson,
                               const std::function<std::optional<QByteArray>(const QString&)>& udev)
{
    std::vector<OpticalDisc> discs;
    const QJsonDocument document = QJsonDocument::fromJson(lsblkJson);
    const QJsonArray devices = document.object().value(QLatin1String("blockdevices")).toArray();
    for (const QJsonValue& entry : devices) {
        const QJsonObject device = entry.toObject();
        const QString name = device.value(QLatin1String("name")).toString();
        const std::int64_t bytes = sizeOf(device.value(QLatin1String("size")));
        // A drive without a disc reports size 0. The name must be a plain kernel name: it
        // becomes a path under /dev.
        if (device.value(QLatin1String("type")).toString() != QLatin1String("rom") || bytes <= 0 || name.isEmpty()
            || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
            continue;
        OpticalDisc disc;
        disc.id = name;
        const QString label = device.value(QLatin1String("label")).toString().trimmed();
        disc.name = label.isEmpty() ? name : label;
        disc.bytes = bytes;
        const std::optional<QByteArray> properties = udev ? udev(disc.rawDevice()) : std::nullopt;
        disc.media = properties ? mediaKind(*properties) : QStringLiteral("CD");
        discs.push_back(std::move(disc));
    }
    return discs;
}

std::optional<OpticalDisc> testDisc(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return std::nullopt;
    return OpticalDisc{QStringLiteral("teste"), QStringLiteral("Teste: ") + file.fileName(), file.size(),
                       QStringLiteral("arquivo")};
}

std::vector<OpticalDisc> scan(DiscDrives* drives, const std::optional<QString>& testFile)
{
    std::vector<OpticalDisc> discs;
    if (drives) {
        if (const std::optional<QByteArray> listed = drives->listBlockDevices())
            discs = parse(*listed, [drives](const QString& device) { return drives->udevProperties(device); });
    }
    if (testFile)
        if (std::optional<OpticalDisc> test = testDisc(*testFile))
            discs.push_back(std::move(*test));
    return discs;
}

} // namespace tapegrove::DiscDiscovery
