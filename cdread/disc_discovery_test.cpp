#include "cdread/disc_discovery.h"

#include "cdread/disc_drives.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace tapegrove {
namespace {

const QByteArray kCDR = "ID_CDROM=1\nID_CDROM_MEDIA=1\nID_CDROM_MEDIA_CD=1\nID_CDROM_MEDIA_CD_R=1\n";

std::optional<QByteArray> udevFor(const QString& device)
{
    static const std::map<QString, QByteArray> answers{
        {QStringLiteral("/dev/sr0"), kCDR},
        {QStringLiteral("/dev/sr1"), "ID_CDROM=1\nID_CDROM_MEDIA_DVD=1\n"},
    };
    const auto found = answers.find(device);
    return found == answers.end() ? std::nullopt : std::optional<QByteArray>(found->second);
}

TEST(DiscDiscoveryTest, ListsDrivesHoldingADisc)
{
    struct Case {
        const char* what;
        QByteArray json;
        std::vector<OpticalDisc> expected;
    };
    const OpticalDisc backup{"sr0", "BACKUP 3", 681984000, "CD-R"};
    const std::vector<Case> cases{
        {"a labelled CD-R",
         R"({"blockdevices":[{"name":"sr0","path":"/dev/sr0","type":"rom","size":681984000,
           "label":"BACKUP 3","model":"DVD-RW"}]})",
         {backup}},
        {"no label: listed under its kernel name; sizes as text",
         R"({"blockdevices":[{"name":"sr1","type":"rom","size":"4700000000","label":null}]})",
         {{"sr1", "sr1", 4700000000, "DVD"}}},
        {"no udev answer counts as a CD",
         R"({"blockdevices":[{"name":"sr7","type":"rom","size":2048}]})",
         {{"sr7", "sr7", 2048, "CD"}}},
        {"disks, partitions and empty drives are skipped",
         R"({"blockdevices":[
           {"name":"sda","type":"disk","size":500107862016,"label":"CD"},
           {"name":"sr1","type":"rom","size":0},
           {"name":"sr0","type":"rom","size":681984000,"label":"BACKUP 3"}]})",
         {backup}},
        {"names that are no plain kernel name are skipped",
         R"({"blockdevices":[
           {"name":"../sda","type":"rom","size":10},{"name":"","type":"rom","size":10},
           {"name":"..","type":"rom","size":10}]})",
         {}},
        {"no drives at all", R"({"blockdevices":[]})", {}},
        {"not JSON", "lsblk: failed", {}},
        {"the wrong shape", R"({"blockdevices":{"name":"sr0"}})", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiscDiscovery::parse(c.json, udevFor), c.expected) << c.what;
}

TEST(DiscDiscoveryTest, MediaKindIsTheMostSpecificProperty)
{
    const std::vector<std::pair<QByteArray, QString>> cases{
        {kCDR, "CD-R"},
        {"ID_CDROM_MEDIA_CD=1\nID_CDROM_MEDIA_CD_RW=1\n", "CD-RW"},
        {"ID_CDROM_MEDIA_CD=1\n", "CD-ROM"},
        {"ID_CDROM_MEDIA_CD_R=0\nID_CDROM_MEDIA_CD=1\n", "CD-ROM"},
        {"ID_CDROM_MEDIA_DVD_PLUS_RW=1\nID_CDROM_MEDIA_DVD=1", "DVD+RW"},
        {"ID_CDROM_MEDIA_BD=1\n", "BD"},
        {"ID_CDROM=1\nID_CDROM_CD_R=1\n", "CD"}, // what the drive can do says nothing of the disc
        {"", "CD"},
    };
    for (const auto& [properties, kind] : cases)
        EXPECT_EQ(DiscDiscovery::mediaKind(properties), kind) << properties.constData();
}

class CannedDrives : public DiscDrives {
public:
    std::optional<QByteArray> listed;
    std::optional<QByteArray> listBlockDevices() override { return listed; }
    std::optional<QByteArray> udevProperties(const QString& device) override { return udevFor(device); }
    bool ejectByRequest(const QString&) override { return false; }
    int ejectProgram(const QString&) override { return 1; }
};

TEST(DiscDiscoveryTest, TheTestFileComesLast)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("disco.iso");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(650000000)); // sparse
    file.close();

    CannedDrives drives;
    drives.listed = R"({"blockdevices":[{"name":"sr0","type":"rom","size":681984000,"label":"BACKUP 3"}]})";
    const std::vector<OpticalDisc> discs = DiscDiscovery::scan(&drives, path);
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_EQ(discs[0].id, "sr0");
    EXPECT_EQ(discs[1], (OpticalDisc{"teste", "Teste: disco.iso", 650000000, "arquivo"}));

    EXPECT_EQ(DiscDiscovery::scan(nullptr, dir.filePath("missing.iso")), std::vector<OpticalDisc>{});
    drives.listed = std::nullopt; // lsblk could not run
    EXPECT_EQ(DiscDiscovery::scan(&drives, std::nullopt), std::vector<OpticalDisc>{});
}

} // namespace
} // namespace tapegrove
