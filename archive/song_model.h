#pragma once

#include "archive/archive_record.h"
#include "archive/project_metadata.h"
#include "archive/recording_mode.h"
#include "base/large_buffer.h"
#include "base/sha256.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tapegrove {

// Byte offsets count from the first byte of the image data (the signature);
// sample positions are frames at the song's rate. All are 64-bit.
// ArchiveRecord lives in archive_record.h, since the song metadata holds records.

// One event of a V-Track: the take's audio from `offset` plays over [start, end).
struct AudioEvent {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t offset = 0;
    QString take; // "TAKE%04X"

    friend bool operator==(const AudioEvent&, const AudioEvent&) = default;
};

// One V-Track of a song that has at least one event.
struct AudioTrack {
    int track = 0;                  // 1-16
    int vtrack = 0;                 // 1-16
    std::vector<AudioEvent> events; // ordered by start
    std::optional<QString> name;    // the user's name; absent as read from disc

    // "track-vtrack" in plain decimal, e.g. "12-3".
    QString id() const;
    // Smallest event start and largest event end; 0 without events.
    std::int64_t start() const;
    std::int64_t end() const;

    friend bool operator==(const AudioTrack&, const AudioTrack&) = default;
};

// One song (a project, in the recorder's terms).
struct MusicProject {
    QString id; // image digest + "-" + index of the SONG record in the directory
    QString name;
    int sampleRate = 0; // 48000, 44100 or 32000
    int mode = 0;       // 0 MT1, 1 MT2, 5 MTP; anything else is unsupported
    std::vector<AudioTrack> tracks;
    std::map<QString, ArchiveRecord> takes;
    ProjectMetadata metadata;
    QStringList issues;
    QString vsName;

    RecordingMode recordingMode() const { return RecordingMode(mode); }
    QString modeName() const;
    bool supported() const;

    friend bool operator==(const MusicProject&, const MusicProject&) = default;
};

// One disc image as loaded from its files, or the discs of one backup joined.
struct ArchiveVolume {
    ArchiveVolume() = default;
    // Bytes of the caller's own: no storage, no known digest.
    ArchiveVolume(QString url, QByteArray data, std::vector<std::int64_t> bad, bool mapFound, QStringList parts);

    QString url;                   // the image data file (the first disc's when joined)
    QByteArray data;               // from the signature on, whole 2048-byte sectors
    std::vector<std::int64_t> bad; // unreadable sectors, counted in data from 0
    bool mapFound = false;
    QStringList parts; // the image data files, in disc order

    // When read from files or joined, `data` is a view of this memory (hundreds
    // of megabytes), shared by every copy of the volume and by the image made
    // from it, and released with the last of them. A non-const QByteArray call
    // on `data` or a copy of it would copy the whole view: only read it.
    LargeBufferRef storage;
    // SHA-256 of `data`, computed while it was read or joined, with the view it
    // was computed for; see dataDigest().
    struct KnownDigest {
        const char* at = nullptr;
        qsizetype size = -1;
        Sha256Digest value{};
    };
    KnownDigest knownDigest;

    // knownDigest's value while `data` is still the view of `storage` it was
    // computed for; nothing once either was replaced.
    std::optional<Sha256Digest> dataDigest() const;

    // The disc fields in the first 42 bytes of data.
    QString backupID() const; // 4 bytes at 32 as 8 lower-case hex digits; "" when short
    int index() const;        // big-endian 16 bits at 38; 0 when short
    int total() const;        // big-endian 16 bits at 40, 0 read as 1; 1 when short
};

QJsonObject toJson(const AudioEvent& event);
QJsonObject toJson(const AudioTrack& track);

// Strict readers: missing keys or wrong types throw ArchiveError.
AudioEvent audioEventFromJson(const QJsonObject& object);
AudioTrack audioTrackFromJson(const QJsonObject& object);

} // namespace tapegrove
