#include "ui/mixer/scene_button.h"

#include "ui/mixer/console_plate.h"
#include "ui/plain_text.h"
#include "ui/shell_colors.h"
#include "ui/symbol_icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tapegrove {

namespace {
constexpr int kPadX = 12;
constexpr int kPadY = 9;
constexpr int kStar = 11;
constexpr int kSpacing = 4;
} // namespace

SceneButton::SceneButton(QWidget* parent) : QAbstractButton(parent)
{
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    caption.setWeight(QFont::DemiBold);
    setFont(caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SceneButton::setFace(const MixerTabRules::SceneFace& face)
{
    if (face == m_face)
        return;
    const bool resized = face.title != m_face.title || face.star != m_face.star;
    m_face = face;
    setText(plainButtonText(face.title));
    setAccessibleName(face.title);
    setAccessibleDescription(face.accessibleValue);
    if (resized)
        updateGeometry();
    update();
}

QSize SceneButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int star = m_face.star ? kStar + kSpacing : 0;
    return {2 * kPadX + star + metrics.horizontalAdvance(m_face.title), 2 * kPadY + metrics.height()};
}

void SceneButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath capsule;
    capsule.addRoundedRect(box, 6, 6);
    QColor fill = m_face.selected ? vsAccent() : palette().color(QPalette::PlaceholderText);
    fill.setAlphaF(m_face.selected ? 0.22f : 0.08f);
    painter.fillPath(capsule, fill);
    if (m_face.selected)
        painter.strokePath(capsule, QPen(vsAccent(), 1.5));
    if (hasFocus())
        painter.strokePath(capsule, QPen(palette().color(QPalette::Highlight), 1));
    int x = kPadX;
    if (m_face.star) {
        const QPixmap star = symbolIcon(QStringLiteral("star.fill")).pixmap(kStar, kStar);
        painter.drawPixmap(x, (height() - kStar) / 2, star);
        x += kStar + kSpacing;
    }
    QColor ink = palette().color(QPalette::WindowText);
    if (!isEnabled())
        ink.setAlphaF(0.4f);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x - kPadX + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_face.title);
}

} // namespace tapegrove
