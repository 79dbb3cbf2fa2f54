/*
 * Paints one scene card from its CardLook, with no child widgets. setLook copies the look into the
 * button's text, tooltip and accessible name and description. It asks for a new geometry only when
 * the title changes, because sizeHint depends only on the title and the fonts. paintEvent draws
 * the background, the focus ring, a title row with optional marks, a strip of 16 track cells and
 * the count caption. All of these use the same inset and row constants that sizeHint adds up, so
 * the drawn rows fit the hinted height.
 */
#include "ui/scenes/scene_card.h"

#include "ui/plain_text.h"
#include "ui/shell_colors.h"
#include "ui/symbol_icons.h"
#include "ui/text_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace tapegrove {

namespace {

// kInset pads all four sides. kRowSpacing separates the title, the strip and the count.
// kCellHeight and kCellSpacing size the strip's cells.
constexpr int kInset = 10;
constexpr int kRowSpacing = 8;
constexpr int kCellHeight = 14;
constexpr int kCellSpacing = 2;
constexpr double kCornerRadius = 10;
constexpr double kBorder = 1.5;

} // namespace

SceneCard::SceneCard(int sceneIndex, QWidget* parent) : QAbstractButton(parent), m_sceneIndex(sceneIndex)
{
    // The card stretches across its grid column but keeps the fixed height from sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void SceneCard::setLook(const SceneRules::CardLook& look)
{
    // An identical look returns early, so a redundant update neither repaints nor relayouts.
    if (look == m_look)
        return;
    // Only the title feeds sizeHint's width. The other fields change only what is painted.
    const bool resized = look.title != m_look.title;
    m_look = look;
    setText(plainButtonText(look.title));
    setToolTip(look.help);
    setAccessibleName(look.title);
    setAccessibleDescription(look.count);
    if (resized)
        updateGeometry();
    update();
}

QSize SceneCard::sizeHint() const
{
    const QFontMetrics headline(TextStyles::headline(font()));
    const QFontMetrics caption(TextStyles::caption(font()));
    const int height = kInset + headline.height() + kRowSpacing + kCellHeight + kRowSpacing + caption.height() + kInset;
    // Width floor: 16 cells of 6 px with 15 gaps of 2 px, plus both insets, is 10 + 96 + 30 + 10 =
    // 146.
    const int width = kInset + 16 * 6 + 15 * kCellSpacing + kInset;
    // A long title widens the card to its headline advance plus both insets plus 40. A 120 px
    // title gives 180.
    return {std::max(width, headline.horizontalAdvance(m_look.title) + 2 * kInset + 40), height};
}

QSize SceneCard::minimumSizeHint() const
{
    // The minimum equals the hint, so the layout cannot squeeze a card below its title width.
    return sizeHint();
}

void SceneCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This opacity fades everything drawn after it. card sets it to 0.55 for sparse scenes.
    painter.setOpacity(m_look.opacity);

    // The frame is inset by half the 1.5 px border so the pen's stroke stays inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
    QColor fill = m_look.active ? vsAccent() : TextStyles::secondary(palette());
    // An active card gets the accent at alpha 0.18. Others get the secondary colour at 7% of its
    // own alpha.
    fill.setAlphaF(static_cast<float>(m_look.active ? 0.18 : fill.alphaF() * 0.07));
    painter.setPen(m_look.active ? QPen(vsAccent(), kBorder) : Qt::NoPen);
    painter.setBrush(fill);
    // Only the active card is stroked, and it uses the inset frame. Inactive cards fill the whole
    // rect with no pen.
    painter.drawRoundedRect(m_look.active ? frame : QRectF(rect()), kCornerRadius, kCornerRadius);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // The dotted focus ring sits 2 px inside the frame, with a radius 2 smaller so the corners
        // stay concentric.
        painter.drawRoundedRect(frame.adjusted(2, 2, -2, -2), kCornerRadius - 2, kCornerRadius - 2);
    }

    const QRect inner = rect().adjusted(kInset, kInset, -kInset, -kInset);
    const QFont headlineFont = TextStyles::headline(font());
    const QFont captionFont = TextStyles::caption(font());
    const int headlineHeight = QFontMetrics(headlineFont).height();
    // The star and triangle marks are squares 2 px smaller than a caption line.
    const int mark = QFontMetrics(captionFont).height() - 2;

    // Title row: the star of the last-used scene, the title, the warning at the right edge.
    int left = inner.left();
    // Both marks are centred vertically within the headline row.
    const int markTop = inner.top() + (headlineHeight - mark) / 2;
    if (m_look.lastUsed) {
        symbolIcon(QStringLiteral("star.fill")).paint(&painter, QRect(left, markTop, mark, mark));
        left += mark + 4;
    }
    // QRect::right() is the last pixel inside, so adding 1 makes right an exclusive edge for the
    // width arithmetic.
    int right = inner.right() + 1;
    if (m_look.sparse) {
        right -= mark;
        symbolIcon(QStringLiteral("exclamationmark.triangle.fill")).paint(&painter, QRect(right, markTop, mark, mark));
        right -= 4;
    }
    painter.setFont(headlineFont);
    painter.setPen(palette().color(QPalette::WindowText));
    // The width is clamped at 0 so a narrow card with both marks cannot produce a negative box.
    const QRect titleBox(left, inner.top(), std::max(0, right - left), headlineHeight);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(headlineFont).elidedText(m_look.title, Qt::ElideRight, titleBox.width()));

    // The 16 tracks, sharing the width equally.
    const int stripTop = inner.top() + headlineHeight + kRowSpacing;
    // With an inner width of 126, each cell is (126 − 30) / 16 = 6 px, matching the sizeHint
    // floor.
    const double cellWidth = (inner.width() - 15.0 * kCellSpacing) / 16.0;
    painter.setPen(Qt::NoPen);
    for (std::size_t t = 0; t < m_look.cells.size(); ++t) {
        const SceneRules::Cell& cell = m_look.cells[t];
        // Group cells use their V-Track's colour. Missing and empty cells use the secondary colour
        // at the cell's own opacity, 0.35 or 0.08.
        const QColor colour =
            cell.fill == SceneRules::Cell::Fill::Group ? cell.color : TextStyles::secondary(palette(), cell.opacity);
        painter.setBrush(colour);
        const QRectF box(inner.left() + double(t) * (cellWidth + kCellSpacing), stripTop, cellWidth, kCellHeight);
        painter.drawRoundedRect(box, 1.5, 1.5);
    }

    painter.setFont(captionFont);
    painter.setPen(TextStyles::secondary(palette()));
    // The count line sits one row spacing below the strip, spanning the full inner width.
    const QRect countBox(inner.left(), stripTop + kCellHeight + kRowSpacing, inner.width(),
                         QFontMetrics(captionFont).height());
    painter.drawText(countBox, Qt::AlignLeft | Qt::AlignVCenter, m_look.count);
}

} // namespace tapegrove
