#include "model/migration_worker.h"

#include "archive/damage_ranges.h"
#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/number_text.h"
#include "exporters/aaf/aaf_exporter.h"
#include "exporters/ableton_exporter.h"
#include "exporters/dawproject_exporter.h"
#include "exporters/fcpxml_exporter.h"
#include "exporters/tempo_midi.h"
#include "model/export_info.h"
#include "render/audio_exporter.h"
#include "render/render_scratch.h"
#include "render/wav_reader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QUrl>

#include <sys/stat.h>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace tapegrove {

namespace {

// A cancel request seen between steps.
struct Cancelled {};

// `path` and the folders above it; existing folders are fine.
void makePath(const QString& path)
{
    QString built;
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        built = i == 0 ? parts[i] : built + QLatin1Char('/') + parts[i];
        if (built.isEmpty())
            continue;
        const QByteArray native = QFile::encodeName(built);
        if (::mkdir(native.constData(), 0777) == 0)
            continue;
        const int error = errno;
        struct stat info {};
        if (error != EEXIST || ::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            throw ArchiveError(QStringLiteral("Falha ao criar ") + built + QStringLiteral(": ")
                               + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
        }
    }
}

void writeText(const QString& path, const QString& text)
{
    writeAtomically(path, text.toUtf8());
}

QString describeError(const std::exception& error)
{
    if (const auto* archive = dynamic_cast<const ArchiveError*>(&error))
        return archive->message();
    return QString::fromLocal8Bit(error.what());
}

// printf's "%g": six significant digits, no trailing zeros, never the locale's.
QString shortNumber(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

std::int64_t MigrationJob::total() const
{
    std::int64_t count = 0;
    for (const MigrationPart& part : parts)
        count += static_cast<std::int64_t>(part.items.size());
    return count;
}

std::optional<QByteArray> MigrationWorker::audioKey(const QString& path)
{
    try {
        const WavLayout layout = WavReader(path).layout();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(static_cast<qint64>(layout.dataOffset)))
            return std::nullopt;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const std::array<std::uint64_t, 4> format = {std::uint64_t(layout.encoding), layout.channels, layout.sampleRate,
                                                     layout.bitsPerSample};
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(format.data()), sizeof format));
        std::uint64_t left = layout.dataSize;
        std::array<char, 1 << 16> buffer{};
        while (left > 0) {
            const qint64 want = static_cast<qint64>(std::min<std::uint64_t>(left, buffer.size()));
            const qint64 got = file.read(buffer.data(), want);
            if (got != want)
                return std::nullopt;
            hash.addData(QByteArrayView(buffer.data(), got));
            left -= static_cast<std::uint64_t>(got);
        }
        return hash.result();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

MigrationOutcome MigrationWorker::run(const MigrationJob& job, const std::function<void(const QString&)>& status,
                                      const std::function<void(double)>& progress)
{
    require(!job.parts.empty(), QStringLiteral("Nada para migrar."));
    const QString label = MigrationPlanning::label(job.format);
    QStringList messages = {QStringLiteral("Migrar para ") + label + QStringLiteral(" — ") + job.title};
    messages += job.tempoLines;
    std::vector<QByteArray> records;
    QSet<QString> usedNames;
    std::map<QByteArray, QString> digests;
    std::vector<AlsTrack> liveTracks;
    std::vector<DAWProjectExporter::Track> dawTracks;
    std::int64_t done = 0;
    std::int64_t aafCount = 0;
    bool projectDone = false;
    const std::int64_t total = job.total();
    const auto stopRequested = [flag = job.flag] { return flag->cancelled(); };
    // Every item renders into the memory the one before it used; the project
    // step after the WAVs needs none of it.
    auto scratch = std::make_unique<RenderScratch>();
    const QString tempo = job.tempoLines.join(QStringLiteral(" | "));

    try {
        makePath(job.infoFolder);
        makePath(job.audioFolder);
        if (job.format == MigrationFormat::Ableton)
            makePath(QDir(job.root).filePath(QStringLiteral("Ableton Project Info")));

        for (const MigrationPart& part : job.parts) {
            const ArchiveImage& image = *part.choice.image;
            const MusicProject& song = part.choice.project;
            QString line =
                QString::fromUtf8("— ") + song.name + QStringLiteral(" (") + image.folderLabel() + QLatin1Char(')');
            if (part.offsetSamples != 0) {
                line += QStringLiteral(", deslocada ")
                        + fixedText(static_cast<double>(part.offsetSamples) / song.sampleRate, 3)
                        + QStringLiteral(" s");
            }
            messages.append(line);
            const auto& tempos = song.metadata.tempoCandidates;
            if (!tempos.empty() && job.many() && std::abs(tempos.front().bpm() - job.bpm) > 0.05) {
                const QLocale locale = QLocale::system();
                messages.append(QString::fromUtf8("   ⚠ andamento diferente: ")
                                + locale.toString(tempos.front().bpm(), 'f', 6) + QStringLiteral(" BPM (a sessão usa ")
                                + locale.toString(job.bpm, 'f', 6) + QStringLiteral(" BPM)"));
            }

            for (const ExportItem& item : part.items) {
                if (stopRequested())
                    throw Cancelled{};
                const QString base = item.base();
                status(QStringLiteral("Convertendo ") + song.name + QString::fromUtf8(" · ") + base
                       + QString::fromUtf8("…"));
                const QString folder = QDir(job.audioFolder).filePath(item.folder);
                makePath(folder);
                const QMap<QString, QString> extra = {{QStringLiteral("group"), item.group},
                                                      {QStringLiteral("groupFolder"), item.folder},
                                                      {QStringLiteral("song"), song.name},
                                                      {QStringLiteral("tempo"), tempo}};
                const InfoCollector collect = [&records](const QByteArray& json) { records.push_back(json); };
                const QString wav =
                    item.tracks.size() == 2
                        ? AudioExporter::exportPair(image, song, item.tracks[0], item.tracks[1], folder, true, base,
                                                    std::nullopt, extra, collect, stopRequested, scratch.get())
                        : AudioExporter::exportTrack(image, song, item.tracks.front(), folder, true, base, std::nullopt,
                                                     extra, collect, stopRequested, scratch.get());
                ++done;
                progress(static_cast<double>(done) / static_cast<double>(total + 1));

                const QString name = MigrationPlanning::trackName(item, part.prefix);
                if (job.many()) {
                    if (const std::optional<QByteArray> key = audioKey(wav)) {
                        const auto [known, added] = digests.emplace(*key, name);
                        if (!added) {
                            QFile::remove(wav);
                            messages.append(QStringLiteral("   = ") + name + QStringLiteral(": idêntica a ")
                                            + known->second + QString::fromUtf8(" — não repetida"));
                            continue;
                        }
                    }
                }

                std::vector<DamageRange> ranges;
                std::int64_t frames = 0;
                for (const AudioTrack& track : item.tracks) {
                    for (const AudioEvent& event : track.events)
                        ranges.emplace_back(event.start, event.end);
                    frames = std::max(frames, track.end());
                }
                const std::vector<FrameRange> clips = Integrity::merge(std::move(ranges));
                const QString id = item.tracks.front().id();
                const auto color = part.colorOf.find(id);
                const std::int64_t colorIndex = color == part.colorOf.end() ? 0 : color->second;
                const bool muted = part.mix && !part.mix->contains(id);
                const QString shown = MigrationPlanning::cutName(name, 70);
                const auto channels = static_cast<std::int64_t>(item.tracks.size());
                liveTracks.push_back(AlsTrack{shown, AbletonExporter::liveColor(colorIndex), muted, wav,
                                              song.sampleRate, frames, clips, part.offsetSamples});
                dawTracks.push_back(DAWProjectExporter::Track{wav, shown, DAWProjectExporter::hex(colorIndex), muted,
                                                              channels, DAWProjectExporter::packageName(wav, usedNames),
                                                              song.sampleRate, frames, clips, part.offsetSamples});
                aafCount += channels; // stereo is always written as two mono chains
                messages.append(QStringLiteral("   OK — ") + item.folder + QLatin1Char('/') + QFileInfo(wav).fileName()
                                + QStringLiteral(" (") + integerText(std::int64_t(clips.size()))
                                + QStringLiteral(" clipe(s))"));
            }
        }

        scratch.reset();
        const MusicProject& first = job.parts.front().choice.project;
        const QString meter =
            QStringLiteral(" BPM, ") + integerText(job.numerator) + QLatin1Char('/') + integerText(job.denominator);
        switch (job.format) {
            case MigrationFormat::Ableton: {
                status(QString::fromUtf8("Montando o Live Set…"));
                if (!job.templatePath)
                    throw ArchiveError(QStringLiteral("Modelo do Ableton não encontrado."));
                const QString set = AbletonExporter::buildSet(
                    AbletonExporter::gunzip(*job.templatePath, AbletonExporter::kTemplateTextLimit, stopRequested),
                    liveTracks, job.bpm, job.numerator, job.denominator, stopRequested);
                AbletonExporter::gzip(set, job.projectFile, stopRequested);
                messages.append(QStringLiteral("Live Set: ") + job.projectFile + QString::fromUtf8(" — ")
                                + integerText(std::int64_t(liveTracks.size())) + QStringLiteral(" pista(s), ")
                                + shortNumber(job.bpm) + meter);
                break;
            }
            case MigrationFormat::Dawproject: {
                status(QString::fromUtf8("Empacotando o áudio no DAWproject (pode levar alguns minutos)…"));
                writeText(
                    QDir(job.root).filePath(QStringLiteral("project.xml")),
                    DAWProjectExporter::projectXML(job.title, dawTracks, job.bpm, job.numerator, job.denominator));
                const QString comment = QStringLiteral("Recuperado de backup Roland VS-1680 pelo Tapegrove. ") + tempo;
                writeText(QDir(job.root).filePath(QStringLiteral("metadata.xml")),
                          DAWProjectExporter::metadataXML(job.title, comment));
                DAWProjectExporter::package(job.root, dawTracks, job.audioFolder, job.projectFile, stopRequested);
                messages.append(
                    QString::fromUtf8("Áudio empacotado dentro do .dawproject (nomes simplificados, sem "
                                      "acentos); a pasta audio/ solta foi removida."));
                messages.append(QStringLiteral("DAWproject: ") + job.projectFile + QString::fromUtf8(" — ")
                                + integerText(std::int64_t(dawTracks.size())) + QStringLiteral(" pista(s), ")
                                + shortNumber(job.bpm) + meter);
                messages.append(
                    QString::fromUtf8("No Cubase (Pro/Artist 14.0.20+ ou 15): Arquivo › Importar › "
                                      "DAWproject. Studio One e Bitwig abrem direto."));
                break;
            }
            case MigrationFormat::Logic:
                writeText(job.projectFile, FCPXMLExporter::document(job.title, dawTracks, first.sampleRate));
                messages.append(QStringLiteral("Logic Pro: ") + job.projectFile + QString::fromUtf8(" — ")
                                + integerText(std::int64_t(dawTracks.size())) + QStringLiteral(" pista(s)"));
                messages.append(
                    QString::fromUtf8("No Logic: crie um projeto vazio e use File › Import › Final Cut Pro "
                                      "XML. Mantenha a pasta “Audio Files” ao lado do XML."));
                break;
            case MigrationFormat::Aaf: {
                // An AAF timeline has no time before zero: a song placed before
                // the others moves the whole timeline right, keeping the spacing.
                std::int64_t shift = 0;
                for (const DAWProjectExporter::Track& track : dawTracks)
                    shift = std::max(shift, -track.offset);
                std::vector<AAFTrack> tracks;
                for (const DAWProjectExporter::Track& track : dawTracks) {
                    tracks.push_back(AAFTrack{track.name, QUrl::fromLocalFile(track.source), track.channels,
                                              track.frames, track.offset + shift});
                }
                AAFExporter::write(job.title, tracks, first.sampleRate, QUrl::fromLocalFile(job.projectFile),
                                   job.embedAudio, stopRequested);
                messages.append(QStringLiteral("AAF: ") + job.projectFile + QString::fromUtf8(" — ")
                                + integerText(aafCount) + QStringLiteral(" pista(s)"));
                break;
            }
        }
        projectDone = true;

        if (job.tempoMIDI) {
            if (const std::optional<QString> midi = TempoMIDI::write(first, job.root))
                messages.append(QStringLiteral("Mapa de tempo em MIDI: ") + QFileInfo(*midi).fileName());
        }
        if (job.format == MigrationFormat::Ableton || job.format == MigrationFormat::Dawproject) {
            const bool anyMix = std::any_of(job.parts.begin(), job.parts.end(),
                                            [](const MigrationPart& part) { return part.mix.has_value(); });
            if (anyMix)
                messages.append(QString::fromUtf8("V-Tracks fora do “Mix ao salvar” de cada música entram mutadas."));
        }
    } catch (const Cancelled&) {
        messages.append(QStringLiteral("Cancelado pelo usuário."));
    } catch (const CancellationError&) {
        messages.append(QStringLiteral("Cancelado pelo usuário."));
    } catch (const std::exception& error) {
        messages.append(QStringLiteral("ERRO — ") + describeError(error));
    }

    if (job.format == MigrationFormat::Aaf)
        QDir(job.audioFolder).removeRecursively();
    ExportInfo::save(job.infoFolder, records, messages);

    MigrationOutcome outcome;
    outcome.logText = messages.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (projectDone) {
        QString head;
        std::int64_t count = 0;
        switch (job.format) {
            case MigrationFormat::Ableton:
                head = QStringLiteral("Sessão do Ableton criada: ");
                count = static_cast<std::int64_t>(liveTracks.size());
                break;
            case MigrationFormat::Dawproject:
                head = QStringLiteral("DAWproject criado: ");
                count = static_cast<std::int64_t>(dawTracks.size());
                break;
            case MigrationFormat::Logic:
                head = QStringLiteral("Projeto para o Logic criado: ");
                count = static_cast<std::int64_t>(dawTracks.size());
                break;
            case MigrationFormat::Aaf:
                head = QStringLiteral("Projeto AAF criado: ");
                count = aafCount;
                break;
        }
        outcome.status = head + integerText(count) + QStringLiteral(" pista(s).");
        outcome.lastLiveSet = job.projectFile;
    } else {
        outcome.status = QString::fromUtf8("A migração não terminou — veja o relatório.");
    }
    if (QFileInfo::exists(job.root))
        outcome.lastExport = job.root;
    return outcome;
}

} // namespace tapegrove
