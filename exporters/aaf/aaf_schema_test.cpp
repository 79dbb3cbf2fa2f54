#include "exporters/aaf/aaf_schema.h"

#include "exporters/aaf/aaf_exporter.h"
#include "exporters/aaf/aaf_graph.h"
#include "exporters/aaf/schema_reader_test_support.h"
#include "exporters/aaf/test_support.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <vector>

namespace tapegrove {
namespace {

using testkit::aafTexts;
using testkit::AafTree;
using testkit::le;
using testkit::parseProperties;
using testkit::readSchema;
using testkit::Schema;
using testkit::SchemaDefinition;
using testkit::setKeys;
using testkit::treeOf;
using testkit::weakKey;

QByteArray record(int level, int kind, const QByteArray& name, const QByteArray& payload)
{
    QByteArray out;
    out.append(static_cast<char>(level));
    out.append(static_cast<char>(kind));
    out.append(static_cast<char>(name.size()));
    appendU32(out, static_cast<std::uint32_t>(payload.size()));
    return out + name + payload;
}

const AAFCompoundFile::Entry* find(const AAFCompoundFile& file, int parent, const QString& name)
{
    for (int index : file.entries()[static_cast<std::size_t>(parent)].children)
        if (file.entries()[static_cast<std::size_t>(index)].name == name)
            return &file.entries()[static_cast<std::size_t>(index)];
    return nullptr;
}

int indexOf(const AAFCompoundFile& file, const AAFCompoundFile::Entry* entry)
{
    return static_cast<int>(entry - file.entries().data());
}

// The AAF text form of a SMPTE label written "060e2b34.0401010v.0d010301.02xxyyzz".
QByteArray labelKey(const char* label)
{
    const QString hex = QString::fromLatin1(label).remove(QLatin1Char('.'));
    const QString text = hex.mid(16, 8) + QLatin1Char('-') + hex.mid(24, 4) + QLatin1Char('-') + hex.mid(28, 4)
                         + QLatin1Char('-') + hex.mid(0, 4) + QLatin1Char('-') + hex.mid(4, 12);
    return aafAUID(text);
}

struct Installed {
    AAFCompoundFile file;
    int header = 0;
    Installed()
    {
        AAFGraph graph(file, 48000, AAFIdentity::current());
        header = graph.header();
        AAFSchema::install(file, header);
    }
    Schema schema() const { return readSchema(treeOf(file)); }
};

// A telling property row: the owner class defines the local identifier with
// this name, type and optionality, and with this identifier when one is given.
struct PropertyRow {
    const char* owner;
    std::uint16_t pid;
    const char* name;
    const char16_t* id; // null: not checked
    const char* type;
    bool optional;
};

void expectProperties(const Schema& schema, std::span<const PropertyRow> rows)
{
    for (const PropertyRow& row : rows) {
        const testkit::SchemaClass* owner = schema.byName(QString::fromLatin1(row.owner));
        EXPECT_TRUE(owner != nullptr && owner->properties.count(row.pid)) << row.owner << " " << row.name;
        if (owner == nullptr || !owner->properties.count(row.pid))
            continue;
        const testkit::SchemaProperty& property = owner->properties.at(row.pid);
        EXPECT_EQ(property.name, QString::fromLatin1(row.name)) << row.owner;
        if (row.id != nullptr) {
            EXPECT_EQ(property.id, aafAUID(row.id)) << row.name;
        }
        EXPECT_EQ(schema.typeName(property.type), QString::fromLatin1(row.type)) << row.name;
        EXPECT_EQ(property.optional, row.optional) << row.name;
    }
}

TEST(AafSchema, InstallsUnderRootAndHeader)
{
    Installed schema;
    const auto& file = schema.file;
    const auto* meta = find(file, 0, QStringLiteral("MetaDictionary-1"));
    const auto* dictionary = find(file, schema.header, QStringLiteral("Dictionary-3b04"));
    ASSERT_NE(meta, nullptr);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(find(file, 0, QStringLiteral("Dictionary-3b04")), nullptr);
    EXPECT_EQ(meta->classID, aafAUID(u"0d010101-0225-0000-060e-2b3402060101"));
    EXPECT_EQ(dictionary->classID, aafAUID(u"0d010101-0101-2200-060e-2b3402060101"));
    // The last record of all is the table that weak-reference tags index.
    const auto& last = file.entries().back();
    EXPECT_EQ(last.name, QStringLiteral("referenced properties"));
    EXPECT_EQ(last.payload, QByteArray::fromHex("4c0400 0e000000 010003000000 010004000000 "
                                                "0200043b05260000 0200043b08260000"));
    EXPECT_EQ(last.payload.size(), 35);
    EXPECT_EQ(file.entries()[0].children.back(), static_cast<int>(file.entries().size()) - 1);
    // Every record became one entry.
    int records = 0;
    const QByteArray data = AAFSchema::records();
    for (qsizetype p = 0; p < data.size(); ++records)
        p += 7 + static_cast<std::uint8_t>(data[p + 2]) + static_cast<qsizetype>(le(data, p + 3, 4));
    EXPECT_EQ(static_cast<int>(file.entries().size()), 3 + records);
}

// The definitions are consistent: every parent class, property type, element
// type and member type names a definition of the schema, set indexes list
// their elements, and the PCMDescriptor row is as the object model gives it.
TEST(AafSchema, DefinitionsResolve)
{
    Installed schema;
    const auto& file = schema.file;
    const int meta = indexOf(file, find(file, 0, QStringLiteral("MetaDictionary-1")));
    const QList<QByteArray> classKeys = setKeys(find(file, meta, QStringLiteral("ClassDefinitions-3 index"))->payload);
    const QList<QByteArray> typeKeys = setKeys(find(file, meta, QStringLiteral("TypeDefinitions-4 index"))->payload);
    const QSet<QByteArray> classes(classKeys.begin(), classKeys.end());
    const QSet<QByteArray> types(typeKeys.begin(), typeKeys.end());
    EXPECT_EQ(classes.size(), classKeys.size());
    EXPECT_EQ(types.size(), typeKeys.size());

    int classCount = 0;
    bool sawPCM = false;
    for (int child : file.entries()[meta].children) {
        const auto& entry = file.entries()[child];
        if (!entry.name.startsWith(QLatin1String("ClassDefinitions-3{")))
            continue;
        const auto properties = parseProperties(find(file, child, QStringLiteral("properties"))->payload);
        ASSERT_TRUE(properties.ok);
        EXPECT_EQ(classKeys.value(classCount++), properties.value(0x0005)) << entry.name.toStdString();
        const QByteArray parent = properties.value(0x0008);
        EXPECT_EQ(parent.left(5), QByteArray::fromHex("0000050010"));
        EXPECT_TRUE(classes.contains(parent.mid(5))) << testkit::aafText(properties.value(0x0006)).toStdString();
        QList<std::uint16_t> pids;
        for (int p : entry.children) {
            if (!file.entries()[p].name.startsWith(QLatin1String("Properties-9{")))
                continue;
            const auto property = parseProperties(find(file, p, QStringLiteral("properties"))->payload);
            EXPECT_TRUE(types.contains(property.value(0x000B)))
                << testkit::aafText(property.value(0x0006)).toStdString();
            pids << static_cast<std::uint16_t>(le(property.value(0x000D), 0, 2));
        }
        EXPECT_EQ(static_cast<int>(le(find(file, child, QStringLiteral("Properties-9 index"))->payload, 0, 4)),
                  pids.size());
        if (properties.value(0x0005) == aafAUID(u"0d010101-0101-4800-060e-2b3402060101")) {
            sawPCM = true;
            EXPECT_EQ(testkit::aafText(properties.value(0x0006)), QStringLiteral("PCMDescriptor"));
            EXPECT_EQ(properties.value(0x000A), QByteArray(1, '\1'));
            EXPECT_EQ(parent.mid(5), aafAUID(u"0d010101-0101-4200-060e-2b3402060101")); // SoundDescriptor
            EXPECT_EQ(pids.size(), 13);
            for (std::uint16_t pid : {0x3D09, 0x3D0A, 0x3D0B, 0x3D29, 0x3D2A, 0x3D2B, 0x3D2C, 0x3D2D, 0x3D2E, 0x3D2F,
                                      0x3D30, 0x3D31, 0x3D32})
                EXPECT_TRUE(pids.contains(pid)) << pid;
        }
    }
    EXPECT_TRUE(sawPCM);
    EXPECT_EQ(classCount, classKeys.size());

    // Type definitions refer to types (tag 1) and classes (tag 0) of the schema,
    // and the index lists every one of them (the schema reader goes by it).
    int typeCount = 0;
    for (int child : file.entries()[meta].children) {
        if (!file.entries()[child].name.startsWith(QLatin1String("TypeDefinitions-4{")))
            continue;
        ++typeCount;
        const auto properties = parseProperties(find(file, child, QStringLiteral("properties"))->payload);
        ASSERT_TRUE(properties.ok);
        for (const auto& property : properties.list) {
            if (property.form != 0x02)
                continue;
            const auto tag = le(property.value, 0, 2);
            EXPECT_TRUE(tag == 0 ? classes.contains(property.value.mid(5)) : types.contains(property.value.mid(5)))
                << testkit::aafText(properties.value(0x0006)).toStdString();
        }
        if (const auto* members = find(file, child, QStringLiteral("MemberTypes-1c index"))) {
            const auto n = static_cast<qsizetype>(le(members->payload, 0, 4));
            EXPECT_EQ(members->payload.size(), 9 + 16 * n);
            for (qsizetype i = 0; i < n; ++i)
                EXPECT_TRUE(types.contains(members->payload.mid(9 + 16 * i, 16)));
        }
    }
    EXPECT_EQ(typeCount, typeKeys.size());
}

// Telling rows of the descriptor classes: identifier, concreteness, the whole
// parent chain, and for some the exact set of local identifiers.
TEST(AafSchema, DescriptorClasses)
{
    Installed schema;
    const Schema tables = schema.schema();
    const struct {
        const char* name;
        const char16_t* id;
        bool concrete;
        const char* ancestors;
        std::vector<std::uint16_t> pids; // empty: not checked
    } rows[] = {
        {"EssenceDescriptor", u"0d010101-0101-2400-060e-2b3402060101", false, "InterchangeObject", {0x2F01, 0xFFFF}},
        {"FileDescriptor",
         u"0d010101-0101-2500-060e-2b3402060101",
         false,
         "EssenceDescriptor InterchangeObject",
         {0x3001, 0x3002, 0x3004, 0x3005, 0x3006}},
        {"SoundDescriptor",
         u"0d010101-0101-4200-060e-2b3402060101",
         true,
         "FileDescriptor EssenceDescriptor InterchangeObject",
         {0x3D01, 0x3D02, 0x3D03, 0x3D04, 0x3D05, 0x3D06, 0x3D07, 0x3D0C}},
        {"PCMDescriptor",
         u"0d010101-0101-4800-060e-2b3402060101",
         true,
         "SoundDescriptor FileDescriptor EssenceDescriptor InterchangeObject",
         {0x3D09, 0x3D0A, 0x3D0B, 0x3D29, 0x3D2A, 0x3D2B, 0x3D2C, 0x3D2D, 0x3D2E, 0x3D2F, 0x3D30, 0x3D31, 0x3D32}},
        {"AES3PCMDescriptor",
         u"0d010101-0101-4700-060e-2b3402060101",
         true,
         "PCMDescriptor SoundDescriptor FileDescriptor EssenceDescriptor InterchangeObject",
         {0x3D08, 0x3D0D, 0x3D0F, 0x3D10, 0x3D11, 0x3D12, 0x3D13}},
        {"WAVEDescriptor",
         u"0d010101-0101-2c00-060e-2b3402060101",
         true,
         "FileDescriptor EssenceDescriptor InterchangeObject",
         {0x3801}},
        {"DigitalImageDescriptor",
         u"0d010101-0101-2700-060e-2b3402060101",
         false,
         "FileDescriptor EssenceDescriptor InterchangeObject",
         {}},
        {"CDCIDescriptor",
         u"0d010101-0101-2800-060e-2b3402060101",
         true,
         "DigitalImageDescriptor FileDescriptor EssenceDescriptor InterchangeObject",
         {}},
        {"MPEGVideoDescriptor",
         u"0d010101-0101-5100-060e-2b3402060101",
         true,
         "CDCIDescriptor DigitalImageDescriptor FileDescriptor EssenceDescriptor InterchangeObject",
         {}},
        {"MultipleDescriptor",
         u"0d010101-0101-4400-060e-2b3402060101",
         true,
         "FileDescriptor EssenceDescriptor InterchangeObject",
         {0x3F01}},
        {"ANCDataDescriptor",
         u"0d010101-0101-5c00-060e-2b3402060101",
         true,
         "DataEssenceDescriptor FileDescriptor EssenceDescriptor InterchangeObject",
         {}},
        {"TapeDescriptor", u"0d010101-0101-2e00-060e-2b3402060101", true, "EssenceDescriptor InterchangeObject", {}},
        {"BWFImportDescriptor",
         u"0d010101-0101-5000-060e-2b3402060101",
         true,
         "ImportDescriptor PhysicalDescriptor EssenceDescriptor InterchangeObject",
         {}},
        {"PhysicalDescriptor",
         u"0d010101-0101-4900-060e-2b3402060101",
         false,
         "EssenceDescriptor InterchangeObject",
         {}},
        {"SubDescriptor", u"0d010101-0101-5900-060e-2b3402060101", false, "InterchangeObject", {}},
        {"MCALabelSubDescriptor",
         u"0d010101-0101-6a00-060e-2b3402060101",
         false,
         "SubDescriptor InterchangeObject",
         {}},
        {"AudioChannelLabelSubDescriptor",
         u"0d010101-0101-6b00-060e-2b3402060101",
         true,
         "MCALabelSubDescriptor SubDescriptor InterchangeObject",
         {}},
        {"GroupOfSoundfieldGroupsLabelSubDescriptor",
         u"0d010101-0101-6d00-060e-2b3402060101",
         true,
         "MCALabelSubDescriptor SubDescriptor InterchangeObject",
         {}},
        {"JPEG2000SubDescriptor", u"0d010101-0101-5a00-060e-2b3402060101", true, "SubDescriptor InterchangeObject", {}},
    };
    for (const auto& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        ASSERT_NE(tables.byName(name), nullptr) << row.name;
        const auto& found = *tables.byName(name);
        EXPECT_EQ(found.id, aafAUID(row.id)) << row.name;
        EXPECT_EQ(found.concrete, row.concrete) << row.name;
        EXPECT_EQ(tables.ancestors(name).join(u' '), QString::fromLatin1(row.ancestors)) << row.name;
        if (!row.pids.empty()) {
            std::vector<std::uint16_t> pids;
            for (const auto& [pid, property] : found.properties)
                pids.push_back(pid);
            EXPECT_EQ(pids, row.pids) << row.name;
        }
    }
}

// Telling property rows of the descriptors: name, identifier, type and
// whether it may be left out.
TEST(AafSchema, DescriptorProperties)
{
    Installed schema;
    const Schema tables = schema.schema();
    const PropertyRow rows[] = {
        {"EssenceDescriptor", 0xFFFF, "SubDescriptors", u"06010104-0610-0000-060e-2b3401010109",
         "kAAFTypeID_SubDescriptorStrongReferenceVector", true},
        {"FileDescriptor", 0x3004, "ContainerFormat", u"06010104-0102-0000-060e-2b3401010102",
         "ContainerDefinitionWeakReference", true},
        {"FileDescriptor", 0x3005, "CodecDefinition", u"06010104-0103-0000-060e-2b3401010102",
         "CodecDefinitionWeakReference", true},
        {"SoundDescriptor", 0x3D05, "ElectroSpatial", u"04020101-0100-0000-060e-2b3401010101",
         "ElectroSpatialFormulation", true},
        {"SoundDescriptor", 0x3D0C, "DialNorm", u"04020701-0000-0000-060e-2b3401010105", "aafInt8", true},
        {"PCMDescriptor", 0x3D0A, "BlockAlign", u"04020302-0100-0000-060e-2b3401010105", "aafUInt16", false},
        {"PCMDescriptor", 0x3D31, "PeakEnvelopeData", u"04020301-0e00-0000-060e-2b3401010108", "Stream", true},
        {"DigitalImageDescriptor", 0x320C, "FrameLayout", u"04010301-0400-0000-060e-2b3401010101", "LayoutType", false},
        {"DigitalImageDescriptor", 0x320D, "VideoLineMap", u"04010302-0500-0000-060e-2b3401010102", "aafInt32Array",
         false},
        {"CDCIDescriptor", 0x3301, "ComponentWidth", u"04010503-0a00-0000-060e-2b3401010102", "aafUInt32", false},
        {"RGBADescriptor", 0x3401, "PixelLayout", u"04010503-0600-0000-060e-2b3401010102", "aafRGBALayout", false},
        {"AES3PCMDescriptor", 0x3D10, "ChannelStatusMode", u"04020501-0200-0000-060e-2b3401010105",
         "aafChannelStatusModeArray", true},
        {"MultipleDescriptor", 0x3F01, "FileDescriptors", u"06010104-060b-0000-060e-2b3401010104",
         "kAAFTypeID_FileDescriptorStrongReferenceVector", false},
        {"BWFImportDescriptor", 0x3D33, "UnknownBWFChunks", u"06010104-060f-0000-060e-2b3401010108",
         "kAAFTypeID_RIFFChunkStrongReferenceVector", true},
        {"TapeDescriptor", 0x3A01, "FormFactor", u"04100101-0101-0000-060e-2b3401010102", "TapeCaseType", true},
        {"MCALabelSubDescriptor", 0xFFCD, "MCALinkID", u"01030701-0500-0000-060e-2b340101010e", "aafUUID", false},
        {"SoundfieldGroupLabelSubDescriptor", 0xFFBF, "GroupOfSoundfieldGroupsLinkID",
         u"01030701-0400-0000-060e-2b340101010e", "aafUUIDArray", true},
        {"JPEG2000SubDescriptor", 0xFFF4, "Rsiz", u"04010603-0100-0000-060e-2b340101010a", "aafUInt16", false},
        {"JPEG2000SubDescriptor", 0xFFBE, "J2CLayout", u"04010603-0e00-0000-060e-2b340101010e", "aafRGBALayout", true},
        {"MPEGAudioDescriptor", 0xFFBD, "MPEGAudioBitRate", u"04020403-0102-0000-060e-2b340101010a", "aafUInt32", true},
        {"AVCSubDescriptor", 0xFFD5, "AVCMaximumBitRate", u"04010606-010b-0000-060e-2b340101010e", "aafUInt32", true},
    };
    expectProperties(tables, rows);
    // A properties stream names a property by its local identifier alone, so
    // no two property definitions of the schema may share one.
    QSet<std::uint16_t> seen;
    for (const auto& property : tables.propertyList) {
        EXPECT_FALSE(seen.contains(property.pid)) << std::hex << property.pid;
        seen.insert(property.pid);
    }
}

// The weak references the object graph writes name definitions of the Dictionary.
TEST(AafSchema, GraphReferencesResolve)
{
    Installed schema;
    const auto& file = schema.file;
    const int dictionary = indexOf(file, find(file, schema.header, QStringLiteral("Dictionary-3b04")));
    const auto data = setKeys(find(file, dictionary, QStringLiteral("DataDefinitions-2605 index"))->payload);
    const auto containers = setKeys(find(file, dictionary, QStringLiteral("Containe-nitions-2608 index"))->payload);
    EXPECT_EQ(data.size(), 13);
    EXPECT_TRUE(data.contains(aafAUID(u"01030202-0200-0000-060e-2b3404010101")));
    EXPECT_TRUE(containers.contains(aafAUID(u"4313b571-d8ba-11d2-809b-006008143e6f")));
    const auto properties = parseProperties(find(file, dictionary, QStringLiteral("properties"))->payload);
    EXPECT_EQ(properties.find(0x2605)->form, 0x3A);
    EXPECT_EQ(properties.find(0x2608)->form, 0x3A);
    EXPECT_EQ(le(find(file, dictionary, QStringLiteral("DataDefinitions-2605 index"))->payload, 12, 2), 0x1B01u);
}

// The Dictionary's definitions: their names in the fixed order, set keys that
// match the elements, descriptions on the data definitions only, the MXF
// essence-container labels with their registered version bytes, and the codec.
TEST(AafSchema, DictionaryDefinitions)
{
    Installed installed;
    const AafTree tree = treeOf(installed.file);
    const Schema schema = readSchema(tree);

    const QStringList dataNames =
        QStringLiteral(
            "DataDef_Picture DataDef_Sound DataDef_Data DataDef_LegacyPicture DataDef_Matte DataDef_PictureWithMatte "
            "DataDef_LegacySound DataDef_Timecode DataDef_LegacyTimecode DataDef_Edgecode DataDef_DescriptiveMetadata "
            "DataDef_Auxiliary DataDef_Unknown")
            .split(QLatin1Char(' '));
    QStringList containerNames = QStringLiteral(
                                     "ContainerDef_External ContainerDef_OMF ContainerDef_AAF "
                                     "ContainerDef_AAFMSS ContainerDef_AAFKLV ContainerDef_AAFXML "
                                     "ContainerDef_RIFFWAVE ContainerDef_JFIF ContainerDef_AIFFAIFC")
                                     .split(QLatin1Char(' '));
    const QString mxf = QStringLiteral(
        "Avid_DNX_145_1080i Avid_DNX_145_1080p Avid_DNX_145_1440_1080i Avid_DNX_145_720p Avid_DNX_220X_1080i "
        "Avid_DNX_220X_1080p Avid_DNX_220X_720p Avid_DNX_220_1080i Avid_DNX_220_1080p Avid_DNX_220_720p "
        "Avid_DNX_36_1080p Clipwrapped_AES3_audio_data Clipwrapped_AVCByteStream_VideoStream0_SID "
        "Clipwrapped_Alaw_Audio Clipwrapped_Broadcast_Wave_audio_data Clipwrapped_DVbased_1080x50I_100Mbps "
        "Clipwrapped_DVbased_1080x5994I_100Mbps Clipwrapped_DVbased_525x5994I_25Mbps "
        "Clipwrapped_DVbased_525x5994I_50Mbps Clipwrapped_DVbased_625x50I_25Mbps Clipwrapped_DVbased_625x50I_50Mbps "
        "Clipwrapped_DVbased_720x50P_100Mbps Clipwrapped_DVbased_720x5994P_100Mbps Clipwrapped_DVbased_UndefinedSource "
        "Clipwrapped_IECDV_525x5994I_25Mbps Clipwrapped_IECDV_525x5994I_25Mbps_SMPTE322M "
        "Clipwrapped_IECDV_625x50I_25Mbps Clipwrapped_IECDV_625x50I_25Mbps_SMPTE322M "
        "Clipwrapped_IECDV_UndefinedSource_25Mbps Clipwrapped_Uncompressed_525x5994I_720_422 "
        "Clipwrapped_Uncompressed_525x5994P_960_422 Clipwrapped_Uncompressed_625x50I_720_422 "
        "Clipwrapped_Uncompressed_625x50P_960_422 Clipwrapped_VC1 Clipwrapped_VC3 "
        "CustomClosedGOPwrapped_MPEGES_VideoStream1_SID Customwrapped_Alaw_Audio Framewrapped_AES3_audio_data "
        "Framewrapped_Alaw_Audio Framewrapped_Broadcast_Wave_audio_data Framewrapped_DVbased_1080x50I_100Mbps "
        "Framewrapped_DVbased_1080x5994I_100Mbps Framewrapped_DVbased_525x5994I_25Mbps "
        "Framewrapped_DVbased_525x5994I_50Mbps Framewrapped_DVbased_625x50I_25Mbps "
        "Framewrapped_DVbased_625x50I_50Mbps Framewrapped_DVbased_720x50P_100Mbps "
        "Framewrapped_DVbased_720x5994P_100Mbps Framewrapped_DVbased_UndefinedSource "
        "Framewrapped_IECDV_525x5994I_25Mbps Framewrapped_IECDV_525x5994I_25Mbps_SMPTE322M "
        "Framewrapped_IECDV_625x50I_25Mbps Framewrapped_IECDV_625x50I_25Mbps_SMPTE322M "
        "Framewrapped_IECDV_UndefinedSource_25Mbps Framewrapped_MPEGES_VideoStream0_SID "
        "Framewrapped_SMPTE_D10_525x5994I_30Mbps_DefinedTemplate "
        "Framewrapped_SMPTE_D10_525x5994I_30Mbps_ExtendedTemplate "
        "Framewrapped_SMPTE_D10_525x5994I_30Mbps_PictureOnly Framewrapped_SMPTE_D10_525x5994I_40Mbps_DefinedTemplate "
        "Framewrapped_SMPTE_D10_525x5994I_40Mbps_ExtendedTemplate Framewrapped_SMPTE_D10_525x5994I_40Mbps_PictureOnly "
        "Framewrapped_SMPTE_D10_525x5994I_50Mbps_DefinedTemplate "
        "Framewrapped_SMPTE_D10_525x5994I_50Mbps_ExtendedTemplate "
        "Framewrapped_SMPTE_D10_525x5994I_50Mbps_PictureOnly Framewrapped_SMPTE_D10_625x50I_30Mbps_DefinedTemplate "
        "Framewrapped_SMPTE_D10_625x50I_30Mbps_ExtendedTemplate Framewrapped_SMPTE_D10_625x50I_30Mbps_PictureOnly "
        "Framewrapped_SMPTE_D10_625x50I_40Mbps_DefinedTemplate Framewrapped_SMPTE_D10_625x50I_40Mbps_ExtendedTemplate "
        "Framewrapped_SMPTE_D10_625x50I_40Mbps_PictureOnly Framewrapped_SMPTE_D10_625x50I_50Mbps_DefinedTemplate "
        "Framewrapped_SMPTE_D10_625x50I_50Mbps_ExtendedTemplate Framewrapped_SMPTE_D10_625x50I_50Mbps_PictureOnly "
        "Framewrapped_Uncompressed_525x5994I_720_422 Framewrapped_Uncompressed_525x5994P_960_422 "
        "Framewrapped_Uncompressed_625x50I_720_422 Framewrapped_Uncompressed_625x50P_960_422 Framewrapped_VC1 "
        "Framewrapped_VC3 Generic_Essence_Multiple_Mappings Linewrapped_Uncompressed_525x5994I_720_422 "
        "Linewrapped_Uncompressed_525x5994P_960_422 Linewrapped_Uncompressed_625x50I_720_422 "
        "Linewrapped_Uncompressed_625x50P_960_422");
    for (const QString& name : mxf.split(QLatin1Char(' ')))
        containerNames << QStringLiteral("ContainerDef_MXFGC_") + name;
    ASSERT_EQ(containerNames.size(), 93);
    const auto names = [](const std::vector<SchemaDefinition>& defs) {
        QStringList out;
        for (const SchemaDefinition& d : defs)
            out << d.name;
        return out;
    };
    EXPECT_EQ(names(schema.data), dataNames);
    EXPECT_EQ(names(schema.containers), containerNames);
    ASSERT_EQ(schema.codecs.size(), 1u);
    EXPECT_EQ(schema.codecs[0].name, QStringLiteral("CodecDef_DNxHD"));
    EXPECT_EQ(schema.codecs[0].id, aafAUID(u"8ef593f6-9521-4344-9ede-b84e8cfdc7da"));

    // Each set's index lists its elements' identifiers, in order and once each:
    // a key listed twice would make a weak reference to it ambiguous.
    const QString dictionary = QStringLiteral("Header-2/Dictionary-3b04/");
    const std::pair<const char*, const std::vector<SchemaDefinition>*> sets[] = {
        {"DataDefinitions-2605", &schema.data},
        {"Containe-nitions-2608", &schema.containers},
        {"CodecDefinitions-2607", &schema.codecs}};
    for (const auto& [set, defs] : sets) {
        const QList<QByteArray> keys = setKeys(tree.stream(dictionary + QLatin1String(set) + QStringLiteral(" index")));
        QList<QByteArray> ids;
        for (const SchemaDefinition& d : *defs)
            ids << d.id;
        EXPECT_EQ(keys, ids) << set;
        EXPECT_EQ(QSet<QByteArray>(keys.begin(), keys.end()).size(), keys.size()) << set;
    }

    // Only the data definitions carry a description; 94 of the 107 are empty.
    int empty = 0;
    for (const auto& [set, defs] : sets)
        for (const SchemaDefinition& d : *defs) {
            EXPECT_EQ(d.description.isEmpty(), defs != &schema.data) << d.name.toStdString();
            empty += d.description.isEmpty() ? 1 : 0;
        }
    EXPECT_EQ(empty, 94);

    // One label of each family, in the register's notation (its byte 8 is the
    // version under which the label was registered).
    const struct {
        const char* name;
        const char* label;
    } labels[] = {
        {"Framewrapped_SMPTE_D10_625x50I_50Mbps_DefinedTemplate", "060e2b34.04010101.0d010301.02010101"},
        {"Framewrapped_SMPTE_D10_525x5994I_30Mbps_PictureOnly", "060e2b34.04010102.0d010301.0201067f"},
        {"Clipwrapped_IECDV_UndefinedSource_25Mbps", "060e2b34.04010101.0d010301.02023f02"},
        {"Framewrapped_IECDV_625x50I_25Mbps_SMPTE322M", "060e2b34.04010101.0d010301.02020401"},
        {"Framewrapped_DVbased_720x50P_100Mbps", "060e2b34.04010101.0d010301.02026301"},
        {"Clipwrapped_DVbased_UndefinedSource", "060e2b34.04010101.0d010301.02027f02"},
        {"Framewrapped_MPEGES_VideoStream0_SID", "060e2b34.04010102.0d010301.02046001"},
        {"CustomClosedGOPwrapped_MPEGES_VideoStream1_SID", "060e2b34.04010102.0d010301.02046107"},
        {"Linewrapped_Uncompressed_625x50P_960_422", "060e2b34.04010101.0d010301.0205011f"},
        {"Clipwrapped_Uncompressed_525x5994I_720_422", "060e2b34.04010101.0d010301.02050102"},
        {"Framewrapped_Broadcast_Wave_audio_data", "060e2b34.04010101.0d010301.02060100"},
        {"Clipwrapped_AES3_audio_data", "060e2b34.04010101.0d010301.02060400"},
        {"Customwrapped_Alaw_Audio", "060e2b34.04010103.0d010301.020a0300"},
        {"Clipwrapped_AVCByteStream_VideoStream0_SID", "060e2b34.0401010a.0d010301.02106002"},
        {"Framewrapped_VC3", "060e2b34.0401010a.0d010301.02110100"},
        {"Clipwrapped_VC1", "060e2b34.0401010a.0d010301.02120200"},
        {"Generic_Essence_Multiple_Mappings", "060e2b34.04010103.0d010301.027f0100"},
        {"Avid_DNX_36_1080p", "060e2b34.04010101.0e040301.02060104"},
        {"Avid_DNX_145_720p", "060e2b34.04010101.0e040301.02060303"},
    };
    for (const auto& row : labels) {
        const QString name = QStringLiteral("ContainerDef_MXFGC_") + QLatin1String(row.name);
        const auto at = std::find_if(schema.containers.begin(), schema.containers.end(),
                                     [&](const SchemaDefinition& d) { return d.name == name; });
        ASSERT_NE(at, schema.containers.end()) << row.name;
        EXPECT_EQ(at->id.toHex(), labelKey(row.label).toHex()) << row.name;
    }

    // The codec: its file descriptor class is a class of the schema, and its
    // data-definition vector lists data definitions of the Dictionary.
    const auto codec = tree.properties(schema.codecs[0].path);
    ASSERT_TRUE(codec.ok);
    const auto* fileClass = codec.find(0x2301);
    ASSERT_NE(fileClass, nullptr);
    EXPECT_EQ(fileClass->form, 0x02);
    EXPECT_EQ(le(fileClass->value, 0, 2), 0u);
    EXPECT_TRUE(schema.resolves(fileClass->value));
    EXPECT_TRUE(schema.descendsFrom(fileClass->value.mid(5), QStringLiteral("FileDescriptor")));
    const auto* dataDefinitions = codec.find(0x2302);
    ASSERT_NE(dataDefinitions, nullptr);
    EXPECT_EQ(dataDefinitions->form, 0x12);
    EXPECT_EQ(dataDefinitions->value, aafString(QStringLiteral("DataDefinitions-2302")));
    const QByteArray vector = tree.stream(schema.codecs[0].path + QStringLiteral("/DataDefinitions-2302 index"));
    ASSERT_GE(vector.size(), 9);
    const auto n = static_cast<qsizetype>(le(vector, 0, 4));
    EXPECT_EQ(vector.mid(4, 5), QByteArray::fromHex("0200011b10"));
    ASSERT_EQ(vector.size(), 9 + 16 * n);
    QList<QByteArray> listed;
    for (qsizetype i = 0; i < n; ++i) {
        listed << vector.mid(9 + 16 * i, 16);
        EXPECT_TRUE(schema.resolves(vector.mid(4, 5) + listed.back()));
    }
    EXPECT_EQ(listed, (QList<QByteArray>{aafAUID(u"01030202-0100-0000-060e-2b3404010101"),
                                         aafAUID(u"6f3c8ce1-6cef-11d2-807d-006008143e6f")}));
    const auto dictionaryProperties = tree.properties(QStringLiteral("Header-2/Dictionary-3b04"));
    ASSERT_NE(dictionaryProperties.find(0x2607), nullptr);
    EXPECT_EQ(dictionaryProperties.find(0x2607)->form, 0x3A);
    EXPECT_EQ(dictionaryProperties.value(0x2607), aafString(QStringLiteral("CodecDefinitions-2607")));
}

// The class hierarchy is a tree rooted at InterchangeObject, and a local
// property identifier names one property in the whole object model, so that a
// reader finds each pid of an object in exactly one class of its lineage.
TEST(AafSchema, ClassHierarchyIsSound)
{
    Installed installed;
    const Schema schema = readSchema(treeOf(installed.file));
    const QByteArray root = schema.idOf(QStringLiteral("InterchangeObject"));
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(schema.classes.at(root).parent, root);
    std::map<std::uint16_t, QString> owner;
    for (const auto& [id, c] : schema.classes) {
        const auto lineage = schema.lineage(id);
        ASSERT_FALSE(lineage.empty());
        EXPECT_EQ(lineage.back()->name, QStringLiteral("InterchangeObject")) << c.name.toStdString();
        for (const auto& [pid, type] : c.properties) {
            const auto [at, fresh] = owner.emplace(pid, c.name);
            EXPECT_TRUE(fresh) << "pid " << std::hex << pid << " in " << c.name.toStdString() << " and "
                               << at->second.toStdString();
        }
    }
}

// Every type definition has the meta class of its kind, the kinds hold as many
// definitions as the object model has, and each kind's contents are well formed:
// references name classes and types of the schema, enumerations fit their
// integer type, weak references' target sets lead to a set of their class.
TEST(AafSchema, TypeDefinitionsByKind)
{
    Installed schema;
    const Schema model = schema.schema();
    const QHash<QString, int> expected = {
        {"TypeDefinitionInteger", 8},
        {"TypeDefinitionCharacter", 1},
        {"TypeDefinitionGenericCharacter", 1},
        {"TypeDefinitionString", 2},
        {"TypeDefinitionStream", 1},
        {"TypeDefinitionIndirect", 1},
        {"TypeDefinitionOpaque", 1},
        {"TypeDefinitionRecord", 9},
        {"TypeDefinitionRename", 4},
        {"TypeDefinitionFixedArray", 4},
        {"TypeDefinitionEnumeration", 29},
        {"TypeDefinitionExtendibleEnumeration", 6},
        {"TypeDefinitionVariableArray", 28},
        {"TypeDefinitionSet", 21},
        {"TypeDefinitionStrongObjectReference", 37},
        {"TypeDefinitionWeakObjectReference", 11},
    };
    QHash<QString, int> counts;
    for (const auto& type : model.types)
        ++counts[type.kind];
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(model.types.size(), 164);
    EXPECT_EQ(model.typeNamed.size(), model.types.size()) << "a type name used twice";

    // Meta classes named by the object model carry its identifiers.
    for (const auto& [name, id] :
         {std::pair{"TypeDefinitionInteger", u"0d010101-0204-0000-060e-2b3402060101"},
          std::pair{"TypeDefinitionStrongObjectReference", u"0d010101-0205-0000-060e-2b3402060101"},
          std::pair{"TypeDefinitionWeakObjectReference", u"0d010101-0206-0000-060e-2b3402060101"},
          std::pair{"TypeDefinitionEnumeration", u"0d010101-0207-0000-060e-2b3402060101"},
          std::pair{"TypeDefinitionSet", u"0d010101-020a-0000-060e-2b3402060101"},
          std::pair{"TypeDefinitionExtendibleEnumeration", u"0d010101-0220-0000-060e-2b3402060101"},
          std::pair{"TypeDefinitionCharacter", u"0d010101-0223-0000-060e-2b3402060101"}})
        EXPECT_EQ(model.classNamed.value(QString::fromLatin1(name)), aafAUID(id)) << name;

    const auto kindOf = [&](const QByteArray& id) { return model.types.value(id).kind; };
    const auto typeRef = [&](const testkit::SchemaType& type, std::uint16_t pid) {
        const QByteArray key = weakKey(type.properties.value(pid), 1);
        EXPECT_TRUE(model.types.contains(key)) << type.name.toStdString() << " " << pid;
        return key;
    };
    const auto classRef = [&](const testkit::SchemaType& type, std::uint16_t pid) {
        const QByteArray key = weakKey(type.properties.value(pid), 0);
        EXPECT_TRUE(model.classes.count(key)) << type.name.toStdString() << " " << pid;
        return key;
    };
    // The class a strong reference, or a set of them, holds.
    const auto strongTarget = [&](const QByteArray& typeId) {
        auto type = model.types.value(typeId);
        if (type.kind == QLatin1String("TypeDefinitionSet"))
            type = model.types.value(weakKey(type.properties.value(0x001A), 1));
        return type.kind == QLatin1String("TypeDefinitionStrongObjectReference")
                   ? weakKey(type.properties.value(0x0011), 0)
                   : QByteArray();
    };
    const QHash<QByteArray, QString> roots = {{aafAUID(u"0d010301-0101-0100-060e-2b3401010102"), "MetaDictionary"},
                                              {aafAUID(u"0d010301-0102-0100-060e-2b3401010102"), "Header"}};

    for (const auto& type : model.types) {
        const std::string name = type.name.toStdString();
        EXPECT_TRUE(type.properties.ok) << name;
        const QString& kind = type.kind;
        if (kind == QLatin1String("TypeDefinitionInteger")) {
            const auto size = type.properties.value(0x000F);
            const auto isSigned = type.properties.value(0x0010);
            ASSERT_EQ(size.size(), 1) << name;
            EXPECT_TRUE(QList<int>({1, 2, 4, 8}).contains(size[0])) << name;
            EXPECT_EQ(isSigned.size(), 1) << name;
            EXPECT_EQ(type.name.startsWith(QLatin1String("aafInt")), isSigned == QByteArray(1, '\1')) << name;
        } else if (kind == QLatin1String("TypeDefinitionGenericCharacter")) {
            const QByteArray owner = model.classNamed.value(kind);
            const auto size = std::find_if(model.properties.begin(), model.properties.end(), [&](const auto& p) {
                return p.owner == owner && p.name == QLatin1String("CharacterSize");
            });
            ASSERT_NE(size, model.properties.end());
            EXPECT_EQ(size->pid, 0xFFBC);
            const auto* value = type.properties.find(size->pid);
            ASSERT_NE(value, nullptr) << name;
            EXPECT_EQ(le(value->value, 0, static_cast<int>(value->value.size())), 1u) << name;
        } else if (kind == QLatin1String("TypeDefinitionStrongObjectReference")) {
            classRef(type, 0x0011);
        } else if (kind == QLatin1String("TypeDefinitionWeakObjectReference")) {
            const QByteArray target = classRef(type, 0x0012);
            // The target set: a path of property identifiers from the root to a
            // set of strong references to the referenced class.
            const QByteArray path = type.properties.value(0x0013);
            ASSERT_TRUE(path.size() >= 32 && path.size() % 16 == 0) << name;
            ASSERT_TRUE(roots.contains(path.first(16))) << name;
            QByteArray at = model.classNamed.value(roots.value(path.first(16)));
            for (qsizetype step = 16; step < path.size(); step += 16) {
                const auto property = model.properties.value(path.mid(step, 16));
                ASSERT_TRUE(model.properties.contains(path.mid(step, 16))) << name << " step " << step / 16;
                EXPECT_TRUE(model.isA(at, property.owner)) << name << " " << property.name.toStdString();
                if (step + 16 < path.size()) {
                    at = strongTarget(property.type);
                } else {
                    const auto set = model.types.value(property.type);
                    ASSERT_EQ(set.kind, QLatin1String("TypeDefinitionSet")) << name;
                    EXPECT_EQ(strongTarget(property.type), target) << name;
                }
            }
        } else if (kind == QLatin1String("TypeDefinitionEnumeration")) {
            const QByteArray element = typeRef(type, 0x0014);
            ASSERT_EQ(kindOf(element), QLatin1String("TypeDefinitionInteger")) << name;
            const auto width = static_cast<int>(model.types.value(element).properties.value(0x000F)[0]);
            const bool isSigned = model.types.value(element).properties.value(0x0010) == QByteArray(1, '\1');
            const QStringList names = aafTexts(type.properties.value(0x0015));
            const QByteArray values = type.properties.value(0x0016);
            EXPECT_FALSE(names.isEmpty()) << name;
            ASSERT_EQ(values.size(), 8 * names.size()) << name;
            EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << name;
            QSet<std::int64_t> seen;
            for (qsizetype i = 0; i < names.size(); ++i) {
                const auto value = static_cast<std::int64_t>(le(values, 8 * i, 8));
                EXPECT_FALSE(seen.contains(value)) << name << " " << value;
                seen.insert(value);
                const int bits = 8 * width;
                const std::int64_t low = isSigned ? -(std::int64_t{1} << (bits - 1)) : 0;
                const std::int64_t high =
                    bits == 64 ? INT64_MAX : (std::int64_t{1} << (isSigned ? bits - 1 : bits)) - 1;
                EXPECT_TRUE(value >= low && value <= high) << name << " " << names[i].toStdString();
            }
        } else if (kind == QLatin1String("TypeDefinitionExtendibleEnumeration")) {
            const QStringList names = aafTexts(type.properties.value(0x001F));
            const QByteArray values = type.properties.value(0x0020);
            EXPECT_FALSE(names.isEmpty()) << name;
            ASSERT_EQ(values.size(), 16 * names.size()) << name;
            QSet<QByteArray> seen;
            for (qsizetype i = 0; i < names.size(); ++i)
                seen.insert(values.mid(16 * i, 16));
            EXPECT_EQ(seen.size(), names.size()) << name;
        } else if (kind == QLatin1String("TypeDefinitionFixedArray")) {
            typeRef(type, 0x0017);
            EXPECT_GT(le(type.properties.value(0x0018), 0, 4), 0u) << name;
        } else if (kind == QLatin1String("TypeDefinitionVariableArray")) {
            typeRef(type, 0x0019);
        } else if (kind == QLatin1String("TypeDefinitionSet")) {
            // Set elements need a unique key: object references, or plain values.
            const QString element = kindOf(typeRef(type, 0x001A));
            EXPECT_TRUE(element.endsWith(QLatin1String("ObjectReference"))
                        || element == QLatin1String("TypeDefinitionInteger")
                        || element == QLatin1String("TypeDefinitionRecord"))
                << name;
        } else if (kind == QLatin1String("TypeDefinitionString")) {
            EXPECT_TRUE(kindOf(typeRef(type, 0x001B)).contains(QLatin1String("Character"))) << name;
        } else if (kind == QLatin1String("TypeDefinitionRename")) {
            EXPECT_NE(weakKey(type.properties.value(0x001E), 1), type.properties.value(0x0005)) << name;
            typeRef(type, 0x001E);
        } else if (kind == QLatin1String("TypeDefinitionRecord")) {
            const QStringList members = aafTexts(type.properties.value(0x001D));
            EXPECT_EQ(members.size(), type.members.size()) << name;
            EXPECT_GE(members.size(), 2) << name;
            for (const auto& member : type.members)
                EXPECT_TRUE(model.types.contains(member)) << name;
        }
    }

    // The names each kind of reference is known by.
    for (const auto& [type, cls] :
         {std::pair{"HeaderStrongRefence", "Header"}, std::pair{"MetaDictionaryStrongReference", "MetaDictionary"},
          std::pair{"kAAFTypeID_SubDescriptorStrongReference", "SubDescriptor"}, std::pair{"MobWeakReference", "Mob"},
          std::pair{"PropertyDefinitionWeakReference", "PropertyDefinition"}}) {
        const auto def = model.types.value(model.typeNamed.value(QString::fromLatin1(type)));
        const QByteArray ref =
            weakKey(def.properties.value(def.kind.contains(QLatin1String("Strong")) ? 0x0011 : 0x0012), 0);
        EXPECT_EQ(model.className(ref), QString::fromLatin1(cls)) << type;
    }
    // The usage codes a mob may carry.
    const auto usage = model.types.value(model.typeNamed.value(QStringLiteral("UsageType")));
    EXPECT_EQ(
        aafTexts(usage.properties.value(0x001F)),
        QStringList({"Usage_SubClip", "Usage_AdjustedClip", "Usage_TopLevel", "Usage_LowerLevel", "Usage_Template"}));
    EXPECT_EQ(usage.properties.value(0x0020).mid(16 * 2, 16), aafAUID(u"0d010102-0101-0700-060e-2b3404010101"));
}

// The classes of components, operations, definitions, slots and attached data
// sit where the object model puts them, with the right concreteness.
TEST(AafSchema, ObjectModelClasses)
{
    Installed schema;
    const Schema tables = schema.schema();
    const struct {
        const char* name;
        const char* parent;
        bool concrete;
    } rows[] = {
        {"CommentMarker", "Event", true},
        {"ConstantValue", "Parameter", true},
        {"ControlPoint", "InterchangeObject", true},
        {"DescriptiveClip", "SourceClip", true},
        {"DescriptiveFramework", "InterchangeObject", false},
        {"DescriptiveMarker", "CommentMarker", true},
        {"DescriptiveObject", "InterchangeObject", false},
        {"EdgeCode", "Segment", true},
        {"EssenceGroup", "Segment", true},
        {"Event", "Segment", false},
        {"EventMobSlot", "MobSlot", true},
        {"GPITrigger", "Event", true},
        {"HTMLClip", "TextClip", true},
        {"InterpolationDefinition", "DefinitionObject", true},
        {"KLVData", "InterchangeObject", true},
        {"KLVDataDefinition", "DefinitionObject", true},
        {"NestedScope", "Segment", true},
        {"OperationDefinition", "DefinitionObject", true},
        {"OperationGroup", "Segment", true},
        {"Parameter", "InterchangeObject", false},
        {"ParameterDefinition", "DefinitionObject", true},
        {"PluginDefinition", "DefinitionObject", true},
        {"Pulldown", "Segment", true},
        {"RIFFChunk", "InterchangeObject", true},
        {"ScopeReference", "Segment", true},
        {"Selector", "Segment", true},
        {"StaticMobSlot", "MobSlot", true},
        {"TaggedValue", "InterchangeObject", true},
        {"TaggedValueDefinition", "DefinitionObject", true},
        {"TextClip", "SourceReference", false},
        {"TextLocator", "Locator", true},
        {"Timecode", "Segment", true},
        {"TimecodeStream", "Segment", false},
        {"TimecodeStream12M", "TimecodeStream", true},
        {"Transition", "Component", true},
        {"TypeDefinitionGenericCharacter", "TypeDefinition", true},
        {"VaryingValue", "Parameter", true},
    };
    for (const auto& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        ASSERT_NE(tables.byName(name), nullptr) << row.name;
        EXPECT_EQ(tables.className(tables.byName(name)->parent), QString::fromLatin1(row.parent)) << row.name;
        EXPECT_EQ(tables.byName(name)->concrete, row.concrete) << row.name;
    }
    // Every class descends from InterchangeObject, the only class that is its own parent.
    for (const auto& [id, cls] : tables.classes) {
        const QStringList chain = tables.ancestors(cls.name);
        if (cls.name != QLatin1String("InterchangeObject")) {
            EXPECT_EQ(chain.value(chain.size() - 1), QStringLiteral("InterchangeObject")) << cls.name.toStdString();
        }
    }
}

// The whole built-in schema as the object model and the Dictionary give it:
// its record and definition counts, and the codec's descriptor class.
TEST(AafSchema, WholeSchema)
{
    Installed installed;
    const auto& entries = installed.file.entries();
    // The root, the Header and the ContentStorage were there before the install.
    const std::size_t before = 3;
    int storages = 0;
    int streams = 0;
    for (std::size_t i = before; i < entries.size(); ++i)
        (entries[i].kind == 2 ? streams : storages) += 1;
    EXPECT_EQ(entries.size() - before, 1667u);
    EXPECT_EQ(storages, 768);
    EXPECT_EQ(streams, 899);
    const QByteArray data = AAFSchema::records();
    int lowest = 255;
    int highest = -1;
    for (qsizetype p = 0; p + 7 <= data.size();
         p += 7 + static_cast<std::uint8_t>(data[p + 2]) + static_cast<qsizetype>(le(data, p + 3, 4))) {
        lowest = std::min(lowest, static_cast<int>(static_cast<std::uint8_t>(data[p])));
        highest = std::max(highest, static_cast<int>(static_cast<std::uint8_t>(data[p])));
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 3);

    const Schema schema = readSchema(treeOf(installed.file));
    EXPECT_EQ(schema.classElements, 115);
    EXPECT_EQ(schema.classes.size(), 115u);
    int concrete = 0;
    for (const auto& [id, c] : schema.classes)
        concrete += c.concrete ? 1 : 0;
    EXPECT_EQ(concrete, 93);
    EXPECT_EQ(static_cast<int>(schema.classes.size()) - concrete, 22);
    EXPECT_EQ(schema.propertyList.size(), 380u);
    EXPECT_EQ(schema.typeElements, 164);
    EXPECT_EQ(schema.types.size(), 164);
    EXPECT_EQ(schema.data.size(), 13u);
    EXPECT_EQ(schema.containers.size(), 93u);
    ASSERT_EQ(schema.codecs.size(), 1u);
    // DNxHD essence is described by a CDCIDescriptor.
    const auto codec = treeOf(installed.file).properties(schema.codecs[0].path);
    EXPECT_EQ(codec.value(0x2301).mid(5), aafAUID(u"0d010101-0101-2800-060e-2b3402060101"));
    const testkit::SchemaClass* cdci = schema.byName(QStringLiteral("CDCIDescriptor"));
    ASSERT_NE(cdci, nullptr);
    EXPECT_TRUE(cdci->concrete);
}

// Every object an export writes, read back through olefile, is an instance of
// a concrete class of the schema in the same file, carries only properties
// that class or its ancestors define, and its weak references name
// definitions of that schema.
TEST(AafSchema, ExportedObjectsAreDescribedByTheSchema)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("Take.wav"));
    QByteArray samples(4 * 600, '\0');
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<char>(i * 7);
    testkit::writeFile(wav, testkit::pcmWav(2, 48000, 16, samples));
    const std::vector<AAFTrack> tracks{{QStringLiteral("Take"), QUrl::fromLocalFile(wav), 2, 500, 100}};
    for (bool embed : {false, true}) {
        const QString out = dir.filePath(embed ? QStringLiteral("embedded.aaf") : QStringLiteral("linked.aaf"));
        AAFExporter::write(QStringLiteral("Song"), tracks, 48000, QUrl::fromLocalFile(out), embed, {});
        const testkit::OleReport report = testkit::readOle(out);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        const AafTree tree = treeOf(report);
        const Schema schema = readSchema(tree);
        ASSERT_FALSE(schema.classes.empty());
        QSet<QString> seen;
        for (auto it = tree.storages.cbegin(); it != tree.storages.cend(); ++it) {
            const std::string path = it.key().toStdString();
            const auto c = schema.classes.find(it.value());
            if (c == schema.classes.end()) {
                ADD_FAILURE() << path << ": class " << it.value().toHex().toStdString() << " is not in the schema";
                continue;
            }
            EXPECT_TRUE(c->second.concrete) << path;
            seen.insert(c->second.name);
            const auto properties = tree.properties(it.key());
            EXPECT_TRUE(properties.ok) << path;
            for (const auto& property : properties.list) {
                EXPECT_TRUE(schema.defines(it.value(), property.pid))
                    << path << ": pid " << std::hex << property.pid << " not defined for "
                    << c->second.name.toStdString();
                if (property.form == 0x02) {
                    EXPECT_TRUE(schema.resolves(property.value)) << path << ": pid " << std::hex << property.pid;
                }
                if (property.form == 0x12) {
                    const QByteArray index = tree.stream(it.key() + QLatin1Char('/') + testkit::aafText(property.value)
                                                         + QStringLiteral(" index"));
                    ASSERT_GE(index.size(), 9) << path;
                    const auto n = static_cast<qsizetype>(le(index, 0, 4));
                    ASSERT_EQ(index.size(), 9 + 16 * n) << path;
                    for (qsizetype i = 0; i < n; ++i)
                        EXPECT_TRUE(schema.resolves(index.mid(4, 5) + index.mid(9 + 16 * i, 16))) << path;
                }
            }
        }
        QStringList expected{QStringLiteral("Header"),
                             QStringLiteral("Identification"),
                             QStringLiteral("ContentStorage"),
                             QStringLiteral("CompositionMob"),
                             QStringLiteral("MasterMob"),
                             QStringLiteral("SourceMob"),
                             QStringLiteral("TimelineMobSlot"),
                             QStringLiteral("Sequence"),
                             QStringLiteral("Filler"),
                             QStringLiteral("SourceClip"),
                             QStringLiteral("MetaDictionary"),
                             QStringLiteral("ClassDefinition"),
                             QStringLiteral("PropertyDefinition"),
                             QStringLiteral("Dictionary"),
                             QStringLiteral("DataDefinition"),
                             QStringLiteral("ContainerDefinition"),
                             QStringLiteral("CodecDefinition")};
        expected << (embed ? QStringList{QStringLiteral("PCMDescriptor"), QStringLiteral("EssenceData")}
                           : QStringList{QStringLiteral("WAVEDescriptor"), QStringLiteral("NetworkLocator")});
        for (const QString& name : expected)
            EXPECT_TRUE(seen.contains(name)) << name.toStdString() << (embed ? " (embedded)" : " (linked)");
    }
}

// The definitions a reader of our clips looks up, as a reader that knows only
// the file layout finds them in the written files (read with olefile, not with
// our code): the identifiers, local identifiers, types and optionality the AAF
// object model gives them (the AAF SDK's meta dictionary), and the stored
// objects that carry them.
TEST(AafSchema, ReaderFindsTheObjectModelDefinitions)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("Take.wav"));
    testkit::writeFile(wav, testkit::pcmWav(1, 48000, 16, QByteArray(2 * 300, '\x11')));
    const std::vector<AAFTrack> tracks{{QStringLiteral("Take"), QUrl::fromLocalFile(wav), 1, 300, 20}};
    std::vector<testkit::DefinitionReport> reports;
    for (bool embed : {false, true}) {
        const QString out = dir.filePath(embed ? QStringLiteral("embedded.aaf") : QStringLiteral("linked.aaf"));
        AAFExporter::write(QStringLiteral("Song"), tracks, 48000, QUrl::fromLocalFile(out), embed, {});
        reports.push_back(testkit::readDefinitions(out));
        ASSERT_TRUE(reports.back().ok) << reports.back().error.toStdString();
    }

    const char* const lengthType = "01012002-0000-0000-060e-2b3401040101";
    const char* const uint32 = "01010300-0000-0000-060e-2b3401040101";
    const char* const rational = "03010100-0000-0000-060e-2b3401040101";
    const struct {
        const char* owner;
        const char* property; // null: the class definition itself
        const char* id;
        int pid;
        const char* type;
        bool optional;
        const char* heldBy; // the class of written objects that carry it; null: none
    } rows[] = {
        {"TypeDefinitionGenericCharacter", nullptr, "0e040101-0000-0000-060e-2b3402060101", 0, nullptr, false, nullptr},
        {"SourceClip", nullptr, "0d010101-0101-1100-060e-2b3402060101", 0, nullptr, false, "SourceClip"},
        {"NetworkLocator", nullptr, "0d010101-0101-3200-060e-2b3402060101", 0, nullptr, false, "NetworkLocator"},
        {"WAVEDescriptor", nullptr, "0d010101-0101-2c00-060e-2b3402060101", 0, nullptr, false, "WAVEDescriptor"},
        {"PCMDescriptor", nullptr, "0d010101-0101-4800-060e-2b3402060101", 0, nullptr, false, "PCMDescriptor"},
        {"Component", "Length", "07020201-0103-0000-060e-2b3401010102", 0x0202, lengthType, true, "SourceClip"},
        {"SourceReference", "SourceID", "06010103-0100-0000-060e-2b3401010102", 0x1101,
         "01030200-0000-0000-060e-2b3401040101", true, "SourceClip"},
        {"SourceReference", "SourceMobSlotID", "06010103-0200-0000-060e-2b3401010102", 0x1102, uint32, false,
         "SourceClip"},
        {"SourceClip", "StartTime", "07020103-0104-0000-060e-2b3401010102", 0x1201,
         "01012001-0000-0000-060e-2b3401040101", true, "SourceClip"},
        {"SourceClip", "FadeInLength", "07020201-0105-0200-060e-2b3401010102", 0x1202, lengthType, true, nullptr},
        {"SourceClip", "FadeInType", "05300501-0000-0000-060e-2b3401010101", 0x1203,
         "02010107-0000-0000-060e-2b3401040101", true, nullptr},
        {"SourceClip", "FadeOutLength", "07020201-0105-0300-060e-2b3401010102", 0x1204, lengthType, true, nullptr},
        {"NetworkLocator", "URLString", "01020101-0100-0000-060e-2b3401010101", 0x4001,
         "01100200-0000-0000-060e-2b3401040101", false, "NetworkLocator"},
        {"Mob", "UsageCode", "05010108-0000-0000-060e-2b3401010107", 0x4408, "02020104-0000-0000-060e-2b3401040101",
         true, "CompositionMob"},
        {"FileDescriptor", "SampleRate", "04060101-0000-0000-060e-2b3401010101", 0x3001, rational, false,
         "WAVEDescriptor"},
        {"FileDescriptor", "Length", "04060102-0000-0000-060e-2b3401010101", 0x3002, lengthType, false,
         "PCMDescriptor"},
        {"FileDescriptor", "ContainerFormat", "06010104-0102-0000-060e-2b3401010102", 0x3004,
         "05010200-0000-0000-060e-2b3401040101", true, "WAVEDescriptor"},
        {"WAVEDescriptor", "Summary", "03030302-0100-0000-060e-2b3401010102", 0x3801,
         "04100100-0000-0000-060e-2b3401040101", false, "WAVEDescriptor"},
        {"SoundDescriptor", "AudioSamplingRate", "04020301-0101-0000-060e-2b3401010105", 0x3D03, rational, false,
         "PCMDescriptor"},
        {"SoundDescriptor", "Channels", "04020101-0400-0000-060e-2b3401010105", 0x3D07, uint32, false, "PCMDescriptor"},
        {"SoundDescriptor", "QuantizationBits", "04020303-0400-0000-060e-2b3401010104", 0x3D01, uint32, false,
         "PCMDescriptor"},
        {"PCMDescriptor", "BlockAlign", "04020302-0100-0000-060e-2b3401010105", 0x3D0A,
         "01010200-0000-0000-060e-2b3401040101", false, "PCMDescriptor"},
        {"PCMDescriptor", "AverageBPS", "04020303-0500-0000-060e-2b3401010105", 0x3D09, uint32, false, "PCMDescriptor"},
    };
    for (const auto& report : reports) {
        for (const auto& row : rows) {
            const std::string what =
                std::string(row.owner) + (row.property ? "." : "") + (row.property ? row.property : "");
            ASSERT_TRUE(report.classes.contains(QLatin1String(row.owner))) << what;
            const auto& owner = report.classes[QLatin1String(row.owner)];
            if (row.property == nullptr) {
                EXPECT_EQ(owner.id, QLatin1String(row.id)) << what;
                continue;
            }
            ASSERT_TRUE(owner.properties.contains(QLatin1String(row.property))) << what;
            const auto& property = owner.properties[QLatin1String(row.property)];
            EXPECT_EQ(property.id, QLatin1String(row.id)) << what;
            EXPECT_EQ(property.pid, row.pid) << what;
            EXPECT_EQ(property.type, QLatin1String(row.type)) << what;
            EXPECT_EQ(property.optional, row.optional) << what;
        }
    }
    // The written objects carry those definitions: the linked file holds the
    // WAVE descriptors and locators, the embedded one the PCM descriptors.
    for (const auto& row : rows) {
        if (row.heldBy == nullptr)
            continue;
        const std::string what =
            std::string(row.owner) + (row.property ? "." : "") + (row.property ? row.property : "");
        bool held = false;
        for (const auto& report : reports) {
            const QString holder = report.classes.value(QLatin1String(row.heldBy)).id;
            if (!report.objectPids.contains(holder))
                continue;
            held = held || row.property == nullptr || report.objectPids[holder].contains(row.pid);
        }
        EXPECT_TRUE(held) << what << " in a " << row.heldBy;
    }
}

// Telling property rows of those classes, and of the properties the exporter's
// own classes carry beside the ones it writes: local identifier, name, type and
// whether it may be left out.
TEST(AafSchema, ObjectModelProperties)
{
    Installed schema;
    const Schema tables = schema.schema();
    const PropertyRow rows[] = {
        {"OperationGroup", 0x0B01, "Operation", nullptr, "OperationDefinitionWeakReference", false},
        {"OperationGroup", 0x0B02, "InputSegments", nullptr, "kAAFTypeID_SegmentStrongReferenceVector", true},
        {"Transition", 0x1802, "CutPoint", nullptr, "aafPositionType", false},
        {"TaggedValue", 0x5003, "Value", nullptr, "aafIndirect", false},
        {"KLVData", 0x5101, "Value", nullptr, "aafOpaque", false},
        {"VaryingValue", 0x4E02, "PointList", nullptr, "kAAFTypeID_ControlPointStrongReferenceVector", false},
        {"Parameter", 0x4C01, "Definition", nullptr, "AUID", false},
        {"DescriptiveMarker", 0x6102, "DescribedSlots", nullptr, "UInt32Set", true},
        {"PluginDefinition", 0x2203, "PluginCategory", nullptr, "PluginCategoryType", false},
        {"PluginDefinition", 0x2216, "DefinitionObject", nullptr, "AUID", true},
        {"TypeDefinitionGenericCharacter", 0xFFBC, "CharacterSize", nullptr, "aafUInt8", false},
        {"Header", 0x3B08, "PrimaryMob", nullptr, "MobWeakReference", true},
        {"Mob", 0x4406, "UserComments", nullptr, "kAAFTypeID_TaggedValueStrongReferenceVector", true},
        {"Component", 0x0203, "KLVData", nullptr, "kAAFTypeID_KLVDataStrongReferenceVector", true},
        {"SourceClip", 0x1203, "FadeInType", nullptr, "FadeType", true},
    };
    expectProperties(tables, rows);
}

// The generator refuses a table in which one identifier names two things, or
// a local identifier or type is ambiguous, and builds the same table without
// the fault.
TEST(AafSchema, GeneratorRefusesAmbiguousTables)
{
    const QString base = QStringLiteral(
        "class InterchangeObject 0d010101-0101-0100-060e-2b3402060101 InterchangeObject abstract\n"
        "    0102 Generation 05200701-0800-0000-060e-2b3401010102 aafUInt8 optional\n"
        "class Filler 0d010101-0101-0900-060e-2b3402060101 InterchangeObject concrete\n"
        "    0202 Length 07020201-0103-0000-060e-2b3401010102 aafUInt8 optional\n"
        "type integer aafUInt8 01010100-0000-0000-060e-2b3401040101 1 unsigned\n"
        "datadef DataDef_Picture 01030202-0100-0000-060e-2b3404010101\n"
        "datadef DataDef_Sound 01030202-0200-0000-060e-2b3404010101\n");
    const struct {
        const char* what;
        const char* from; // replaced in the base table; null: the base table
        const char* to;
        const char* message; // null: builds
    } cases[] = {
        {"the base table", nullptr, nullptr, nullptr},
        {"a property with its class's identifier", "0202 Length 07020201-0103-0000-060e-2b3401010102",
         "0202 Length 0d010101-0101-0900-060e-2b3402060101", "identifier used twice"},
        {"two properties with one identifier", "0202 Length 07020201-0103-0000-060e-2b3401010102",
         "0202 Length 05200701-0800-0000-060e-2b3401010102", "identifier used twice"},
        {"a type with a class's identifier", "aafUInt8 01010100-0000-0000-060e-2b3401040101",
         "aafUInt8 0d010101-0101-0100-060e-2b3402060101", "identifier used twice"},
        {"two data definitions with one key", "DataDef_Sound 01030202-0200-0000-060e-2b3404010101",
         "DataDef_Sound 01030202-0100-0000-060e-2b3404010101", "definition identifier used twice"},
        {"one local identifier twice in a class", "aafUInt8 optional\ntype",
         "aafUInt8 optional\n    0202 Size 04060102-0000-0000-060e-2b3401010101 aafUInt8 optional\ntype",
         "local identifier used twice"},
        {"an unknown type", "0202 Length 07020201-0103-0000-060e-2b3401010102 aafUInt8",
         "0202 Length 07020201-0103-0000-060e-2b3401010102 aafLengthType", "unknown type"},
    };
    QTemporaryDir dir;
    for (const auto& row : cases) {
        QString table = base;
        if (row.from != nullptr) {
            ASSERT_TRUE(table.contains(QLatin1String(row.from))) << row.what;
            table.replace(QLatin1String(row.from), QLatin1String(row.to));
        }
        const QString tablePath = dir.filePath(QStringLiteral("table.txt"));
        const QString output = dir.filePath(QStringLiteral("schema.cpp"));
        QFile::remove(output);
        testkit::writeFile(tablePath, table.toUtf8());
        QProcess generator;
        generator.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TG_MAKE_SCHEMA), output, tablePath});
        ASSERT_TRUE(generator.waitForFinished(60000)) << row.what;
        const QString error = QString::fromUtf8(generator.readAllStandardError());
        if (row.message == nullptr) {
            EXPECT_EQ(generator.exitCode(), 0) << row.what << ": " << error.toStdString();
            EXPECT_TRUE(QFile::exists(output)) << row.what;
        } else {
            EXPECT_NE(generator.exitCode(), 0) << row.what;
            EXPECT_TRUE(error.contains(QLatin1String(row.message))) << row.what << ": " << error.toStdString();
            EXPECT_FALSE(QFile::exists(output)) << row.what;
        }
    }
}

TEST(AafSchema, RecordRules)
{
    const QByteArray classID(16, '\x01');
    const struct {
        const char* what;
        QByteArray records;
        bool valid;
    } cases[] = {
        {"empty", {}, true},
        {"one storage", record(0, 1, "A", classID), true},
        {"level 2 after a level-0 storage", record(0, 1, "A", classID) + record(2, 0, "s", "x"), false},
        {"level 1 with nothing open", record(1, 0, "s", "x"), false},
        {"kind 2", record(0, 2, "A", classID), false},
        {"empty name", record(0, 0, "", "x"), false},
        {"name of 32 bytes", record(0, 0, QByteArray(32, 'n'), "x"), false},
        {"name of 31 bytes", record(0, 0, QByteArray(31, 'n'), "x"), true},
        {"payload past the end", record(0, 0, "s", "xyz").chopped(1), false},
        {"storage of 15 bytes", record(0, 1, "A", classID.first(15)), false},
        {"1 stray byte", record(0, 1, "A", classID) + QByteArray(1, '\0'), false},
        {"6 stray bytes", record(0, 1, "A", classID) + QByteArray(6, '\0'), false},
    };
    for (const auto& row : cases) {
        AAFCompoundFile file;
        if (row.valid) {
            EXPECT_NO_THROW(AAFSchema::installRecords(file, 0, row.records)) << row.what;
        } else {
            try {
                AAFSchema::installRecords(file, 0, row.records);
                ADD_FAILURE() << row.what;
            } catch (const AAFError& error) {
                EXPECT_EQ(error.kind(), AAFError::Kind::invalidSchema) << row.what;
            }
        }
    }
}

TEST(AafSchema, PlacementFollowsTheStack)
{
    const QByteArray classID(16, '\x01');
    AAFCompoundFile file;
    const int header = file.object(QStringLiteral("Header-2"), 0x2F, 0);
    AAFSchema::installRecords(file, header,
                              record(0, 1, "A", classID) + record(1, 0, "s", "x") + record(1, 1, "B", classID)
                                  + record(2, 0, "t", "y") + record(2, 0, "u", "z") + record(1, 0, "v", "w")
                                  + record(0, 0, "Dictionary-3b04", "d") + record(0, 1, "Dictionary-3b04", classID));
    const auto& e = file.entries();
    const auto nameAt = [&](int i) { return e[static_cast<std::size_t>(i)].name; };
    // A under the root; s, B and v under A; t and u under B (the stream t pushed nothing).
    const int a = 2;
    EXPECT_EQ(nameAt(a), QStringLiteral("A"));
    EXPECT_EQ(e[a].children, (std::vector<int>{3, 4, 7}));
    EXPECT_EQ(e[4].children, (std::vector<int>{5, 6}));
    // A level-0 stream named like the Dictionary stays under the root; the storage goes under the Header.
    EXPECT_EQ(e[0].children, (std::vector<int>{1, 2, 8}));
    EXPECT_EQ(e[header].children, (std::vector<int>{9}));
}

} // namespace
} // namespace tapegrove
