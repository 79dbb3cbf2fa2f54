#include "exporters/aaf/aaf_schema.h"

#include "exporters/aaf/aaf_exporter.h"
#include "exporters/aaf/aaf_graph.h"
#include "exporters/aaf/test_support.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tapegrove {
namespace {

using testkit::le;
using testkit::parseProperties;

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

// The keys of a set index stream (16-byte keys).
QList<QByteArray> setKeys(const QByteArray& index)
{
    QList<QByteArray> keys;
    const auto n = static_cast<qsizetype>(le(index, 0, 4));
    for (qsizetype i = 0; i < n; ++i)
        keys << index.mid(15 + 24 * i + 8, 16);
    return keys;
}

// ---- The schema as a reader sees it ----------------------------------------

// A written tree flattened to paths ("Header-2/Dictionary-3b04/properties"):
// storages with their class identifiers, streams with their bytes. Built from
// the installed entries or from what olefile reads back from a file.
struct Tree {
    QMap<QString, QByteArray> storages;
    QMap<QString, QByteArray> streams;

    QByteArray stream(const QString& path) const { return streams.value(path); }
    testkit::Properties properties(const QString& storage) const
    {
        return parseProperties(streams.value(storage + QStringLiteral("/properties")));
    }
};

void flatten(const AAFCompoundFile& file, int index, const QString& path, Tree& tree)
{
    for (int child : file.entries()[static_cast<std::size_t>(index)].children) {
        const auto& entry = file.entries()[static_cast<std::size_t>(child)];
        const QString childPath = path.isEmpty() ? entry.name : path + QLatin1Char('/') + entry.name;
        if (entry.kind == 2) {
            tree.streams.insert(childPath, entry.payload);
        } else {
            tree.storages.insert(childPath, entry.classID);
            flatten(file, child, childPath, tree);
        }
    }
}

Tree treeOf(const AAFCompoundFile& file)
{
    Tree tree;
    flatten(file, 0, QString(), tree);
    return tree;
}

Tree treeOf(const testkit::OleReport& report)
{
    return {report.clsids, report.streams};
}

// The element storages of a set, in the order of its index stream.
QStringList setElements(const Tree& tree, const QString& owner, const QString& set)
{
    QStringList paths;
    const QByteArray index = tree.stream(owner + QLatin1Char('/') + set + QStringLiteral(" index"));
    const auto n = index.size() < 4 ? 0 : static_cast<qsizetype>(le(index, 0, 4));
    for (qsizetype i = 0; i < n && 15 + 24 * (i + 1) <= index.size(); ++i)
        paths << owner + QLatin1Char('/') + AAFGraph::elementName(set, le(index, 15 + 24 * i, 4));
    return paths;
}

struct SchemaClass {
    QString name;
    QByteArray parent;
    bool concrete = false;
    std::map<std::uint16_t, QByteArray> properties; // local pid -> type identifier
};

struct Definition {
    QString path;
    QString name;
    QByteArray id;
    QString description;
};

struct Schema {
    std::map<QByteArray, SchemaClass> classes;
    int classElements = 0;
    int propertyElements = 0;
    QSet<QByteArray> types;
    int typeElements = 0;
    std::vector<Definition> data, containers, codecs;
    QSet<QByteArray> dataKeys, containerKeys;

    const SchemaClass* byName(const QString& name) const
    {
        for (const auto& [id, c] : classes)
            if (c.name == name)
                return &c;
        return nullptr;
    }
    QByteArray idOf(const QString& name) const
    {
        for (const auto& [id, c] : classes)
            if (c.name == name)
                return id;
        return {};
    }
    // The class and its ancestors, nearest first; stops at a missing class or a loop.
    std::vector<const SchemaClass*> lineage(const QByteArray& id) const
    {
        std::vector<const SchemaClass*> out;
        QByteArray at = id;
        while (classes.count(at) && out.size() < classes.size()) {
            const SchemaClass& c = classes.at(at);
            out.push_back(&c);
            if (c.parent == at)
                break;
            at = c.parent;
        }
        return out;
    }
    bool descendsFrom(const QByteArray& id, const QString& ancestor) const
    {
        for (const SchemaClass* c : lineage(id))
            if (c->name == ancestor)
                return true;
        return false;
    }
    bool defines(const QByteArray& classID, std::uint16_t pid) const
    {
        for (const SchemaClass* c : lineage(classID))
            if (c->properties.count(pid))
                return true;
        return false;
    }
};

std::vector<Definition> definitions(const Tree& tree, const QString& dictionary, const QString& set)
{
    std::vector<Definition> out;
    for (const QString& path : setElements(tree, dictionary, set)) {
        const auto p = tree.properties(path);
        out.push_back({path, testkit::aafText(p.value(0x1B02)), p.value(0x1B01), testkit::aafText(p.value(0x1B03))});
    }
    return out;
}

Schema readSchema(const Tree& tree)
{
    Schema schema;
    const QString meta = QStringLiteral("MetaDictionary-1");
    for (const QString& path : setElements(tree, meta, QStringLiteral("ClassDefinitions-3"))) {
        ++schema.classElements;
        const auto p = tree.properties(path);
        SchemaClass c{testkit::aafText(p.value(0x0006)), p.value(0x0008).mid(5), p.value(0x000A) == "\x01", {}};
        for (const QString& property : setElements(tree, path, QStringLiteral("Properties-9"))) {
            ++schema.propertyElements;
            const auto q = tree.properties(property);
            c.properties[static_cast<std::uint16_t>(le(q.value(0x000D), 0, 2))] = q.value(0x000B);
        }
        schema.classes[p.value(0x0005)] = c;
    }
    for (const QString& path : setElements(tree, meta, QStringLiteral("TypeDefinitions-4"))) {
        ++schema.typeElements;
        schema.types.insert(tree.properties(path).value(0x0005));
    }
    const QString dictionary = QStringLiteral("Header-2/Dictionary-3b04");
    schema.data = definitions(tree, dictionary, QStringLiteral("DataDefinitions-2605"));
    schema.containers = definitions(tree, dictionary, QStringLiteral("Containe-nitions-2608"));
    schema.codecs = definitions(tree, dictionary, QStringLiteral("CodecDefinitions-2607"));
    for (const Definition& d : schema.data)
        schema.dataKeys.insert(d.id);
    for (const Definition& d : schema.containers)
        schema.containerKeys.insert(d.id);
    return schema;
}

// Does a weak reference (tag, key pid, key size, key) name a definition of the schema?
bool resolves(const Schema& schema, const QByteArray& reference)
{
    if (reference.size() != 21 || static_cast<std::uint8_t>(reference[4]) != 16)
        return false;
    const auto tag = le(reference, 0, 2);
    const auto keyPID = le(reference, 2, 2);
    const QByteArray key = reference.mid(5);
    switch (tag) {
        case 0:
            return keyPID == 0x0005 && schema.classes.count(key);
        case 1:
            return keyPID == 0x0005 && schema.types.contains(key);
        case 2:
            return keyPID == 0x1B01 && schema.dataKeys.contains(key);
        case 3:
            return keyPID == 0x1B01 && schema.containerKeys.contains(key);
        default:
            return false;
    }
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
};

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

    // Type definitions refer to types (tag 1) and classes (tag 0) of the schema.
    for (int child : file.entries()[meta].children) {
        if (!file.entries()[child].name.startsWith(QLatin1String("TypeDefinitions-4{")))
            continue;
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
    const Tree tree = treeOf(installed.file);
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
    const auto names = [](const std::vector<Definition>& defs) {
        QStringList out;
        for (const Definition& d : defs)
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
    const std::pair<const char*, const std::vector<Definition>*> sets[] = {
        {"DataDefinitions-2605", &schema.data},
        {"Containe-nitions-2608", &schema.containers},
        {"CodecDefinitions-2607", &schema.codecs}};
    for (const auto& [set, defs] : sets) {
        const QList<QByteArray> keys = setKeys(tree.stream(dictionary + QLatin1String(set) + QStringLiteral(" index")));
        QList<QByteArray> ids;
        for (const Definition& d : *defs)
            ids << d.id;
        EXPECT_EQ(keys, ids) << set;
        EXPECT_EQ(QSet<QByteArray>(keys.begin(), keys.end()).size(), keys.size()) << set;
    }

    // Only the data definitions carry a description; 94 of the 107 are empty.
    int empty = 0;
    for (const auto& [set, defs] : sets)
        for (const Definition& d : *defs) {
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
        {"Framewrapped_SMPTE_D10_525x5994I_30Mbps_PictureOnly", "060e2b34.04010101.0d010301.0201067f"},
        {"Clipwrapped_IECDV_UndefinedSource_25Mbps", "060e2b34.04010101.0d010301.02023f02"},
        {"Framewrapped_IECDV_625x50I_25Mbps_SMPTE322M", "060e2b34.04010101.0d010301.02020401"},
        {"Framewrapped_DVbased_720x50P_100Mbps", "060e2b34.04010101.0d010301.02026301"},
        {"Clipwrapped_DVbased_UndefinedSource", "060e2b34.04010101.0d010301.02027f02"},
        {"Framewrapped_MPEGES_VideoStream0_SID", "060e2b34.04010102.0d010301.02046001"},
        {"CustomClosedGOPwrapped_MPEGES_VideoStream1_SID", "060e2b34.04010102.0d010301.02046107"},
        {"Linewrapped_Uncompressed_625x50P_960_422", "060e2b34.04010101.0d010301.02050403"},
        {"Clipwrapped_Uncompressed_525x5994I_720_422", "060e2b34.04010101.0d010301.02050102"},
        {"Framewrapped_Broadcast_Wave_audio_data", "060e2b34.04010101.0d010301.02060100"},
        {"Clipwrapped_AES3_audio_data", "060e2b34.04010101.0d010301.02060400"},
        {"Customwrapped_Alaw_Audio", "060e2b34.04010103.0d010301.020a0300"},
        {"Clipwrapped_AVCByteStream_VideoStream0_SID", "060e2b34.0401010a.0d010301.020f6002"},
        {"Framewrapped_VC3", "060e2b34.0401010a.0d010301.02110100"},
        {"Clipwrapped_VC1", "060e2b34.0401010a.0d010301.02120200"},
        {"Generic_Essence_Multiple_Mappings", "060e2b34.04010103.0d010301.027f0100"},
    };
    for (const auto& row : labels) {
        const QString name = QStringLiteral("ContainerDef_MXFGC_") + QLatin1String(row.name);
        const auto at = std::find_if(schema.containers.begin(), schema.containers.end(),
                                     [&](const Definition& d) { return d.name == name; });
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
    EXPECT_TRUE(resolves(schema, fileClass->value));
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
        EXPECT_TRUE(resolves(schema, vector.mid(4, 5) + listed.back()));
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
    EXPECT_EQ(schema.propertyElements, 380);
    EXPECT_EQ(schema.typeElements, 164);
    EXPECT_EQ(schema.types.size(), 164);
    EXPECT_EQ(schema.data.size(), 13u);
    EXPECT_EQ(schema.containers.size(), 93u);
    ASSERT_EQ(schema.codecs.size(), 1u);
    // DNxHD essence is described by a CDCIDescriptor.
    const auto codec = treeOf(installed.file).properties(schema.codecs[0].path);
    EXPECT_EQ(codec.value(0x2301).mid(5), aafAUID(u"0d010101-0101-2800-060e-2b3402060101"));
    const SchemaClass* cdci = schema.byName(QStringLiteral("CDCIDescriptor"));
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
        const Tree tree = treeOf(report);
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
                    EXPECT_TRUE(resolves(schema, property.value)) << path << ": pid " << std::hex << property.pid;
                }
                if (property.form == 0x12) {
                    const QByteArray index = tree.stream(it.key() + QLatin1Char('/') + testkit::aafText(property.value)
                                                         + QStringLiteral(" index"));
                    ASSERT_GE(index.size(), 9) << path;
                    const auto n = static_cast<qsizetype>(le(index, 0, 4));
                    ASSERT_EQ(index.size(), 9 + 16 * n) << path;
                    for (qsizetype i = 0; i < n; ++i)
                        EXPECT_TRUE(resolves(schema, index.mid(4, 5) + index.mid(9 + 16 * i, 16))) << path;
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
