#pragma once

#include "archive/project_metadata.h"
#include "archive/song_model.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tapegrove {

// What one mono WAV export reports: the JSON description written beside the
// WAV (or handed to the caller). The JSON keys are the field names.
struct ExportResult {
    QString project; // the song's name
    QString mode;    // "MT1", "MT2" or "MTP"
    int sampleRate = 0;
    int bitDepth = 0;     // 16, or 24 in MTP
    QString source;       // path of the image
    QString sourceSHA256; // the image's digest
    AudioTrack track;
    std::int64_t timelineOrigin = 0; // timeline sample of the WAV's first frame
    std::int64_t samples = 0;        // frames in the WAV
    QStringList warnings;
    ProjectMetadata metadata;

    friend bool operator==(const ExportResult&, const ExportResult&) = default;
};

// The same for a stereo pair: `left` and `right` in place of `track`;
// `samples` counts frames per channel.
struct PairExportResult {
    QString project;
    QString mode;
    int sampleRate = 0;
    int bitDepth = 0;
    QString source;
    QString sourceSHA256;
    AudioTrack left;
    AudioTrack right;
    std::int64_t timelineOrigin = 0;
    std::int64_t samples = 0;
    QStringList warnings;
    ProjectMetadata metadata;

    friend bool operator==(const PairExportResult&, const PairExportResult&) = default;
};

QJsonObject toJson(const ExportResult& result);
QJsonObject toJson(const PairExportResult& result);

// Strict readers: every key required; missing keys or wrong types throw ArchiveError.
ExportResult exportResultFromJson(const QJsonObject& object);
PairExportResult pairExportResultFromJson(const QJsonObject& object);

} // namespace tapegrove
