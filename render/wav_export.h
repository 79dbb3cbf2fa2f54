#pragma once

// The steps that the mono and the stereo-pair export share. Internal to render/.

#include "archive/damage_ranges.h"
#include "render/audio_exporter.h"
#include "render/wav_meta.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tapegrove {

class ExclusiveFile;

namespace WavExport {

// Bytes per sample of a supported mode; refuses the others.
int sampleWidth(const MusicProject& project);

// Refuses an empty window and a RIFF size beyond 32 bits.
void checkSize(std::int64_t frames, int channels, int width, bool hasTempo);

// The song's first tempo candidate, for the acid chunk.
std::optional<TempoCandidate> songTempo(const MusicProject& project);

// Where an export goes. Refuses a base that is not a plain file name and
// targets that exist already.
struct Targets {
    QString base;
    QString wav;
    QString sidecar; // empty when the description is collected instead
};
Targets targets(const QString& folder, const QString& base, const std::optional<QString>& reportFolder,
                bool writesSidecar);

// "Destino já existe: <base>."
QString existsMessage(const QString& base);

// The warnings of an export, in their fixed order; `stereoNote` goes after
// the note on effects when given.
QStringList warnings(const ArchiveImage& image, const MusicProject& project, const QString& stereoNote,
                     const std::vector<DamageRange>& damage, std::int64_t clamped);

// Fills the description's fields that every export shares.
template <typename Result>
void describeSource(Result& result, const ArchiveImage& image, const MusicProject& project, int width,
                    std::int64_t origin, std::int64_t frames)
{
    result.project = project.name;
    result.mode = project.modeName();
    result.sampleRate = project.sampleRate;
    result.bitDepth = width * 8;
    result.source = image.url();
    result.sourceSHA256 = image.digest();
    result.timelineOrigin = origin;
    result.samples = frames;
    result.metadata = project.metadata;
}

// The description as indented JSON with sorted keys, `extraJSON` pairs set at its top level.
QByteArray sidecar(QJsonObject description, const QMap<QString, QString>& extraJSON);

// Moves the finished temporary WAV into place and writes or hands over the description.
QString deliver(ExclusiveFile& wav, const Targets& targets, const QByteArray& description,
                const InfoCollector& collectInfo);

} // namespace WavExport
} // namespace tapegrove
