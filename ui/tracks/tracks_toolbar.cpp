#include "ui/tracks/tracks_toolbar.h"

#include "model/tapegrove_model.h"
#include "ui/elided_label.h"
#include "ui/plain_text.h"
#include "ui/symbol_icons.h"
#include "ui/tracks/tracks_toolbar_rules.h"
#include "ui/ui_text.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace tapegrove {

namespace {

QToolButton* iconButton(QWidget* parent, const char* symbol, const char* help)
{
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(QString::fromLatin1(symbol)));
    button->setIconSize(QSize(14, 14));
    button->setAutoRaise(true);
    button->setToolTip(uiText(help));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(16);
    return line;
}

QLabel* magnifier(QWidget* parent, const char* symbol)
{
    auto* label = new PlainLabel(parent);
    label->setPixmap(symbolIcon(QString::fromLatin1(symbol)).pixmap(QSize(12, 12)));
    label->setEnabled(false); // the secondary look
    return label;
}

} // namespace

TracksToolbar::TracksToolbar(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_counts(new ElidedLabel(this))
    , m_hideTiny(new QCheckBox(this))
    , m_scene(new QToolButton(this))
    , m_expandAll(iconButton(this, "rectangle.expand.vertical", "Abrir todos"))
    , m_collapseAll(iconButton(this, "rectangle.compress.vertical", "Fechar todos"))
    , m_markAll(iconButton(this, "checkmark.square", "Marcar tudo"))
    , m_unmarkAll(iconButton(this, "square", "Desmarcar tudo"))
    , m_regroup(
          iconButton(this, "arrow.counterclockwise", "Descartar nomes e ajustes e refazer o agrupamento automático"))
    , m_zoom(new QSlider(Qt::Horizontal, this))
{
    auto* strip = new QHBoxLayout(this);
    strip->setContentsMargins(12, 6, 12, 6);
    strip->setSpacing(8);

    // The counts give way first when the strip is narrow, down to nothing.
    QFont counts = m_counts->font();
    counts.setWeight(QFont::DemiBold);
    m_counts->setFont(counts);
    m_counts->setTipWhenCut(true);
    strip->addWidget(m_counts);

    m_hideTiny->setToolTip(uiText("Esconde V-Tracks com menos de 1 segundo de áudio (restos de punch-in)"));
    m_hideTiny->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    strip->addWidget(m_hideTiny);

    m_scene->setIcon(symbolIcon(QStringLiteral("square.stack.3d.up")));
    m_scene->setIconSize(QSize(14, 14));
    m_scene->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_scene->setPopupMode(QToolButton::InstantPopup);
    m_scene->setMaximumWidth(150);
    m_scene->setToolTip(uiText("Realça as V-Tracks que a cena usava e apaga as outras"));
    m_scene->setMenu(new QMenu(m_scene));
    strip->addWidget(m_scene);
    strip->addStretch(1);

    auto* groupButtons = new QHBoxLayout;
    groupButtons->setSpacing(2);
    groupButtons->addWidget(m_expandAll);
    groupButtons->addWidget(m_collapseAll);
    groupButtons->addWidget(divider(this));
    groupButtons->addWidget(m_markAll);
    groupButtons->addWidget(m_unmarkAll);
    groupButtons->addWidget(m_regroup);
    strip->addLayout(groupButtons);
    strip->addWidget(divider(this));
    strip->addWidget(magnifier(this, "minus.magnifyingglass"));
    m_zoom->setRange(0, TracksToolbarRules::kZoomSteps);
    m_zoom->setFixedWidth(80);
    m_zoom->setToolTip(uiText("Zoom"));
    m_zoom->setFocusPolicy(Qt::NoFocus);
    strip->addWidget(m_zoom);
    strip->addWidget(magnifier(this, "plus.magnifyingglass"));

    connect(m_hideTiny, &QCheckBox::toggled, this, [this](bool on) { m_model.setHideTiny(on); });
    connect(m_expandAll, &QToolButton::clicked, this, [this] {
        IdSet all;
        for (const TrackGroup& group : m_model.groups())
            all.insert(group.id);
        m_model.setExpanded(std::move(all));
    });
    connect(m_collapseAll, &QToolButton::clicked, this, [this] { m_model.setExpanded({}); });
    connect(m_markAll, &QToolButton::clicked, this, [this] { m_model.selectAllVisible(); });
    connect(m_unmarkAll, &QToolButton::clicked, this, [this] { m_model.setSelectedTracks({}); });
    connect(m_regroup, &QToolButton::clicked, this, [this] { m_model.resetGroups(); });
    connect(m_zoom, &QSlider::valueChanged, this, [this](int value) {
        const double level = TracksToolbarRules::sliderToZoom(value);
        if (level == m_zoomLevel)
            return;
        m_zoomLevel = level;
        emit zoomLevelChanged(level);
    });

    const auto refresh = [this] { this->refresh(); };
    for (const auto signal :
         {&TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged, &TapegroveModel::groupsChanged,
          &TapegroveModel::hideTinyChanged, &TapegroveModel::scenesChanged, &TapegroveModel::activeSceneChanged,
          &TapegroveModel::busyChanged})
        connect(&model, signal, this, refresh);
    connect(&model, &TapegroveModel::scenesChanged, this, &TracksToolbar::fillScenes);
    fillScenes();
    this->refresh();
}

void TracksToolbar::setZoomLevel(double level)
{
    m_zoomLevel = level;
    const QSignalBlocker quiet(m_zoom);
    m_zoom->setValue(TracksToolbarRules::zoomToSlider(level));
}

void TracksToolbar::fillScenes()
{
    QMenu& menu = *m_scene->menu();
    menu.clear();
    connect(menu.addAction(uiText("Nenhuma")), &QAction::triggered, this,
            [this] { m_model.setActiveScene(std::nullopt); });
    menu.addSeparator();
    for (const MixScene& scene : m_model.scenes()) {
        connect(menu.addAction(plainButtonText(scene.title())), &QAction::triggered, this,
                [this, index = scene.index] { m_model.setActiveScene(index); });
    }
}

void TracksToolbar::refresh()
{
    const ProjectChoice* choice = m_model.choice();
    const std::size_t tracks = choice ? choice->project.tracks.size() : 0;
    m_counts->setText(TracksToolbarRules::counts(m_model.visibleGroups().size(), tracks));
    m_hideTiny->setText(TracksToolbarRules::hideTinyLabel(m_model.hiddenCount()));
    if (m_hideTiny->isChecked() != m_model.hideTiny()) {
        const QSignalBlocker quiet(m_hideTiny);
        m_hideTiny->setChecked(m_model.hideTiny());
    }
    m_scene->setVisible(TracksToolbarRules::showsSceneMenu(m_model.scenes()));
    m_scene->setText(plainButtonText(TracksToolbarRules::sceneMenuTitle(m_model.activeSceneValue())));
    setEnabled(!m_model.busy());
}

} // namespace tapegrove
