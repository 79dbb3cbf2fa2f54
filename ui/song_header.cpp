#include "ui/song_header.h"

#include "model/tapegrove_model.h"
#include "ui/elided_label.h"
#include "ui/pill.h"
#include "ui/plain_text.h"
#include "ui/rename_popover.h"
#include "ui/shell_colors.h"
#include "ui/song_rules.h"
#include "ui/symbol_icons.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

constexpr int kPillCount = 4; // mode, rate, tempo, V-Tracks

} // namespace

SongHeader::SongHeader(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_name(new ElidedLabel(this))
    , m_rename(new QToolButton(this))
    , m_recorder(new ElidedLabel(this))
    , m_integrity(new QToolButton(this))
    , m_tabs(new QTabBar(this))
    , m_popover(new RenamePopover(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(5);
    row->addLayout(lines);
    row->addStretch(1);
    row->addWidget(m_tabs, 0, Qt::AlignVCenter);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    QFont title = m_name->font();
    title.setPointSizeF(title.pointSizeF() * 1.45);
    title.setBold(true);
    m_name->setFont(title);
    m_rename->setAutoRaise(true);
    m_rename->setIcon(symbolIcon(QStringLiteral("pencil")));
    m_rename->setToolTip(uiText("Renomear esta música"));
    m_recorder->setForegroundRole(QPalette::PlaceholderText);
    // When the column is narrow the names and the capsules are cut, never the tab picker.
    m_name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_recorder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_name->setTipWhenCut(true);
    m_recorder->setTipWhenCut(true);
    first->addWidget(m_name, 0, Qt::AlignBaseline);
    first->addWidget(m_rename, 0, Qt::AlignVCenter);
    first->addWidget(m_recorder, 0, Qt::AlignBaseline);
    first->addStretch(1);
    lines->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    for (int i = 0; i < kPillCount; ++i) {
        auto* pill = new Pill(this);
        m_pills.push_back(pill);
        second->addWidget(pill);
    }
    m_integrity->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_integrity->setToolTip(uiText("Ver o relatório de integridade"));
    m_integrity->setIconSize(QSize(12, 12));
    QFont badge = m_integrity->font();
    badge.setPointSizeF(badge.pointSizeF() * 0.85);
    badge.setWeight(QFont::Medium);
    m_integrity->setFont(badge);
    second->addWidget(m_integrity);
    second->addStretch(1);
    lines->addLayout(second);

    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tabs->setDrawBase(false);
    m_tabs->setDocumentMode(true);
    for (const QString& text : SongRules::tabTitles(0))
        m_tabs->addTab(text);

    connect(m_rename, &QToolButton::clicked, this, [this] { m_model.setRenamingSong(true); });
    connect(m_integrity, &QToolButton::clicked, this, [this] { m_model.setMainTab(TapegroveModel::MainTab::Report); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_model.setMainTab(static_cast<TapegroveModel::MainTab>(index));
    });
    connect(m_popover, &RenamePopover::dismissed, this, [this] { m_model.setRenamingSong(false); });

    for (const auto signal :
         {&TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged, &TapegroveModel::damageChanged,
          &TapegroveModel::scenesChanged, &TapegroveModel::mainTabChanged})
        connect(&model, signal, this, &SongHeader::refresh);
    connect(&model, &TapegroveModel::renamingSongChanged, this, &SongHeader::syncPopover);
    refresh();
}

void SongHeader::refresh()
{
    const ProjectChoice* choice = m_model.choice();
    if (!choice)
        return;
    const MusicProject& project = choice->project;
    m_name->setText(project.name);
    const QString recorder = SongRules::recorderName(project);
    m_recorder->setText(recorder);
    m_recorder->setVisible(!recorder.isEmpty());

    const QStringList pills = SongRules::pills(project);
    for (int i = 0; i < kPillCount; ++i) {
        const bool shown = i < pills.size();
        if (shown)
            m_pills[static_cast<std::size_t>(i)]->setText(pills[i]);
        m_pills[static_cast<std::size_t>(i)]->setVisible(shown);
    }

    const SongRules::IntegrityBadge badge =
        SongRules::integrity(static_cast<int>(m_model.damage().size()), static_cast<int>(project.issues.size()));
    m_integrity->setText(badge.text);
    if (!m_integrityStyled || badge.warning != m_integrityWarning) {
        const QColor colour = badge.warning ? systemOrange() : systemGreen();
        m_integrity->setIcon(symbolIcon(badge.symbol));
        m_integrity->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: rgba(%2, %3, %4, 38);"
                                                  " border: none; border-radius: 8px; padding: 2px 7px; }")
                                       .arg(colour.name())
                                       .arg(colour.red())
                                       .arg(colour.green())
                                       .arg(colour.blue()));
        m_integrityWarning = badge.warning;
        m_integrityStyled = true;
    }

    const QStringList titles = SongRules::tabTitles(static_cast<int>(m_model.scenes().size()));
    const QSignalBlocker quiet(m_tabs);
    for (int i = 0; i < titles.size(); ++i) {
        if (m_tabs->tabText(i) != titles[i])
            m_tabs->setTabText(i, titles[i]);
    }
    m_tabs->setCurrentIndex(static_cast<int>(m_model.mainTab()));
}

void SongHeader::syncPopover()
{
    if (!m_model.renamingSong()) {
        if (m_popover->isVisible())
            m_popover->hide();
        return;
    }
    const ProjectChoice* choice = m_model.choice();
    if (!choice) {
        m_model.setRenamingSong(false);
        return;
    }
    const SongRules::RenameTexts texts = SongRules::renameTexts(choice->project);
    // The name goes to the song the popover was opened for.
    const QString id = choice->id();
    m_popover->present(
        {texts.title, texts.detail, texts.placeholder, texts.initial},
        [this, id](const QString& text) {
            m_model.renameSong(id, text);
            m_model.setRenamingSong(false);
        },
        m_rename);
}

} // namespace tapegrove
