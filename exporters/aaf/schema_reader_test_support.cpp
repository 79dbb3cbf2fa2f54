#include "exporters/aaf/schema_reader_test_support.h"

#include "exporters/aaf/aaf_graph.h"
#include "exporters/aaf/compound_file.h"

namespace tapegrove::testkit {

namespace {

void flatten(const AAFCompoundFile& file, int index, const QString& path, AafTree& tree)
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

std::vector<SchemaDefinition> definitions(const AafTree& tree, const QString& dictionary, const QString& set)
{
    std::vector<SchemaDefinition> out;
    for (const QString& path : setElements(tree, dictionary, set)) {
        const auto p = tree.properties(path);
        out.push_back({path, aafText(p.value(0x1B02)), p.value(0x1B01), aafText(p.value(0x1B03))});
    }
    return out;
}

} // namespace

Properties AafTree::properties(const QString& storage) const
{
    return parseProperties(streams.value(storage + QStringLiteral("/properties")));
}

AafTree treeOf(const AAFCompoundFile& file)
{
    AafTree tree;
    flatten(file, 0, QString(), tree);
    return tree;
}

AafTree treeOf(const OleReport& report)
{
    return {report.clsids, report.streams};
}

QList<QByteArray> setKeys(const QByteArray& index)
{
    QList<QByteArray> keys;
    const auto n = static_cast<qsizetype>(le(index, 0, 4));
    for (qsizetype i = 0; i < n; ++i)
        keys << index.mid(15 + 24 * i + 8, 16);
    return keys;
}

QStringList setElements(const AafTree& tree, const QString& owner, const QString& set)
{
    QStringList paths;
    const QByteArray index = tree.stream(owner + QLatin1Char('/') + set + QStringLiteral(" index"));
    const auto n = index.size() < 4 ? 0 : static_cast<qsizetype>(le(index, 0, 4));
    for (qsizetype i = 0; i < n && 15 + 24 * (i + 1) <= index.size(); ++i)
        paths << owner + QLatin1Char('/') + AAFGraph::elementName(set, le(index, 15 + 24 * i, 4));
    return paths;
}

QByteArray weakKey(const QByteArray& value, int tag, std::uint16_t keyPid)
{
    if (value.size() != 21 || le(value, 0, 2) != static_cast<std::uint64_t>(tag) || le(value, 2, 2) != keyPid
        || value[4] != 16)
        return {};
    return value.mid(5);
}

QStringList aafTexts(const QByteArray& value)
{
    QStringList texts;
    QString current;
    for (qsizetype i = 0; i + 1 < value.size(); i += 2) {
        const auto unit = static_cast<char16_t>(le(value, i, 2));
        if (unit == 0) {
            texts << current;
            current.clear();
        } else {
            current.append(QChar(unit));
        }
    }
    return texts;
}

const SchemaClass* Schema::classAt(const QByteArray& id) const
{
    const auto at = classes.find(id);
    return at == classes.end() ? nullptr : &at->second;
}

const SchemaClass* Schema::byName(const QString& name) const
{
    return classNamed.contains(name) ? classAt(classNamed.value(name)) : nullptr;
}

QString Schema::className(const QByteArray& id) const
{
    const SchemaClass* c = classAt(id);
    return c == nullptr ? QString() : c->name;
}

std::vector<const SchemaClass*> Schema::lineage(const QByteArray& id) const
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

QStringList Schema::ancestors(const QString& name) const
{
    // By name, so that a parent missing from the schema shows as an empty name.
    QStringList out;
    for (QString at = name; byName(at) != nullptr && out.size() < 16;) {
        const QString parent = className(byName(at)->parent);
        if (parent == at)
            break;
        out << parent;
        at = parent;
    }
    return out;
}

bool Schema::descendsFrom(const QByteArray& id, const QString& ancestor) const
{
    for (const SchemaClass* c : lineage(id))
        if (c->name == ancestor)
            return true;
    return false;
}

bool Schema::isA(const QByteArray& id, const QByteArray& ancestor) const
{
    for (const SchemaClass* c : lineage(id))
        if (c->id == ancestor)
            return true;
    return false;
}

bool Schema::defines(const QByteArray& classID, std::uint16_t pid) const
{
    for (const SchemaClass* c : lineage(classID))
        if (c->properties.count(pid))
            return true;
    return false;
}

bool Schema::resolves(const QByteArray& reference) const
{
    if (reference.size() != 21 || static_cast<std::uint8_t>(reference[4]) != 16)
        return false;
    const auto tag = le(reference, 0, 2);
    const auto keyPID = le(reference, 2, 2);
    const QByteArray key = reference.mid(5);
    switch (tag) {
        case 0:
            return keyPID == 0x0005 && classes.count(key);
        case 1:
            return keyPID == 0x0005 && types.contains(key);
        case 2:
            return keyPID == 0x1B01 && dataKeys.contains(key);
        case 3:
            return keyPID == 0x1B01 && containerKeys.contains(key);
        default:
            return false;
    }
}

Schema readSchema(const AafTree& tree)
{
    Schema schema;
    const QString meta = QStringLiteral("MetaDictionary-1");
    for (const QString& path : setElements(tree, meta, QStringLiteral("ClassDefinitions-3"))) {
        ++schema.classElements;
        const auto p = tree.properties(path);
        SchemaClass c{aafText(p.value(0x0006)), p.value(0x0005), p.value(0x0008).mid(5), p.value(0x000A) == "\x01", {}};
        for (const QString& element : setElements(tree, path, QStringLiteral("Properties-9"))) {
            const auto q = tree.properties(element);
            const SchemaProperty property{aafText(q.value(0x0006)),
                                          q.value(0x0005),
                                          c.id,
                                          q.value(0x000B),
                                          static_cast<std::uint16_t>(le(q.value(0x000D), 0, 2)),
                                          q.value(0x000C) == "\x01"};
            c.properties[property.pid] = property;
            schema.propertyList.push_back(property);
            schema.properties.insert(property.id, property);
        }
        schema.classNamed.insert(c.name, c.id);
        schema.classes[c.id] = c;
    }
    for (const QString& path : setElements(tree, meta, QStringLiteral("TypeDefinitions-4"))) {
        ++schema.typeElements;
        SchemaType type;
        type.properties = tree.properties(path);
        type.name = aafText(type.properties.value(0x0006));
        type.id = type.properties.value(0x0005);
        type.kind = schema.className(tree.storages.value(path));
        const QByteArray members = tree.stream(path + QStringLiteral("/MemberTypes-1c index"));
        for (qsizetype i = 0; i < (members.isEmpty() ? 0 : static_cast<qsizetype>(le(members, 0, 4))); ++i)
            type.members << members.mid(9 + 16 * i, 16);
        schema.typeNamed.insert(type.name, type.id);
        schema.types.insert(type.id, type);
    }
    const QString dictionary = QStringLiteral("Header-2/Dictionary-3b04");
    schema.data = definitions(tree, dictionary, QStringLiteral("DataDefinitions-2605"));
    schema.containers = definitions(tree, dictionary, QStringLiteral("Containe-nitions-2608"));
    schema.codecs = definitions(tree, dictionary, QStringLiteral("CodecDefinitions-2607"));
    for (const SchemaDefinition& d : schema.data)
        schema.dataKeys.insert(d.id);
    for (const SchemaDefinition& d : schema.containers)
        schema.containerKeys.insert(d.id);
    return schema;
}

} // namespace tapegrove::testkit
