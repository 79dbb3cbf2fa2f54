#include "model/wav_export_worker.h"

#include "archive/damage_ranges.h"
#include "base/errors.h"
#include "base/number_text.h"
#include "exporters/tempo_midi.h"
#include "model/export_info.h"
#include "render/audio_exporter.h"
#include "render/integrity.h"
#include "render/render_scratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace tapegrove {

namespace {

[[noreturn]] void throwCreateError(const QString& path, int error)
{
    throw ArchiveError(QStringLiteral("Falha ao criar ") + path + QStringLiteral(": ")
                       + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
}

// One folder, its parent must exist; an existing one is an error too.
void makeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        throwCreateError(path, errno);
}

// `relative` below `root`, with the folders between; existing folders are fine.
QString makeFolders(const QString& root, const QString& relative)
{
    QString path = root;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = QDir(path).filePath(part);
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0777) == 0)
            continue;
        const int error = errno;
        struct stat info {};
        if (error != EEXIST || ::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            throwCreateError(path, error);
    }
    return path;
}

QString describeError(const std::exception& error)
{
    if (const auto* archive = dynamic_cast<const ArchiveError*>(&error))
        return archive->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

QString WavExportJob::infoFolder() const
{
    return QDir(root).filePath(QStringLiteral("VS-1680 Info"));
}

WavExportOutcome WavExportWorker::run(const WavExportJob& job, const std::function<void(const QString&)>& status,
                                      const std::function<void(double)>& progress)
{
    const ArchiveImage& image = *job.choice.image;
    const MusicProject& song = job.choice.project;
    QStringList messages = {QStringLiteral("Tapegrove"), QStringLiteral("Origem: ") + image.url(),
                            QStringLiteral("SHA-256: ") + image.digest(), image.warning(), QString()};
    messages += job.planLines;
    std::vector<QByteArray> records;
    int done = 0;
    bool cancelled = false;
    const auto stopRequested = [flag = job.flag] { return flag->cancelled(); };
    // Every item renders into the memory the one before it used.
    RenderScratch scratch;

    std::optional<QString> infoError;
    try {
        makeFolder(job.infoFolder());
    } catch (const ArchiveError& error) {
        infoError = error.message();
    }

    if (!infoError) {
        if (job.tempoMIDI) {
            try {
                if (const std::optional<QString> midi = TempoMIDI::write(song, job.root))
                    messages.append(QStringLiteral("Mapa de tempo em MIDI: ") + QFileInfo(*midi).fileName());
            } catch (const std::exception& error) {
                messages.append(QStringLiteral("ERRO — ") + describeError(error));
            }
        }

        const QString tempo = job.tempoLines.join(QStringLiteral(" | "));
        const auto count = static_cast<double>(job.items.size());
        for (std::size_t i = 0; i < job.items.size(); ++i) {
            if (stopRequested()) {
                cancelled = true;
                break;
            }
            const ExportItem& item = job.items[i];
            const QString base = item.base();
            status(QStringLiteral("Convertendo ") + base + QStringLiteral("…"));
            try {
                const QString folder = makeFolders(job.root, item.folder);
                const QMap<QString, QString> extra = {{QStringLiteral("group"), item.group},
                                                      {QStringLiteral("groupFolder"), item.folder},
                                                      {QStringLiteral("tempo"), tempo}};
                const InfoCollector collect = [&records](const QByteArray& json) { records.push_back(json); };
                const QString wav =
                    item.tracks.size() == 2
                        ? AudioExporter::exportPair(image, song, item.tracks[0], item.tracks[1], folder,
                                                    job.leadingSilence, base, std::nullopt, extra, collect,
                                                    stopRequested, &scratch)
                        : AudioExporter::exportTrack(image, song, item.tracks.front(), folder, job.leadingSilence, base,
                                                     std::nullopt, extra, collect, stopRequested, &scratch);
                ++done;

                std::vector<DamageRange> damage;
                std::int64_t origin = job.leadingSilence ? 0 : item.tracks.front().start();
                std::int64_t end = 0;
                for (const AudioTrack& track : item.tracks) {
                    for (const auto& range : image.damage(song, track))
                        damage.push_back(range);
                    if (!job.leadingSilence)
                        origin = std::min(origin, track.start());
                    end = std::max(end, track.end());
                }
                damage = Integrity::merge(std::move(damage));
                if (!damage.empty()) {
                    messages.append(QStringLiteral("   ⚠ trechos danificados (silenciados): ")
                                    + Integrity::describe(damage, song.sampleRate));
                }
                const double seconds = static_cast<double>(end - origin) / song.sampleRate;
                messages.append(QStringLiteral("OK — ") + item.folder + QLatin1Char('/') + QFileInfo(wav).fileName()
                                + QStringLiteral(", ") + fixedText(seconds, 3) + QStringLiteral(" s"));
            } catch (const CancellationError&) {
                cancelled = true;
                break;
            } catch (const std::exception& error) {
                messages.append(QStringLiteral("ERRO — ") + base + QStringLiteral(": ") + describeError(error));
            }
            progress(static_cast<double>(i + 1) / count);
        }
    }

    if (cancelled)
        messages.append(QStringLiteral("Cancelado pelo usuário; arquivos concluídos foram preservados."));
    if (infoError)
        messages.append(QStringLiteral("ERRO — ") + *infoError);
    const QString summary = integerText(done) + QLatin1Char('/') + integerText(std::int64_t(job.items.size()))
                            + QStringLiteral(" WAV(s) concluído(s).");
    messages.append(summary);
    ExportInfo::save(job.infoFolder(), records, messages);

    WavExportOutcome outcome;
    outcome.logText = messages.join(QLatin1Char('\n')) + QLatin1Char('\n');
    outcome.status = job.flag->cancelled() ? QStringLiteral("Conversão cancelada — ") + integerText(done)
                                                 + QStringLiteral(" WAV(s) salvo(s).")
                                           : summary;
    if (QFileInfo::exists(job.root) || QFileInfo(job.root).isSymLink())
        outcome.lastExport = job.root;
    outcome.done = done;
    return outcome;
}

} // namespace tapegrove
