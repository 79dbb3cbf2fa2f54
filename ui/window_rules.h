#pragma once

#include "ui/shell_state.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tapegrove {

enum class ToolbarButton { AddImages, ReadCD, ReopenRecent, Export, Inspector };
// The start page's buttons, left to right.
enum class StartAction { ReadCD, AddImages, ReopenRecent, OpenSession };

// Widths of a side column: it never leaves [minimum, maximum] and opens at ideal.
struct ColumnWidths {
    int minimum;
    int ideal;
    int maximum;
};

namespace WindowRules {

inline constexpr QSize kDefaultSize{1320, 860};
inline constexpr QSize kMinimumSize{1080, 680};
inline constexpr ColumnWidths kSidebar{180, 210, 320};
inline constexpr ColumnWidths kInspector{230, 270, 380};

// The toolbar refuses to start work while a job runs, unlike the menus.
bool toolbarEnabled(ToolbarButton button, const ShellState& state);
bool startActionEnabled(StartAction action, const ShellState& state);
// The start page shows the running log once it holds something, and also
// while the report is the chosen tab (Exibir › Relatório).
bool startPageShowsLog(const QString& log, bool reportChosen);

// "Tapegrove" without a session file; else the file's name without its
// extension, with " — editada" while it has unsaved changes.
QString windowTitle(const std::optional<QString>& sessionPath, bool dirty);

// The About panel's text: name and version, then the two lines of credits.
QString aboutText(const QString& version);

// The local files of a drop, in order; anything else is left out (the model
// says which files it takes).
QStringList droppedPaths(const QList<QUrl>& urls);

// Widths of the sidebar, the detail column and the inspector (0 when hidden)
// for a window `width` wide: the side columns at their ideal widths, the
// detail column taking the rest.
QList<int> columnSizes(int width, bool inspectorShown);

// Where a sheet `width` wide may lie in `room`, the window's area under its
// menu bar and toolbar: centred across it, hanging from its top, no taller
// than it.
QRect sheetArea(const QRect& room, int width);

} // namespace WindowRules

} // namespace tapegrove
