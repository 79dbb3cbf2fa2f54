#include "playback/binary_plist.h"

#include "base/errors.h"

#include <QtEndian>

#include <bit>
#include <limits>

namespace tapegrove {

PlistValue PlistValue::fromInteger(std::int64_t value)
{
    PlistValue v;
    v.kind = Kind::Integer;
    v.integer = value;
    return v;
}

PlistValue PlistValue::fromData(QByteArray bytes)
{
    PlistValue v;
    v.kind = Kind::Data;
    v.data = std::move(bytes);
    return v;
}

PlistValue PlistValue::fromString(QString text)
{
    PlistValue v;
    v.kind = Kind::String;
    v.string = std::move(text);
    return v;
}

PlistValue PlistValue::dictionary(std::vector<std::pair<QString, PlistValue>> entries)
{
    PlistValue v;
    v.kind = Kind::Dictionary;
    v.entries = std::move(entries);
    return v;
}

const PlistValue* PlistValue::find(const QString& key) const
{
    for (const auto& [name, value] : entries) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

namespace {

constexpr char kMagic[] = "bplist00";
constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kTrailerSize = 32;

void appendBigEndian(QByteArray& out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

int widthFor(std::uint64_t largest)
{
    if (largest <= 0xFF)
        return 1;
    if (largest <= 0xFFFF)
        return 2;
    if (largest <= 0xFFFFFFFFu)
        return 4;
    return 8;
}

// Objects are numbered in the order they are written: a dictionary, then its
// keys, then its values (each value's own objects right after it).
class Writer {
public:
    QByteArray run(const PlistValue& top)
    {
        const std::uint64_t count = countObjects(top);
        m_refWidth = widthFor(count);
        m_out.append(kMagic, kHeaderSize);
        write(top);
        const auto table = static_cast<std::uint64_t>(m_out.size());
        const int offsetWidth = widthFor(table);
        for (const std::uint64_t offset : m_offsets)
            appendBigEndian(m_out, offset, offsetWidth);
        m_out.append(6, '\0');
        m_out.append(static_cast<char>(offsetWidth));
        m_out.append(static_cast<char>(m_refWidth));
        appendBigEndian(m_out, count, 8);
        appendBigEndian(m_out, 0, 8); // the top object is the first
        appendBigEndian(m_out, table, 8);
        return m_out;
    }

private:
    static std::uint64_t countObjects(const PlistValue& value)
    {
        std::uint64_t count = 1;
        for (const auto& [key, child] : value.entries)
            count += 1 + countObjects(child);
        return count;
    }

    void marker(int type, std::uint64_t length)
    {
        if (length < 15) {
            m_out.append(static_cast<char>(type << 4 | static_cast<int>(length)));
        } else {
            m_out.append(static_cast<char>(type << 4 | 0xF));
            integer(static_cast<std::int64_t>(length));
        }
    }

    void integer(std::int64_t value)
    {
        // One, two and four-byte integers are unsigned; negatives take eight.
        const int width = value < 0 ? 8 : widthFor(static_cast<std::uint64_t>(value));
        m_out.append(static_cast<char>(0x10 | std::countr_zero(static_cast<unsigned>(width))));
        appendBigEndian(m_out, static_cast<std::uint64_t>(value), width);
    }

    void string(const QString& text)
    {
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            marker(0x5, static_cast<std::uint64_t>(text.size()));
            m_out.append(text.toLatin1());
        } else {
            marker(0x6, static_cast<std::uint64_t>(text.size()));
            for (const QChar c : text)
                appendBigEndian(m_out, c.unicode(), 2);
        }
    }

    // Writes `value` as object number m_offsets.size(); returns that number.
    std::uint64_t write(const PlistValue& value)
    {
        const std::uint64_t number = m_offsets.size();
        m_offsets.push_back(static_cast<std::uint64_t>(m_out.size()));
        switch (value.kind) {
            case PlistValue::Kind::Integer:
                integer(value.integer);
                break;
            case PlistValue::Kind::Data:
                marker(0x4, static_cast<std::uint64_t>(value.data.size()));
                m_out.append(value.data);
                break;
            case PlistValue::Kind::String:
                string(value.string);
                break;
            case PlistValue::Kind::Dictionary: {
                marker(0xD, value.entries.size());
                // References are known before the objects are written: keys
                // follow the dictionary in order, then each value's subtree.
                const qsizetype refs = m_out.size();
                m_out.append(static_cast<qsizetype>(2 * value.entries.size()) * m_refWidth, '\0');
                std::vector<std::uint64_t> keys;
                std::vector<std::uint64_t> values;
                for (const auto& [key, child] : value.entries) {
                    keys.push_back(m_offsets.size());
                    m_offsets.push_back(static_cast<std::uint64_t>(m_out.size()));
                    string(key);
                }
                for (const auto& [key, child] : value.entries)
                    values.push_back(write(child));
                QByteArray packed;
                for (const std::uint64_t ref : keys)
                    appendBigEndian(packed, ref, m_refWidth);
                for (const std::uint64_t ref : values)
                    appendBigEndian(packed, ref, m_refWidth);
                m_out.replace(refs, packed.size(), packed);
                break;
            }
        }
        return number;
    }

    QByteArray m_out;
    std::vector<std::uint64_t> m_offsets;
    int m_refWidth = 1;
};

[[noreturn]] void invalid()
{
    throw ArchiveError(QStringLiteral("Lista de propriedades inválida."));
}

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    PlistValue run()
    {
        if (m_bytes.size() < kHeaderSize + kTrailerSize || m_bytes.first(kHeaderSize) != QByteArrayView(kMagic))
            invalid();
        const qsizetype trailer = m_bytes.size() - kTrailerSize;
        m_offsetWidth = static_cast<int>(byteAt(trailer + 6));
        m_refWidth = static_cast<int>(byteAt(trailer + 7));
        const std::uint64_t count = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        const std::uint64_t table = bigEndian(trailer + 24, 8);
        if (!validWidth(m_offsetWidth) || !validWidth(m_refWidth) || count == 0 || top >= count
            || table < static_cast<std::uint64_t>(kHeaderSize) || table > static_cast<std::uint64_t>(trailer)
            || count > (static_cast<std::uint64_t>(trailer) - table) / static_cast<std::uint64_t>(m_offsetWidth))
            invalid();
        m_count = count;
        m_table = static_cast<qsizetype>(table);
        m_objectsEnd = m_table;
        // Every object is at least its marker byte: no file can make us do
        // more than a few times its size in work or copies.
        m_budget = 4 * m_bytes.size() + 64;
        return object(top, 0);
    }

private:
    static bool validWidth(int width) { return width == 1 || width == 2 || width == 4 || width == 8; }

    std::uint8_t byteAt(qsizetype at) const
    {
        if (at < 0 || at >= m_bytes.size())
            invalid();
        return static_cast<std::uint8_t>(m_bytes[at]);
    }

    std::uint64_t bigEndian(qsizetype at, int width) const
    {
        if (at < 0 || width > m_bytes.size() - at)
            invalid();
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | static_cast<std::uint8_t>(m_bytes[at + i]);
        return value;
    }

    void spend(qsizetype amount)
    {
        m_budget -= amount + 1;
        if (m_budget < 0)
            invalid();
    }

    // [at, at + length) must lie among the objects, before the offset table.
    void needs(qsizetype at, std::uint64_t length) const
    {
        if (at < kHeaderSize || at > m_objectsEnd || length > static_cast<std::uint64_t>(m_objectsEnd - at))
            invalid();
    }

    qsizetype offsetOf(std::uint64_t number) const
    {
        if (number >= m_count)
            invalid();
        const std::uint64_t offset = bigEndian(m_table + static_cast<qsizetype>(number) * m_offsetWidth, m_offsetWidth);
        if (offset < static_cast<std::uint64_t>(kHeaderSize) || offset >= static_cast<std::uint64_t>(m_objectsEnd))
            invalid();
        return static_cast<qsizetype>(offset);
    }

    // An integer object at `at`; `at` moves past it.
    std::int64_t integerAt(qsizetype& at) const
    {
        const std::uint8_t marker = byteAt(at);
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            invalid();
        const int width = 1 << (marker & 0x0F);
        needs(at + 1, static_cast<std::uint64_t>(width));
        const std::uint64_t raw = bigEndian(at + 1, width);
        at += 1 + width;
        return static_cast<std::int64_t>(raw); // eight bytes are two's complement
    }

    // The length of the object at `at` and where its contents start.
    std::uint64_t lengthAt(qsizetype at, qsizetype& contents) const
    {
        const std::uint8_t marker = byteAt(at);
        contents = at + 1;
        if ((marker & 0x0F) != 0x0F)
            return marker & 0x0F;
        const std::int64_t length = integerAt(contents);
        if (length < 0)
            invalid();
        return static_cast<std::uint64_t>(length);
    }

    PlistValue object(std::uint64_t number, int depth)
    {
        // Our caches are two levels deep; a reference cycle ends here too.
        if (depth > 16)
            invalid();
        qsizetype at = offsetOf(number);
        const std::uint8_t marker = byteAt(at);
        qsizetype contents = 0;
        switch (marker >> 4) {
            case 0x1: {
                spend(8);
                return PlistValue::fromInteger(integerAt(at));
            }
            case 0x4: {
                const std::uint64_t length = lengthAt(at, contents);
                needs(contents, length);
                spend(static_cast<qsizetype>(length));
                return PlistValue::fromData(m_bytes.sliced(contents, static_cast<qsizetype>(length)).toByteArray());
            }
            case 0x5:
            case 0x6:
                return PlistValue::fromString(stringAt(number));
            case 0xD: {
                const std::uint64_t count = lengthAt(at, contents);
                if (count > static_cast<std::uint64_t>(m_objectsEnd) / 2 / static_cast<std::uint64_t>(m_refWidth))
                    invalid();
                needs(contents, 2 * count * static_cast<std::uint64_t>(m_refWidth));
                spend(static_cast<qsizetype>(count) * 2);
                std::vector<std::pair<QString, PlistValue>> entries;
                entries.reserve(count);
                for (std::uint64_t i = 0; i < count; ++i) {
                    const qsizetype keyRef = contents + static_cast<qsizetype>(i) * m_refWidth;
                    const qsizetype valueRef = contents + static_cast<qsizetype>(count + i) * m_refWidth;
                    QString key = stringAt(bigEndian(keyRef, m_refWidth));
                    entries.emplace_back(std::move(key), object(bigEndian(valueRef, m_refWidth), depth + 1));
                }
                return PlistValue::dictionary(std::move(entries));
            }
            default:
                invalid();
        }
    }

    QString stringAt(std::uint64_t number)
    {
        qsizetype contents = 0;
        const qsizetype at = offsetOf(number);
        const std::uint8_t marker = byteAt(at);
        const std::uint64_t length = lengthAt(at, contents);
        if (marker >> 4 == 0x5) {
            needs(contents, length);
            spend(static_cast<qsizetype>(length) * 2);
            const QByteArrayView text = m_bytes.sliced(contents, static_cast<qsizetype>(length));
            for (const char c : text) {
                if (static_cast<unsigned char>(c) >= 0x80)
                    invalid();
            }
            return QString::fromLatin1(text);
        }
        if (marker >> 4 == 0x6) {
            if (length > std::numeric_limits<std::uint64_t>::max() / 2)
                invalid();
            needs(contents, 2 * length);
            spend(static_cast<qsizetype>(length) * 2);
            QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
            for (qsizetype i = 0; i < static_cast<qsizetype>(length); ++i)
                text[i] = QChar(static_cast<char16_t>(bigEndian(contents + 2 * i, 2)));
            return text;
        }
        invalid();
    }

    QByteArrayView m_bytes;
    int m_offsetWidth = 1;
    int m_refWidth = 1;
    std::uint64_t m_count = 0;
    qsizetype m_table = 0;
    qsizetype m_objectsEnd = 0;
    qsizetype m_budget = 0;
};

} // namespace

QByteArray BinaryPlist::encode(const PlistValue& top)
{
    return Writer().run(top);
}

PlistValue BinaryPlist::decode(QByteArrayView bytes)
{
    return Reader(bytes).run();
}

} // namespace tapegrove
