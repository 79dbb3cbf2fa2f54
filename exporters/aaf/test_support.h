#pragma once

// Test-only helpers of the AAF writer's tests: an independent reader of
// Compound Files (Python's olefile) and a reader of the property streams.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tapegrove::testkit {

// What olefile makes of a Compound File: every storage and stream by its path
// ("Header-2/Content-3b03/properties"), with stream contents.
struct OleReport {
    bool ok = false;
    QString error;
    QStringList order;                 // paths as olefile lists them
    QMap<QString, QByteArray> streams; // stream path -> content
    QMap<QString, QByteArray> clsids;  // storage path -> 16-byte class identifier
    QByteArray rootClsid;
    std::int64_t miniStreamSize = -1; // the root entry's size
};

// Reads the file with /usr/bin/python3 and olefile. Stream contents larger
// than `contentLimit` bytes are left out (their size is still checked by olefile).
OleReport readOle(const QString& path, qint64 contentLimit = 64 * 1024 * 1024);

// The definitions an AAF file's MetaDictionary holds, as a reader that knows
// only the Compound File layout and the properties stream form finds them
// (olefile and a few lines of Python, none of the writer's code): each class
// definition by name, and the local identifiers the stored objects of each
// class carry. Identifiers are in the AAF text form, lower case.
struct DefinitionReport {
    struct PropertyDefinition {
        QString id;
        int pid = -1;
        QString type;
        bool optional = false;
    };
    struct ClassDefinition {
        QString id;
        QMap<QString, PropertyDefinition> properties; // by name
    };
    bool ok = false;
    QString error;
    QMap<QString, ClassDefinition> classes; // by name
    QMap<QString, QList<int>> objectPids;   // class identifier -> pids its objects carry
};
DefinitionReport readDefinitions(const QString& path);

// One property of a "properties" stream.
struct Property {
    std::uint16_t pid = 0;
    std::uint16_t form = 0;
    QByteArray value;
};

// Parses a "properties" stream; empty with `ok` false when malformed.
struct Properties {
    bool ok = false;
    std::vector<Property> list;
    const Property* find(std::uint16_t pid) const;
    QByteArray value(std::uint16_t pid) const;
};
Properties parseProperties(const QByteArray& stream);

// The text of an aafString value (UTF-16LE with terminator).
QString aafText(const QByteArray& value);

// Little-endian unsigned integer of `width` bytes.
std::uint64_t le(const QByteArray& bytes, qsizetype offset, int width);

// Writes a PCM WAV (format tag 1) with the given interleaved sample bytes.
QByteArray pcmWav(int channels, int rate, int bits, const QByteArray& samples);

// Writes `bytes` to `path` (replacing), for fixtures.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace tapegrove::testkit
