#include "ui/report/report_rules.h"

#include "render/integrity.h"
#include "ui/ui_text.h"

#include <QFileInfo>

namespace tapegrove::ReportRules {

bool damaged(const MusicProject& song, const Damage& damage)
{
    return !song.issues.isEmpty() || !damage.empty();
}

Status status(const MusicProject& song, const Damage& damage, const ImageFacts& image)
{
    if (damaged(song, damage))
        return {uiFormat("%lld V-Track(s) com trechos danificados (saem em silêncio)",
                         static_cast<long long>(damage.size())),
                QStringLiteral("exclamationmark.triangle.fill"), true};
    const QString seal = QStringLiteral("checkmark.seal.fill");
    if (!image.sectorMapFound)
        return {uiText("Backup consistente (mapa de setores do IsoBuster não encontrado)."), seal, false};
    if (image.badSectors > 0)
        return {uiFormat("O CD tem %lld setor(es) não lido(s), mas nenhum afeta esta música.",
                         static_cast<long long>(image.badSectors)),
                seal, false};
    return {uiText("Integridade: CD lido sem erros e backup consistente."), seal, false};
}

QStringList damageLines(const MusicProject& song, const Damage& damage)
{
    QStringList lines;
    for (const AudioTrack& track : song.tracks) {
        const auto found = damage.find(track.id());
        if (found == damage.end() || song.sampleRate <= 0)
            continue;
        lines.append(uiFormat("Pista %02d · V-Track %02d: ", track.track, track.vtrack)
                     + Integrity::describe(found->second, song.sampleRate));
    }
    return lines;
}

QStringList issueLines(const MusicProject& song)
{
    QStringList lines;
    for (const QString& issue : song.issues)
        lines.append(QStringLiteral("• ") + issue);
    return lines;
}

QString tip(const MusicProject& song, const Damage& damage, const QString& imageURL)
{
    if (!damaged(song, damage))
        return {};
    if (QFileInfo(imageURL).suffix().toLower() == QStringLiteral("vsimg"))
        return uiText(
            "Dica: limpar o CD e lê-lo de novo (“Ler CD…”, de preferência em outro drive e com mais "
            "tentativas) pode recuperar esses setores.");
    return uiText("Dica: reler o CD em outro drive e completar a imagem no IsoBuster pode recuperar esses setores.");
}

QString digestLine(const QString& digest)
{
    return uiText("SHA-256: ") + digest;
}

QString logText(const QString& log)
{
    return log.isEmpty() ? uiText("Nenhuma operação realizada.") : log;
}

bool canClearLog(const QString& log)
{
    return !log.isEmpty();
}

bool canSaveInformation(bool busy)
{
    return !busy;
}

} // namespace tapegrove::ReportRules
