#include "archive/sector_map_reader.h"

#include "base/errors.h"
#include "base/json_fields.h"
#include "base/regular_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <new>

namespace tapegrove::SectorMapReader {

std::optional<std::vector<std::int64_t>> parse(QByteArrayView json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue bad = document.object().value(QLatin1StringView("bad"));
    if (!bad.isArray())
        return std::nullopt;
    const QJsonArray list = bad.toArray();
    std::vector<std::int64_t> sectors;
    sectors.reserve(static_cast<std::size_t>(list.size()));
    for (const QJsonValue& element : list) {
        const std::optional<std::int64_t> sector = jsonInteger(element);
        if (!sector)
            return std::nullopt;
        sectors.push_back(*sector);
    }
    return sectors;
}

std::vector<std::int64_t> place(std::vector<std::int64_t> listed, std::int64_t shift, std::int64_t sectors)
{
    // Compare before subtracting: a hostile number near the 64-bit limits must
    // not overflow.
    std::erase_if(listed, [&](std::int64_t s) { return s < shift || s - shift >= sectors; });
    for (std::int64_t& s : listed)
        s -= shift;
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    return listed;
}

std::int64_t sizeLimit(std::int64_t sectors)
{
    constexpr std::int64_t kBytesPerSector = 32; // 20 digits, ", " or ",\n" and indentation
    constexpr std::int64_t kRest = 64 * 1024;    // the other members
    return std::max<std::int64_t>(sectors, 0) * kBytesPerSector + kRest;
}

std::optional<std::vector<std::int64_t>> read(const QString& path, std::int64_t sectors)
{
    try {
        return parse(RegularFile(path).readAll(sizeLimit(sectors)));
    } catch (const ArchiveError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt; // a map too big to parse is no usable map
    }
}

} // namespace tapegrove::SectorMapReader
