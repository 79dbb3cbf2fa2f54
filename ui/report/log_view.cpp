#include "ui/report/log_view.h"

#include "model/tapegrove_model.h"
#include "ui/report/report_rules.h"
#include "ui/text_styles.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace tapegrove {

LogView::LogView(TapegroveModel& model, QWidget* parent) : QPlainTextEdit(parent), m_model(model)
{
    setReadOnly(true);
    // Nothing to undo in a read-only box, and no copy of every append to keep.
    setUndoRedoEnabled(false);
    setFont(TextStyles::monospaced(TextStyles::caption(font())));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(&model, &TapegroveModel::logChanged, this, [this] {
        if (isVisible())
            catchUp();
    });
}

void LogView::setMaximumLines(int lines)
{
    m_maximumLines = lines;
    fitHeight();
}

void LogView::fitHeight()
{
    if (m_maximumLines <= 0)
        return;
    // The empty line after the last line feed counts: it is where the next
    // line goes. Lines rounded up, the document's margin above and below, and
    // the one pixel more the box wants before it stops scrolling.
    const int lines = std::clamp(document()->blockCount(), 1, m_maximumLines);
    const double text = lines * std::ceil(QFontMetricsF(font()).lineSpacing()) + 2 * document()->documentMargin() + 1;
    const int height = static_cast<int>(std::ceil(text)) + 2 * frameWidth();
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void LogView::showEvent(QShowEvent* event)
{
    catchUp();
    QPlainTextEdit::showEvent(event);
}

void LogView::catchUp()
{
    const QString& log = m_model.log();
    const quint64 resets = m_model.logResets();
    if (m_held && resets == m_resets && log.size() == m_size)
        return;
    // Between two emptyings the log only grows at its end (see
    // TapegroveModel::logResets), so what the box holds is still its start.
    // Growing from nothing replaces the empty log's notice.
    const bool grew = m_held && resets == m_resets && m_size > 0 && log.size() > m_size;
    const bool selecting = textCursor().hasSelection();
    if (grew) {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(log.sliced(m_size));
    } else {
        setPlainText(ReportRules::logText(log));
    }
    m_held = true;
    m_resets = resets;
    m_size = log.size();
    fitHeight();
    // The latest lines in sight; a selection the user is making survives an append.
    if (!(grew && selecting))
        moveCursor(QTextCursor::End);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace tapegrove
