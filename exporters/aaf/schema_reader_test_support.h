#pragma once

// Test-only reader of the AAF schema a file carries: the meta definitions
// (classes with their properties, types by kind) under MetaDictionary-1 and
// the Dictionary's definitions, read back from their "properties" streams
// through the set indexes, as a reader of the file would find them.

#include "exporters/aaf/test_support.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

namespace tapegrove {
class AAFCompoundFile;
}

namespace tapegrove::testkit {

// A written tree flattened to paths ("Header-2/Dictionary-3b04/properties"):
// storages with their class identifiers, streams with their bytes. Built from
// the writer's entries or from what olefile reads back from a file.
struct AafTree {
    QMap<QString, QByteArray> storages;
    QMap<QString, QByteArray> streams;

    QByteArray stream(const QString& path) const { return streams.value(path); }
    Properties properties(const QString& storage) const;
};
AafTree treeOf(const AAFCompoundFile& file);
AafTree treeOf(const OleReport& report);

// The keys of a set index stream (16-byte keys).
QList<QByteArray> setKeys(const QByteArray& index);
// The element storages of a set, in the order of its index stream.
QStringList setElements(const AafTree& tree, const QString& owner, const QString& set);

// The key of a weak reference value with the given tag and key pid, empty when
// the value is not one.
QByteArray weakKey(const QByteArray& value, int tag, std::uint16_t keyPid = 0x0005);
// The texts of an array of aafStrings, each ended by a zero character.
QStringList aafTexts(const QByteArray& value);

struct SchemaProperty {
    QString name;
    QByteArray id;
    QByteArray owner; // the class's identifier
    QByteArray type;  // the type's identifier
    std::uint16_t pid = 0;
    bool optional = false;
};

struct SchemaClass {
    QString name;
    QByteArray id;
    QByteArray parent;
    bool concrete = false;
    std::map<std::uint16_t, SchemaProperty> properties; // by local identifier
};

struct SchemaType {
    QString name;
    QByteArray id;
    QString kind; // the name of its meta class
    Properties properties;
    QList<QByteArray> members; // record member types
};

// One definition of a Dictionary set.
struct SchemaDefinition {
    QString path;
    QString name;
    QByteArray id;
    QString description;
};

struct Schema {
    std::map<QByteArray, SchemaClass> classes; // by identifier
    QHash<QString, QByteArray> classNamed;
    int classElements = 0;
    // Every property definition, in the order read (a pid used twice in one
    // class shows here but not in the class's map).
    std::vector<SchemaProperty> propertyList;
    QHash<QByteArray, SchemaProperty> properties; // by identifier
    QHash<QByteArray, SchemaType> types;          // by identifier
    QHash<QString, QByteArray> typeNamed;
    int typeElements = 0;
    std::vector<SchemaDefinition> data, containers, codecs;
    QSet<QByteArray> dataKeys, containerKeys;

    const SchemaClass* classAt(const QByteArray& id) const;
    const SchemaClass* byName(const QString& name) const;
    QByteArray idOf(const QString& name) const { return classNamed.value(name); }
    QString className(const QByteArray& id) const;
    SchemaType type(const QByteArray& id) const { return types.value(id); }
    QString typeName(const QByteArray& id) const { return types.value(id).name; }

    // The class and its ancestors, nearest first; stops at a missing class or a loop.
    std::vector<const SchemaClass*> lineage(const QByteArray& id) const;
    // The names of the class's ancestors, nearest first, up to the root class
    // (which is its own parent).
    QStringList ancestors(const QString& name) const;
    bool descendsFrom(const QByteArray& id, const QString& ancestor) const;
    bool isA(const QByteArray& id, const QByteArray& ancestor) const;
    // Does the class or one of its ancestors define the local identifier?
    bool defines(const QByteArray& classID, std::uint16_t pid) const;
    // Does a weak reference (tag, key pid, key size, key) name a definition of the schema?
    bool resolves(const QByteArray& reference) const;
};

Schema readSchema(const AafTree& tree);

} // namespace tapegrove::testkit
