#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tapegrove {

// V-Tracks shown and exported together.
struct TrackGroup {
    // Automatic groups: the member ids joined with ","; groups made by hand: an
    // upper-case UUID.
    QString id;
    QString name;                // "" for automatic groups
    QStringList trackIDs;        // members in display order
    std::int64_t colorIndex = 0; // any value; taken modulo 10 by groupColor
    std::int64_t simultaneousPasses = 0;
    QStringList copiedTrackIDs; // members playing a take another V-Track also plays
    bool edited = false;

    friend bool operator==(const TrackGroup&, const TrackGroup&) = default;
};

// All seven keys are written and all are required on reading (a missing key or
// a wrong type throws ArchiveError).
QJsonObject toJson(const TrackGroup& group);
TrackGroup trackGroupFromJson(const QJsonObject& object);

} // namespace tapegrove
