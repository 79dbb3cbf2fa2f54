/*
 * Lays out the shared header-and-lane row and keeps it cheap to refresh. Each setter compares
 * against the last value and does nothing when it is unchanged, so subclasses can call them on
 * every refresh. The header is a fixed-width box holding the leading slot, check box, swatch,
 * two-line Title, status icons and play button, and the LaneCanvas follows at the caller's width.
 * A left click goes to the subclass's inspect and a right click to its contextMenu. Tooltips over
 * the text are worked out when requested, from what the Title has cut.
 */
#include "ui/tracks/lane_row.h"

#include "ui/plain_text.h"
#include "ui/symbol_icons.h"
#include "ui/timeline/lane_canvas.h"
#include "ui/timeline/timeline_colors.h"
#include "ui/tracks/check_box.h"
#include "ui/tracks/lane_row_rules.h"
#include "ui/tracks/tracks_tab_rules.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tapegrove {

namespace {

QFont scaled(QFont font, double factor, QFont::Weight weight)
{
    // Works on a copy, since the font is passed by value. It scales the point size and sets the
    // weight.
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace

// The group colour in a small rounded bar.
class LaneRow::Swatch : public QWidget {
public:
    using QWidget::QWidget;

    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_color, m_opacity));
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor m_color;
    double m_opacity = 1;
};

// The name over the summary, each on one line, cut with an ellipsis when the
// header is narrow. Clicks go through to the row.
class LaneRow::Title : public QWidget {
public:
    explicit Title(QWidget* parent) : QWidget(parent)
    {
        // Transparent to the mouse, so clicks on the text reach LaneRow's mousePressEvent and
        // inspect the item.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // An Ignored horizontal policy lets the layout shrink the title below its text width;
        // paintEvent then elides.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The desktop's sans fonts have digits of one width, so numbers line up.
        m_detailFont = scaled(font(), 0.8, QFont::Normal);
    }

    void setTexts(const QString& title, bool bold, const QString& detail)
    {
        m_title = title;
        m_titleFont = scaled(font(), 0.95, bold ? QFont::DemiBold : QFont::Normal);
        m_detail = detail;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Width 0 means only a height is asked for: the sum of both line heights.
        return {0, QFontMetrics(m_titleFont).height() + QFontMetrics(m_detailFont).height()};
    }

    // The whole texts of the lines cut at the present width, one a line.
    QString cutTexts() const
    {
        QStringList cut;
        // Only texts that elideText would shorten are listed, so the result is empty when both
        // lines fit.
        if (QFontMetrics(m_titleFont).elidedText(m_title, Qt::ElideRight, width()) != m_title)
            cut.append(m_title);
        if (QFontMetrics(m_detailFont).elidedText(m_detail, Qt::ElideRight, width()) != m_detail)
            cut.append(m_detail);
        return cut.join(QLatin1Char('\n'));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics titleMetrics(m_titleFont);
        const QFontMetrics detailMetrics(m_detailFont);
        const int top = (height() - titleMetrics.height() - detailMetrics.height()) / 2;
        painter.setFont(m_titleFont);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(0, top + titleMetrics.ascent(), titleMetrics.elidedText(m_title, Qt::ElideRight, width()));
        painter.setFont(m_detailFont);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(0, top + titleMetrics.height() + detailMetrics.ascent(),
                         detailMetrics.elidedText(m_detail, Qt::ElideRight, width()));
    }

private:
    QString m_title;
    QString m_detail;
    QFont m_titleFont;
    QFont m_detailFont;
};

LaneRow::LaneRow(TapegroveModel& model, int height, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_leading(new QWidget(this))
    , m_check(new CheckBox(this))
    , m_swatch(new Swatch(this))
    , m_text(new Title(this))
    , m_icons(new QHBoxLayout)
    , m_play(new QToolButton(this))
    , m_lane(new LaneCanvas(this))
{
    setFixedHeight(height);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 0);
    header->setSpacing(6);
    m_leading->setFixedWidth(12);
    header->addWidget(m_leading);
    header->addWidget(m_check);
    header->addWidget(m_swatch);
    header->addWidget(m_text, 1);
    m_icons->setSpacing(6);
    m_icons->setContentsMargins(0, 0, 0, 0);
    header->addLayout(m_icons);
    m_play->setIcon(symbolIcon(QStringLiteral("play.fill")));
    m_play->setIconSize(QSize(11, 11));
    m_play->setAutoRaise(true);
    m_play->setFocusPolicy(Qt::NoFocus);
    header->addWidget(m_play);

    auto* headerBox = new QWidget(this);
    headerBox->setLayout(header);
    // The header's fixed width makes every row's lane start at the same x.
    headerBox->setFixedWidth(static_cast<int>(TracksTabRules::kHeaderWidth));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(headerBox);
    m_lane->setFixedHeight(height);
    row->addWidget(m_lane);
    // The trailing stretch keeps the fixed-width lane at the left when the row is wider than
    // header plus lane.
    row->addStretch(1);
}

LaneRow::~LaneRow() = default;

QLabel* LaneRow::addIcon()
{
    // Icons start hidden. showIcon reveals one only when it is given help text.
    auto* icon = new PlainLabel(this);
    icon->hide();
    m_icons->addWidget(icon);
    return icon;
}

void LaneRow::showIcon(QLabel& icon, const QString& symbol, const QColor& color, const QString& help)
{
    if (help.isEmpty()) {
        icon.hide();
        return;
    }
    // Key the picture by symbol and colour so that an unchanged icon is not redrawn.
    const QString key = symbol + color.name(QColor::HexArgb);
    if (icon.property("symbolKey").toString() != key) {
        // The pixmap is rendered at the label's device pixel ratio so it matches the screen's
        // density.
        icon.setPixmap(tintedSymbol(symbol, QSize(12, 12), icon.devicePixelRatioF(), color));
        icon.setProperty("symbolKey", key);
    }
    icon.setToolTip(plainToolTip(help));
    icon.show();
}

void LaneRow::setSwatch(QSize size, double opacity)
{
    m_swatch->setFixedSize(size);
    m_swatch->setOpacity(opacity);
}

void LaneRow::setTexts(const QString& title, bool bold, const QString& detail)
{
    if (title == m_title && bold == m_titleBold && detail == m_detail)
        return;
    m_title = title;
    m_titleBold = bold;
    m_detail = detail;
    m_text->setTexts(title, bold, detail);
}

void LaneRow::setColor(const QColor& color, double background)
{
    if (color == m_color && background == m_background)
        return;
    m_color = color;
    m_swatch->setColor(color);
    m_background = background;
    update();
}

void LaneRow::setLaneWidth(double width)
{
    // The width is rounded to whole points, for example 349.6 becomes 350. The fixed width is set
    // only when it differs, to avoid a needless relayout.
    const int points = static_cast<int>(std::lround(width));
    if (m_lane->width() != points)
        m_lane->setFixedWidth(points);
}

void LaneRow::showWaves(const std::vector<AudioTrack>& tracks)
{
    // Comparing addresses first skips the element-wise compare and the copy when refreshWaves
    // passes m_waveTracks itself.
    if (&tracks != &m_waveTracks && tracks != m_waveTracks)
        m_waveTracks = tracks;
    const WaveMap& waves = m_model.waves();
    decltype(m_waveSources) sources;
    for (const AudioTrack& track : tracks) {
        // Tracks with no wave in the model are skipped, so the lane gets only the waves that
        // exist.
        const auto found = waves.find(track.id());
        if (found != waves.end())
            sources.emplace_back(found->first, found->second.first, found->second.bins.data(),
                                 found->second.bins.size());
    }
    // The model replaces a wave with a new buffer; the same buffer is the same wave.
    if (sources == m_waveSources)
        return;
    // Copies are made only past the identity check, each looked up again by id, in the order of
    // `tracks`.
    std::vector<TrackWave> copies;
    copies.reserve(sources.size());
    for (const auto& source : sources)
        copies.push_back(waves.at(std::get<0>(source)));
    m_lane->setWaves(std::move(copies));
    m_waveSources = std::move(sources);
}

QRect LaneRow::textArea() const
{
    return m_text->geometry();
}

bool LaneRow::event(QEvent* event)
{
    // Over its texts, the row's tooltip is what of them is cut, whole;
    // decided when asked, so it follows every change of text and width.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Outside the text area the tooltip is cleared, so the row shows none there. The base
        // handler then shows whatever was set.
        setToolTip(textArea().contains(help->pos()) ? plainToolTip(m_text->cutTexts()) : QString());
    }
    return QWidget::event(event);
}

void LaneRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        inspect();
    QWidget::mousePressEvent(event);
}

void LaneRow::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = contextMenu();
    // exec blocks until the menu closes; the unique_ptr then deletes it.
    menu->exec(event->globalPos());
}

void LaneRow::paintEvent(QPaintEvent*)
{
    // A background of zero or less skips painting entirely, so the row shows its parent's
    // background.
    if (m_background <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(m_color, m_background));
}

} // namespace tapegrove
