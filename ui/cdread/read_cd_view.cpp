#include "ui/cdread/read_cd_view.h"

#include <QDir>

#include <algorithm>

namespace tapegrove::ReadCDView {

Page page(const CDPhase& phase)
{
    switch (phase.kind) {
        case CDPhase::Kind::Reading:
            return Page::Reading;
        case CDPhase::Kind::Done:
            return Page::Done;
        default:
            return Page::Setup;
    }
}

QString megabytes(std::int64_t bytes)
{
    return QString::number(bytes / 1048576) + QStringLiteral(" MB");
}

QString discChoice(const OpticalDisc& disc)
{
    return disc.name + QStringLiteral(" · ") + disc.media + QStringLiteral(" · ") + megabytes(disc.bytes)
           + QStringLiteral(" (") + disc.id + QStringLiteral(")");
}

QString noDiscText(bool scanning)
{
    if (scanning)
        return QStringLiteral("Procurando CDs…");
    return QStringLiteral(
        "Nenhum CD encontrado. Coloque o CD do VS no drive. Se o sistema avisar que não consegue "
        "abrir o disco, feche o aviso e clique em “Procurar de novo”.");
}

bool canRescan(bool scanning)
{
    return !scanning;
}

bool canEject(bool scanning, bool reading)
{
    return !scanning && !reading;
}

bool canStart(const std::optional<QString>& selected, const std::optional<QString>& folder)
{
    return selected.has_value() && folder.has_value();
}

QString retriesLabel()
{
    return QStringLiteral("Tentativas em cada setor difícil:");
}

std::optional<Notice> setupNotice(const CDPhase& phase)
{
    if (phase.kind == CDPhase::Kind::Failed)
        return Notice{phase.payload, QStringLiteral("dialog-warning"), Tone::Red};
    if (phase.kind == CDPhase::Kind::Cancelled)
        return Notice{QStringLiteral("Leitura cancelada."), QStringLiteral("process-stop"), Tone::Secondary};
    return std::nullopt;
}

QString privilegeNote()
{
    return QStringLiteral(
        "Se o seu usuário não puder ler o drive, o sistema vai pedir a senha de administrador: só "
        "assim o CD é lido direto do drive.");
}

double progressFraction(std::int64_t done, std::int64_t total)
{
    if (total < 1)
        return 0;
    return std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
}

QString megabytesRow(std::int64_t done, std::int64_t total)
{
    return QStringLiteral("%1 de %2 MB").arg(done / 512).arg(total / 512);
}

Notice readingNotice(std::int64_t bad)
{
    if (bad > 0)
        return {QStringLiteral("%1 setor(es) ilegível(is) — serão silenciados e marcados.").arg(bad),
                QStringLiteral("dialog-warning"), Tone::Orange};
    return {QStringLiteral("Nenhum setor com erro até agora."), QStringLiteral("emblem-ok"), Tone::Green};
}

QString slowSectorsNote()
{
    return QStringLiteral(
        "Setores difíceis são lidos de novo, um por um; nessa hora a leitura fica mais lenta e o "
        "drive pode fazer barulho.");
}

Notice doneNotice(std::int64_t bad, bool noSong)
{
    if (bad > 0 && noSong)
        return {QStringLiteral("CD lido com %1 setor(es) ilegível(is).").arg(bad), QStringLiteral("dialog-warning"),
                Tone::Orange};
    if (bad > 0)
        return {QStringLiteral("CD lido com %1 setor(es) ilegível(is). As partes afetadas saem em silêncio e aparecem "
                               "no relatório.")
                    .arg(bad),
                QStringLiteral("dialog-warning"), Tone::Orange};
    return {QStringLiteral("CD lido sem erros."), QStringLiteral("emblem-ok"), Tone::Green};
}

bool imageInList(const ChoiceList& choices, const QString& image)
{
    const QString wanted = QDir::cleanPath(image);
    return std::any_of(choices.begin(), choices.end(), [&wanted](const ProjectChoice& choice) {
        if (!choice.image)
            return false;
        const QStringList& volumes = choice.image->volumes();
        return std::any_of(volumes.begin(), volumes.end(),
                           [&wanted](const QString& volume) { return QDir::cleanPath(volume) == wanted; });
    });
}

bool copyOpenedNoSong(const CDPhase& phase, const ChoiceList& choices, bool modelBusy)
{
    return phase.kind == CDPhase::Kind::Done && !modelBusy && !imageInList(choices, phase.payload);
}

QString noSongNotice()
{
    return QStringLiteral("Nenhuma música pôde ser aberta da cópia do CD. O registro abaixo diz por quê.");
}

QString openedText(bool inList, bool modelBusy)
{
    if (inList)
        return QStringLiteral("A imagem já foi aberta na lista de músicas.");
    if (modelBusy)
        return QStringLiteral("Abrindo a imagem na lista de músicas…");
    return QStringLiteral(
        "Nenhuma música pôde ser aberta desta cópia. Veja o motivo no registro, em Exibir › Relatório.");
}

bool canEjectDone(const std::optional<QString>& selected)
{
    return selected != QStringLiteral("teste");
}

QString revealTitle()
{
    return QStringLiteral("Mostrar no gerenciador de arquivos");
}

QString quitQuestion()
{
    return QStringLiteral("Um CD está sendo lido. Cancelar a leitura e sair?");
}

} // namespace tapegrove::ReadCDView
