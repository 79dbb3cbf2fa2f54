#include "archive/song_model.h"

#include "base/json_fields.h"
#include "base/number_text.h"

#include <QJsonArray>

#include <algorithm>

namespace tapegrove {

QString AudioTrack::id() const
{
    return integerText(track) + QLatin1Char('-') + integerText(vtrack);
}

std::int64_t AudioTrack::start() const
{
    if (events.empty())
        return 0;
    return std::min_element(events.begin(), events.end(),
                            [](const AudioEvent& a, const AudioEvent& b) { return a.start < b.start; })
        ->start;
}

std::int64_t AudioTrack::end() const
{
    if (events.empty())
        return 0;
    return std::max_element(events.begin(), events.end(),
                            [](const AudioEvent& a, const AudioEvent& b) { return a.end < b.end; })
        ->end;
}

QString MusicProject::modeName() const
{
    return recordingMode().name();
}

bool MusicProject::supported() const
{
    return recordingMode().supported();
}

namespace {

const std::uint8_t* bytes(const QByteArray& data)
{
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

} // namespace

ArchiveVolume::ArchiveVolume(QString url, QByteArray data, std::vector<std::int64_t> bad, bool mapFound,
                             QStringList parts)
    : url(std::move(url)), data(std::move(data)), bad(std::move(bad)), mapFound(mapFound), parts(std::move(parts))
{}

std::optional<Sha256Digest> ArchiveVolume::dataDigest() const
{
    // The storage keeps the viewed memory alive, so the same address and size
    // within it are the same bytes the digest was computed over.
    if (!storage || knownDigest.at != data.constData() || knownDigest.size != data.size())
        return std::nullopt;
    const auto begin = reinterpret_cast<std::uintptr_t>(storage->data());
    const auto at = reinterpret_cast<std::uintptr_t>(knownDigest.at);
    if (at < begin || at - begin > storage->size()
        || static_cast<std::size_t>(knownDigest.size) > storage->size() - (at - begin))
        return std::nullopt;
    return knownDigest.value;
}

QString ArchiveVolume::backupID() const
{
    if (data.size() < 36)
        return {};
    return QString::fromLatin1(data.mid(32, 4).toHex());
}

int ArchiveVolume::index() const
{
    if (data.size() < 42)
        return 0;
    return bytes(data)[38] << 8 | bytes(data)[39];
}

int ArchiveVolume::total() const
{
    if (data.size() < 42)
        return 1;
    const int stored = bytes(data)[40] << 8 | bytes(data)[41];
    return stored == 0 ? 1 : stored;
}

QJsonObject toJson(const ArchiveRecord& record)
{
    return QJsonObject{
        {QStringLiteral("name"), record.name},
        {QStringLiteral("header"), static_cast<qint64>(record.header)},
        {QStringLiteral("payload"), static_cast<qint64>(record.payload)},
        {QStringLiteral("size"), static_cast<qint64>(record.size)},
    };
}

QJsonObject toJson(const AudioEvent& event)
{
    return QJsonObject{
        {QStringLiteral("start"), static_cast<qint64>(event.start)},
        {QStringLiteral("end"), static_cast<qint64>(event.end)},
        {QStringLiteral("offset"), static_cast<qint64>(event.offset)},
        {QStringLiteral("take"), event.take},
    };
}

QJsonObject toJson(const AudioTrack& track)
{
    QJsonArray events;
    for (const AudioEvent& event : track.events)
        events.append(toJson(event));
    QJsonObject object{
        {QStringLiteral("track"), track.track},
        {QStringLiteral("vtrack"), track.vtrack},
        {QStringLiteral("events"), events},
    };
    if (track.name)
        object.insert(QStringLiteral("name"), *track.name);
    return object;
}

ArchiveRecord archiveRecordFromJson(const QJsonObject& object)
{
    return ArchiveRecord{
        requireString(object, "name"),
        requireInt(object, "header"),
        requireInt(object, "payload"),
        requireInt(object, "size"),
    };
}

AudioEvent audioEventFromJson(const QJsonObject& object)
{
    return AudioEvent{
        requireInt(object, "start"),
        requireInt(object, "end"),
        requireInt(object, "offset"),
        requireString(object, "take"),
    };
}

AudioTrack audioTrackFromJson(const QJsonObject& object)
{
    AudioTrack track;
    track.track = static_cast<int>(requireInt(object, "track", INT32_MIN, INT32_MAX));
    track.vtrack = static_cast<int>(requireInt(object, "vtrack", INT32_MIN, INT32_MAX));
    for (const QJsonValue& event : requireArray(object, "events"))
        track.events.push_back(audioEventFromJson(requireObject(event, "events")));
    track.name = optionalString(object, "name");
    return track;
}

} // namespace tapegrove
