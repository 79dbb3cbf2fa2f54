#include "render/wav_export.h"

#include "base/errors.h"
#include "base/exclusive_file.h"
#include "base/number_text.h"
#include "render/integrity.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace tapegrove::WavExport {

int sampleWidth(const MusicProject& project)
{
    require(project.supported(), QStringLiteral("Modo ") + project.modeName() + QStringLiteral(" não suportado."));
    return project.recordingMode().bytesPerSample();
}

void checkSize(std::int64_t frames, int channels, int width, bool hasTempo)
{
    const std::int64_t overhead = WavMeta::kRiffOverhead + (hasTempo ? WavMeta::kAcidChunkSize : 0);
    // frames ≤ (2^32 − 1 − overhead) / (channels × width) keeps every product small.
    const std::int64_t maxFrames = (std::int64_t{0xFFFFFFFF} - overhead) / (channels * width);
    require(frames >= 1 && frames <= maxFrames, "WAV ultrapassa o limite RIFF de 4 GB.");
}

std::optional<TempoCandidate> songTempo(const MusicProject& project)
{
    if (project.metadata.tempoCandidates.empty())
        return std::nullopt;
    return project.metadata.tempoCandidates.front();
}

QString existsMessage(const QString& base)
{
    return QStringLiteral("Destino já existe: ") + base + QLatin1Char('.');
}

Targets targets(const QString& folder, const QString& base, const std::optional<QString>& reportFolder,
                bool writesSidecar)
{
    // Callers pass names through safeName, but a name that could leave the
    // folder or name the folder itself is refused all the same.
    require(!base.isEmpty() && base != QStringLiteral(".") && base != QStringLiteral("..")
                && !base.contains(QLatin1Char('/')) && !base.contains(QChar(0)),
            QStringLiteral("Nome de arquivo inválido: ") + base + QLatin1Char('.'));
    Targets result;
    result.base = base;
    result.wav = QDir(folder).filePath(base + QStringLiteral(".wav"));
    if (writesSidecar)
        result.sidecar = QDir(reportFolder.value_or(folder)).filePath(base + QStringLiteral(".json"));
    if (pathExists(result.wav) || (writesSidecar && pathExists(result.sidecar)))
        throw ArchiveError(existsMessage(base));
    return result;
}

QStringList warnings(const ArchiveImage& image, const MusicProject& project, const QString& stereoNote,
                     const std::vector<DamageRange>& damage, std::int64_t clamped)
{
    QStringList list;
    list << image.warning() << QStringLiteral("Efeitos, automação e fades não são reproduzidos.");
    if (!stereoNote.isEmpty())
        list << stereoNote;
    // Only MT2 has been checked by ear so far.
    if (project.recordingMode() != RecordingMode(1))
        list << QStringLiteral("Modo ainda sem confirmação auditiva do usuário.");
    if (!damage.empty())
        list << QStringLiteral("Trechos danificados silenciados: ") + Integrity::describe(damage, project.sampleRate);
    if (clamped >= 1)
        list << integerText(clamped)
                    + QStringLiteral(
                        " amostra(s) fora da faixa na decodificação — possível backup corrompido pelo VS.");
    return list;
}

QByteArray sidecar(QJsonObject description, const QMap<QString, QString>& extraJSON)
{
    for (auto pair = extraJSON.constBegin(); pair != extraJSON.constEnd(); ++pair)
        description.insert(pair.key(), pair.value());
    return QJsonDocument(description).toJson(QJsonDocument::Indented);
}

QString deliver(ExclusiveFile& wav, const Targets& targets, const QByteArray& description,
                const InfoCollector& collectInfo)
{
    if (collectInfo) {
        wav.commit(targets.wav, existsMessage(targets.base));
        collectInfo(description);
        return targets.wav;
    }
    writeNewFile(targets.sidecar, description, existsMessage(targets.base));
    try {
        wav.commit(targets.wav, existsMessage(targets.base));
    } catch (...) {
        QFile::remove(targets.sidecar);
        throw;
    }
    return targets.wav;
}

} // namespace tapegrove::WavExport
