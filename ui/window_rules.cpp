#include "ui/window_rules.h"

#include "ui/ui_text.h"

#include <QFileInfo>

#include <algorithm>

namespace tapegrove {

bool WindowRules::toolbarEnabled(ToolbarButton button, const ShellState& s)
{
    switch (button) {
        case ToolbarButton::AddImages:
            return !s.busy;
        case ToolbarButton::ReadCD:
            return s.features.cdReading && !s.busy;
        case ToolbarButton::ReopenRecent:
            return !s.busy && !s.recentEmpty;
        case ToolbarButton::Export:
            return s.features.exportSheet && !s.busy && s.hasSong && s.songSupported;
        case ToolbarButton::Inspector:
            return true;
    }
    return true;
}

bool WindowRules::startActionEnabled(StartAction action, const ShellState& s)
{
    switch (action) {
        case StartAction::ReadCD:
            return s.features.cdReading && !s.busy;
        case StartAction::AddImages:
        case StartAction::OpenSession:
            return !s.busy;
        case StartAction::ReopenRecent:
            return !s.busy && !s.recentEmpty;
    }
    return true;
}

QString WindowRules::windowTitle(const std::optional<QString>& sessionPath, bool dirty)
{
    if (!sessionPath)
        return QStringLiteral("Tapegrove");
    // Only the last extension goes: "Banda.v2.vssession" is "Banda.v2".
    QString title = QFileInfo(*sessionPath).completeBaseName();
    if (dirty)
        title += uiText(" — editada");
    return title;
}

QString WindowRules::aboutText(const QString& version)
{
    return QStringLiteral("Tapegrove ") + version + QStringLiteral("\n\n")
           + uiText(
               "Recuperação de backups Roland VS-1680.\n"
               "LGPL-3.0-or-later. Código-fonte e licença incluídos no aplicativo.");
}

QStringList WindowRules::droppedPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        // A file URL naming another host is a network share, not a file here.
        const bool here = url.host().isEmpty() || url.host() == QLatin1String("localhost");
        if (url.isLocalFile() && here && !url.path().isEmpty())
            paths.append(url.path());
    }
    return paths;
}

QList<int> WindowRules::columnSizes(int width, bool inspectorShown)
{
    const int sidebar = kSidebar.ideal;
    const int inspector = inspectorShown ? kInspector.ideal : 0;
    return {sidebar, std::max(0, width - sidebar - inspector), inspector};
}

bool WindowRules::startPageShowsLog(const QString& log, bool reportChosen)
{
    return !log.isEmpty() || reportChosen;
}

QRect WindowRules::sheetArea(const QRect& room, int width)
{
    return {room.left() + (room.width() - width) / 2, room.top(), width, room.height()};
}

} // namespace tapegrove
