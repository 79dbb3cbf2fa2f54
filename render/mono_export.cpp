#include "render/audio_exporter.h"

#include "base/errors.h"
#include "base/exclusive_file.h"
#include "render/export_result.h"
#include "render/layout_writer.h"
#include "render/wav_export.h"

namespace tapegrove {

QString AudioExporter::exportTrack(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                                   const QString& folder, bool leadingSilence, const std::optional<QString>& baseName,
                                   const std::optional<QString>& reportFolder, const QMap<QString, QString>& extraJSON,
                                   const InfoCollector& collectInfo, const CancelCheck& cancelled,
                                   RenderScratch* scratch)
{
    const int width = WavExport::sampleWidth(project);
    const std::int64_t origin = leadingSilence ? 0 : track.start();
    const std::int64_t frames = track.end() - origin;
    const std::optional<TempoCandidate> tempo = WavExport::songTempo(project);
    WavExport::checkSize(frames, 1, width, tempo.has_value());

    const QString base = baseName.value_or(QString::asprintf("Track%02d_VTrack%02d", track.track, track.vtrack));
    const WavExport::Targets targets = WavExport::targets(folder, base, reportFolder, !collectInfo);

    TrackLayout layout(image, project, track, origin, frames, cancelled, scratch);

    QString description =
        project.name + QStringLiteral(" - ") + QString::asprintf("Track %02d V-Track %02d", track.track, track.vtrack);
    if (track.name)
        description += QStringLiteral(" - ") + *track.name;
    const QByteArray header = WavMeta::header(1, project.sampleRate, width, frames, origin, description, tempo);

    if (cancelled && cancelled())
        throw CancellationError();
    ExclusiveFile wav(folder);
    wav.write(header);
    LayoutWriter::writeMono(
        layout, [&wav](QByteArrayView bytes) { wav.write(bytes); }, scratch, LayoutWriter::kChunkBytes, cancelled);

    ExportResult result;
    WavExport::describeSource(result, image, project, width, origin, frames);
    result.track = track;
    result.warnings = WavExport::warnings(image, project, QString(), image.damage(project, track), layout.clamped());

    return WavExport::deliver(wav, targets, WavExport::sidecar(toJson(result), extraJSON), collectInfo);
}

} // namespace tapegrove
