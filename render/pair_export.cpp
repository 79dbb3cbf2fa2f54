#include "render/audio_exporter.h"

#include "base/errors.h"
#include "base/exclusive_file.h"
#include "base/number_text.h"
#include "render/export_result.h"
#include "render/layout_writer.h"
#include "render/wav_export.h"

#include <algorithm>

namespace tapegrove {

QString AudioExporter::exportPair(const ArchiveImage& image, const MusicProject& project, const AudioTrack& left,
                                  const AudioTrack& right, const QString& folder, bool leadingSilence,
                                  const QString& baseName, const std::optional<QString>& reportFolder,
                                  const QMap<QString, QString>& extraJSON, const InfoCollector& collectInfo,
                                  const CancelCheck& cancelled, RenderScratch* scratch)
{
    const int width = WavExport::sampleWidth(project);
    const std::int64_t origin = leadingSilence ? 0 : std::min(left.start(), right.start());
    const std::int64_t frames = std::max(left.end(), right.end()) - origin;
    const std::optional<TempoCandidate> tempo = WavExport::songTempo(project);
    WavExport::checkSize(frames, 2, width, tempo.has_value());

    const WavExport::Targets targets = WavExport::targets(folder, baseName, reportFolder, !collectInfo);

    TrackLayout leftLayout(image, project, left, origin, frames, cancelled, scratch);
    TrackLayout rightLayout(image, project, right, origin, frames, cancelled, scratch);

    QString description = project.name + QStringLiteral(" - ")
                          + QString::asprintf("Tracks %02d/%02d V-Track %02d", left.track, right.track, left.vtrack);
    if (left.name)
        description += QStringLiteral(" - ") + *left.name;
    const QByteArray header = WavMeta::header(2, project.sampleRate, width, frames, origin, description, tempo);

    if (cancelled && cancelled())
        throw CancellationError();
    ExclusiveFile wav(folder);
    wav.write(header);
    LayoutWriter::writePair(
        leftLayout, rightLayout, [&wav](QByteArrayView bytes) { wav.write(bytes); }, scratch,
        LayoutWriter::kChunkBytes, cancelled);

    std::vector<DamageRange> damage = image.damage(project, left);
    const std::vector<DamageRange> rightDamage = image.damage(project, right);
    damage.insert(damage.end(), rightDamage.begin(), rightDamage.end());
    const QString stereoNote = QStringLiteral("Par estéreo pelo Stereo Link do mixer: pista ") + integerText(left.track)
                               + QStringLiteral(" = esquerda, pista ") + integerText(right.track)
                               + QStringLiteral(" = direita.");

    PairExportResult result;
    WavExport::describeSource(result, image, project, width, origin, frames);
    result.left = left;
    result.right = right;
    result.warnings = WavExport::warnings(image, project, stereoNote, Integrity::merge(std::move(damage)),
                                          leftLayout.clamped() + rightLayout.clamped());

    return WavExport::deliver(wav, targets, WavExport::sidecar(toJson(result), extraJSON), collectInfo);
}

} // namespace tapegrove
