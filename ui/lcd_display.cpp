#include "ui/lcd_display.h"

#include "ui/plain_text.h"
#include "ui/shell_colors.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tapegrove {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 3;
constexpr int kSpacing = 10;

QFont monospaced(int pixels, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

LcdDisplay::LcdDisplay(QWidget* parent)
    : QWidget(parent)
    , m_clockFont(monospaced(16, QFont::DemiBold))
    , m_smallFont(monospaced(9, QFont::Bold))
    , m_titleFont(monospaced(10, QFont::DemiBold))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LcdDisplay::setContent(const QString& clock, const QString& tempo, const QString& signature, const QString& title)
{
    if (clock == m_clock && tempo == m_tempo && signature == m_signature && title == m_title)
        return;
    const bool resized = clock.size() != m_clock.size();
    m_clock = clock;
    m_tempo = tempo;
    m_signature = signature;
    if (title != m_title) {
        // The title has a fixed room: cut there, its tooltip is the whole title.
        const bool cut = QFontMetrics(m_titleFont).elidedText(title, Qt::ElideRight, kTitleWidth) != title;
        setToolTip(cut ? plainToolTip(title) : QString());
    }
    m_title = title;
    setAccessibleName(clock + QLatin1Char(' ') + tempo + QLatin1Char(' ') + signature + QLatin1Char(' ') + title);
    // A clock past 99 hours is wider.
    if (resized)
        updateGeometry();
    update();
}

int LcdDisplay::clockWidth() const
{
    return QFontMetrics(m_clockFont).horizontalAdvance(m_clock.isEmpty() ? QStringLiteral("00h00m00s00") : m_clock);
}

int LcdDisplay::smallWidth() const
{
    const QFontMetrics metrics(m_smallFont);
    return std::max({metrics.horizontalAdvance(m_tempo), metrics.horizontalAdvance(m_signature),
                     metrics.horizontalAdvance(QStringLiteral("000 BPM"))});
}

QSize LcdDisplay::sizeHint() const
{
    const int height = std::max({QFontMetrics(m_clockFont).height(), 2 * QFontMetrics(m_smallFont).height(),
                                 QFontMetrics(m_titleFont).height()});
    return {2 * kPadX + clockWidth() + kSpacing + smallWidth() + kSpacing + kTitleWidth, height + 2 * kPadY};
}

void LcdDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath glass;
    glass.addRoundedRect(box, 5, 5);
    painter.fillPath(glass, lcdGlass(0, height()));
    painter.setPen(QPen(QColor(0, 0, 0, 89), 1)); // black at 0.35
    painter.drawPath(glass);

    painter.setPen(lcdInk());
    const int top = kPadY;
    const int inner = height() - 2 * kPadY;
    int x = kPadX;
    painter.setFont(m_clockFont);
    painter.drawText(QRect(x, top, clockWidth(), inner), Qt::AlignVCenter | Qt::AlignLeft, m_clock);
    x += clockWidth() + kSpacing;

    painter.setFont(m_smallFont);
    const int line = QFontMetrics(m_smallFont).height();
    const int smallTop = top + (inner - 2 * line) / 2;
    painter.drawText(QRect(x, smallTop, smallWidth(), line), Qt::AlignLeft | Qt::AlignVCenter, m_tempo);
    painter.drawText(QRect(x, smallTop + line, smallWidth(), line), Qt::AlignLeft | Qt::AlignVCenter, m_signature);
    x += smallWidth() + kSpacing;

    painter.setFont(m_titleFont);
    const QString title = QFontMetrics(m_titleFont).elidedText(m_title, Qt::ElideRight, kTitleWidth);
    painter.drawText(QRect(x, top, kTitleWidth, inner), Qt::AlignVCenter | Qt::AlignLeft, title);
}

} // namespace tapegrove
