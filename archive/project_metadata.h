#pragma once

#include "archive/archive_record.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tapegrove {

// One entry of the SYSTEM tempo table, kept raw; the derived members are the
// cautious reading of it that every user of the song's tempo goes through.
struct TempoCandidate {
    int index = 0;                // 1-based entry number
    std::int64_t rawPosition = 0; // unsigned 32 bits as stored
    std::int64_t rawFraction = 0; // unsigned 32 bits as stored
    int bpmTenths = 0;            // tempo in tenths of a beat per minute
    int rawMeasure = 0;           // bar number counted from 0
    int beatCode = 0;             // numerator - 1 in bits 0-2, log2(denominator) above
    int reserved = 0;

    double bpm() const { return bpmTenths / 10.0; }
    std::int64_t measure() const { return std::int64_t{rawMeasure} + 1; }
    int numerator() const { return (beatCode & 7) + 1; }
    // 2^(beatCode >> 3); 0 when that power is negative or 64 or more.
    std::int64_t denominator() const;

    friend bool operator==(const TempoCandidate&, const TempoCandidate&) = default;
};

// A song's raw metadata (SONG header, SYSTEM tempo table, comment) beside its
// interpretation. The tempo table's meaning is only partly known, so whatever
// cannot be interpreted is left out and explained in `notes`.
struct ProjectMetadata {
    static QString fixedInterpretation(); // "PRELIMINARY — raw bytes retained; ..."

    QString interpretation = fixedInterpretation();
    std::optional<QString> comment;
    QString songHeaderHex; // the whole SONG payload, hex form
    std::vector<TempoCandidate> tempoCandidates;
    std::optional<int> tempoCountByte;      // byte 844 of an 862-byte SYSTEM record
    std::optional<QString> systemPrefixHex; // first 44 bytes of the SYSTEM record
    std::vector<ArchiveRecord> records;     // the song's metadata range
    QStringList notes;

    // What the songs of one image read from records they share: metadata
    // ranges overlap when songs share a SYSTEM record, and each song would
    // otherwise hold its own copy of the same comment.
    struct SharedReads {
        std::map<std::int64_t, std::optional<QString>> comments; // by header offset
    };

    // Builds the metadata of one song from its metadata range (`records`), its
    // SONG payload and the image data. Never fails: a missing or odd record
    // only leaves fields empty. With `shared`, a comment already read for
    // another song of the image is shared instead of decoded again.
    static ProjectMetadata read(const std::vector<ArchiveRecord>& records, QByteArrayView song, QByteArrayView data,
                                int sampleRate, SharedReads* shared = nullptr);

    // Two lower-case hex digits per byte, joined by single blanks ("0a ff 00").
    static QString hex(QByteArrayView bytes);

    friend bool operator==(const ProjectMetadata&, const ProjectMetadata&) = default;
};

// JSON forms; keys are the field names, derived members are not written.
// Optional fields are left out when absent.
QJsonObject toJson(const TempoCandidate& candidate);
QJsonObject toJson(const ProjectMetadata& metadata);
// Strict readers: missing keys, wrong types or out-of-range integers throw ArchiveError.
TempoCandidate tempoCandidateFromJson(const QJsonObject& object);
ProjectMetadata projectMetadataFromJson(const QJsonObject& object);

} // namespace tapegrove
