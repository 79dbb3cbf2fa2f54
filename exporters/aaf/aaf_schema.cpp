#include "exporters/aaf/aaf_schema.h"

#include "exporters/aaf/aaf_schema_data.h"

#include <zlib.h>

#include <vector>

namespace tapegrove::AAFSchema {

QByteArray records()
{
    QByteArray out(static_cast<qsizetype>(AAFSchemaData::recordBytes), Qt::Uninitialized);
    uLongf size = static_cast<uLongf>(out.size());
    if (::uncompress(reinterpret_cast<Bytef*>(out.data()), &size, AAFSchemaData::compressed,
                     static_cast<uLong>(AAFSchemaData::compressedSize))
            != Z_OK
        || size != static_cast<uLongf>(out.size()))
        throw AAFError::invalidSchema();
    return out;
}

void install(AAFCompoundFile& file, int header)
{
    installRecords(file, header, records());
}

void installRecords(AAFCompoundFile& file, int header, QByteArrayView data)
{
    std::vector<int> stack{0};
    qsizetype position = 0;
    while (position < data.size()) {
        if (data.size() - position < 7)
            throw AAFError::invalidSchema();
        const auto level = static_cast<std::uint8_t>(data[position]);
        const auto kind = static_cast<std::uint8_t>(data[position + 1]);
        const auto nameLength = static_cast<std::uint8_t>(data[position + 2]);
        const std::uint64_t payloadLength = aafRead(data, position + 3, 4);
        if (level >= stack.size() || kind > 1 || nameLength < 1 || nameLength > 31)
            throw AAFError::invalidSchema();
        const auto rest = static_cast<std::uint64_t>(data.size() - position - 7);
        if (nameLength + payloadLength > rest)
            throw AAFError::invalidSchema();
        stack.resize(static_cast<std::size_t>(level) + 1);
        const QString name = QString::fromUtf8(data.sliced(position + 7, nameLength));
        const QByteArrayView payload = data.sliced(position + 7 + nameLength, static_cast<qsizetype>(payloadLength));
        position += 7 + nameLength + static_cast<qsizetype>(payloadLength);

        AAFCompoundFile::Entry entry;
        entry.name = name;
        if (kind == 1) {
            if (payload.size() != 16)
                throw AAFError::invalidSchema();
            entry.kind = 1;
            entry.classID = payload.toByteArray();
            entry.start = 0;
            const int parent = (level == 0 && name == QLatin1String("Dictionary-3b04")) ? header : stack[level];
            stack.push_back(file.add(std::move(entry), parent));
        } else {
            entry.kind = 2;
            entry.payload = payload.toByteArray();
            entry.start = AAFCompoundFile::endOfChain;
            file.add(std::move(entry), stack[level]);
        }
    }
}

} // namespace tapegrove::AAFSchema
