#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace tapegrove {

// The part of the binary property list format ("bplist00") that our caches
// use: dictionaries with text keys, integers, data and text. Reading checks
// every offset, count and size against the file, and refuses anything else.
struct PlistValue {
    enum class Kind { Integer, Data, String, Dictionary };

    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    QByteArray data;
    QString string;
    std::vector<std::pair<QString, PlistValue>> entries; // a dictionary's, in file order

    static PlistValue fromInteger(std::int64_t value);
    static PlistValue fromData(QByteArray bytes);
    static PlistValue fromString(QString text);
    static PlistValue dictionary(std::vector<std::pair<QString, PlistValue>> entries);

    // A dictionary's value for `key`, or null.
    const PlistValue* find(const QString& key) const;

    friend bool operator==(const PlistValue&, const PlistValue&) = default;
};

namespace BinaryPlist {

QByteArray encode(const PlistValue& top);
// Throws ArchiveError "Lista de propriedades inválida." for anything outside
// the subset or the file's bounds (cycles included).
PlistValue decode(QByteArrayView bytes);

} // namespace BinaryPlist
} // namespace tapegrove
