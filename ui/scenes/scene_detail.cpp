/*
 * Builds the active scene's panel: a title, a grid of V-Track chips, a line about missing audio,
 * and four action buttons wired to the model. setScene stores a copy of the scene and its
 * DetailLook. It reuses a pool of chip widgets that only grows, relabelling and showing as many
 * chips as the look lists and hiding the rest. The button handlers read the stored scene at click
 * time, so they act on whatever scene was set last. A filled rounded rectangle in paintEvent is
 * the panel's only drawing of its own.
 */
#include "ui/scenes/scene_detail.h"

#include "model/tapegrove_model.h"
#include "ui/plain_text.h"
#include "ui/scenes/adaptive_grid_layout.h"
#include "ui/shell_colors.h"
#include "ui/symbol_icons.h"
#include "ui/text_styles.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

// Diameter of a chip's colour dot. The chip's left margin adds 5 to it so the name clears the dot.
constexpr int kDot = 7;

// One V-Track of the panel: its group colour, its name and, beside a user's
// name, where it lies.
class SceneChip : public QWidget {
public:
    explicit SceneChip(QWidget* parent) : QWidget(parent), m_name(new PlainLabel(this)), m_place(new PlainLabel(this))
    {
        auto* row = new QHBoxLayout(this);
        // The left margin reserves the strip where paintEvent draws the dot.
        row->setContentsMargins(kDot + 5, 0, 0, 0);
        row->setSpacing(5);
        m_name->setFont(TextStyles::caption(font()));
        m_place->setFont(TextStyles::caption2(font()));
        m_place->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(m_name);
        row->addWidget(m_place);
        row->addStretch(1);
        // Fixed height keeps the adaptive grid's rows at the chips' hinted height.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setChip(const SceneRules::Chip& chip)
    {
        // An unchanged chip returns early, so relabelling a reused chip with the same data costs
        // nothing.
        if (chip == m_chip)
            return;
        m_chip = chip;
        m_name->setText(chip.name);
        m_place->setText(chip.place);
        // Hiding an empty place label lets it take no space beside the name.
        m_place->setVisible(!chip.place.isEmpty());
        setAccessibleName(chip.name);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_chip.color);
        // The dot sits at x 0, centred vertically in the chip's height.
        painter.drawEllipse(QRectF(0, (height() - kDot) / 2.0, kDot, kDot));
    }

private:
    SceneRules::Chip m_chip;
    QLabel* m_name;
    QLabel* m_place;
};

QPushButton* actionButton(const char* text, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(symbolIcon(symbol), uiText(text), parent);
    // Turning off autoDefault keeps these buttons from becoming a dialog's default button when
    // they gain focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

SceneDetail::SceneDetail(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new PlainLabel(this))
    , m_chipBox(new QWidget(this))
    , m_chipGrid(new AdaptiveGridLayout(150, 6, AdaptiveGrid::CellAlignment::Leading, m_chipBox))
    , m_missing(new PlainLabel(this))
    , m_listen(actionButton("Ouvir cena", QStringLiteral("play.fill"), this))
    , m_showInTracks(actionButton("Ver nas pistas", QStringLiteral("rectangle.3.group"), this))
    , m_mark(actionButton("Marcar estas pistas", QStringLiteral("checkmark.square"), this))
    , m_export(actionButton("Exportar esta cena", QStringLiteral("square.and.arrow.down"), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    m_title->setFont(TextStyles::title3(font()));
    column->addWidget(m_title);
    column->addWidget(m_chipBox);
    m_missing->setFont(TextStyles::caption(font()));
    m_missing->setForegroundRole(QPalette::PlaceholderText);
    m_missing->setWordWrap(true);
    column->addWidget(m_missing);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_listen, m_showInTracks, m_mark, m_export})
        buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Maximum vertically keeps the panel from growing taller than its contents need.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    // Each action reads the scene shown at the moment of the click.
    connect(m_listen, &QPushButton::clicked, this, [this] {
        if (m_scene)
            m_model.playScene(*m_scene);
    });
    connect(m_showInTracks, &QPushButton::clicked, this,
            [this] { m_model.setMainTab(TapegroveModel::MainTab::Tracks); });
    connect(m_mark, &QPushButton::clicked, this, [this] {
        if (m_scene)
            m_model.selectTracks(*m_scene);
    });
    connect(m_export, &QPushButton::clicked, this, &SceneDetail::exportScene);
}

void SceneDetail::setScene(const MixScene& scene, const SceneRules::DetailLook& look)
{
    m_scene = scene;
    m_look = look;
    if (m_title->text() != look.title)
        m_title->setText(look.title);
    // The pool grows to the largest chip count seen so far and never shrinks. Surplus chips are
    // only hidden.
    while (m_chips.size() < look.chips.size()) {
        auto* chip = new SceneChip(m_chipBox);
        m_chipGrid->addWidget(chip);
        m_chips.push_back(chip);
    }
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const bool shown = i < look.chips.size();
        if (shown)
            static_cast<SceneChip*>(m_chips[i])->setChip(look.chips[i]);
        m_chips[i]->setVisible(shown);
    }
    // Hiding the empty chip box collapses its row in the column.
    m_chipBox->setVisible(!look.chips.empty());
    if (m_missing->text() != look.missing)
        m_missing->setText(look.missing);
    m_missing->setVisible(!look.missing.isEmpty());
    m_listen->setEnabled(look.actions.listen);
    m_showInTracks->setEnabled(look.actions.showInTracks);
    m_mark->setEnabled(look.actions.mark);
    m_export->setEnabled(look.actions.exportScene);
    // Showing or hiding chips changes the grid's cells and height for a given width, so the layout
    // is made to recompute.
    m_chipGrid->invalidate();
}

std::vector<QWidget*> SceneDetail::chips() const
{
    // The first m_look.chips.size() entries are exactly the chips setScene showed. The pool is
    // never smaller than that count, and both are zero before the first setScene.
    return {m_chips.begin(), m_chips.begin() + static_cast<std::ptrdiff_t>(m_look.chips.size())};
}

void SceneDetail::exportScene()
{
    if (!m_scene)
        return;
    // The panel may follow another scene while the folder panel is open.
    const MixScene scene = *m_scene;
    // Without a destination, the user is asked for one. If there is still none afterwards, nothing
    // is exported.
    if (!m_model.destination())
        m_model.chooseDestination();
    if (!m_model.destination())
        return;
    // Only the copied scene is exported, even if the panel has since been given another.
    m_model.exportScenes({scene});
}

void SceneDetail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = vsAccent();
    // The panel is tinted with the accent at 7% alpha, with a radius of 10 like a scene card's
    // corners.
    fill.setAlphaF(0.07f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace tapegrove
