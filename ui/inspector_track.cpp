#include "ui/inspector_track.h"

#include "model/group_colors.h"
#include "model/grouping.h"
#include "model/tapegrove_model.h"
#include "playback/waveform_builder.h"
#include "ui/info_grid.h"
#include "ui/inspector_rules.h"
#include "ui/inspector_title.h"
#include "ui/name_field.h"
#include "ui/plain_text.h"
#include "ui/symbol_icons.h"
#include "ui/timeline/lane_canvas.h"
#include "ui/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

QColor colourOf(std::int64_t index)
{
    return QColor::fromRgb(groupColor(index).rgb);
}

// The faint rounded card the waveform lies on.
class WaveCard : public QWidget {
public:
    explicit WaveCard(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(70);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor card = palette().color(QPalette::PlaceholderText);
        card.setAlphaF(0.07f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(card);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

TrackInspector::TrackInspector(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new InspectorTitle(
          uiText("V-Track"), [this] { m_model.setInspected(std::nullopt); }, this))
    , m_name(
          new NameField([this](const QString& track, const QString& text) { m_model.renameTrack(track, text); }, this))
    , m_wave(new LaneCanvas(new WaveCard(this)))
    , m_info(new InfoGrid(this))
    , m_group(new QComboBox(this))
    , m_mark(new QCheckBox(uiText("Marcar para exportar"), this))
    , m_preview(new QPushButton(symbolIcon(QStringLiteral("play.fill")), uiText("Ouvir"), this))
    , m_restore(new QPushButton(uiText("Voltar ao original"), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_title);
    column->addWidget(m_name);
    auto* hint = new PlainLabel(uiText("Ex.: Bumbo, Voz guia, Violão…"), this);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);
    auto* card = m_wave->parentWidget();
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(m_wave);
    column->addWidget(card);
    column->addWidget(m_info);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(new PlainLabel(uiText("Grupo"), this));
    groupRow->addWidget(m_group, 1);
    column->addLayout(groupRow);
    column->addWidget(m_mark);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    column->addLayout(buttons);

    m_group->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_group->setMinimumContentsLength(8);
    connect(m_group, &QComboBox::activated, this, &TrackInspector::chooseGroup);
    connect(m_mark, &QCheckBox::clicked, this, [this](bool on) {
        IdSet marked = m_model.selectedTracks();
        if (on)
            marked.insert(m_trackID);
        else
            marked.erase(m_trackID);
        m_model.setSelectedTracks(std::move(marked));
    });
    connect(m_preview, &QPushButton::clicked, this, [this] {
        if (const auto track = m_model.track(m_trackID))
            m_model.previewTrack(*track);
    });
    connect(m_restore, &QPushButton::clicked, this, [this] { m_model.renameTrack(m_trackID, QString()); });
}

void TrackInspector::refresh(const ProjectChoice& choice, const AudioTrack& track, const TrackGroup& group)
{
    const MusicProject& project = choice.project;
    m_trackID = track.id();
    m_groupColourID = group.id;
    m_name->present(m_trackID, track.name.value_or(QString()), InspectorRules::trackPlaceholder(track));
    const auto damage = m_model.damage().find(m_trackID);
    m_info->setRows(InspectorRules::trackRows(track, project.sampleRate, m_model.linkedPairs(),
                                              damage == m_model.damage().end() ? nullptr : &damage->second));
    fillGroups(choice, group.id);
    m_mark->setChecked(m_model.selectedTracks().count(m_trackID) > 0);
    m_preview->setEnabled(InspectorRules::canPreview(m_model.busy(), project.supported()));
    m_restore->setEnabled(InspectorRules::hasUserName(track));
    refreshWave();
}

void TrackInspector::refreshWave()
{
    const auto track = m_model.track(m_trackID);
    if (!track)
        return;
    const ProjectChoice* choice = m_model.choice();
    std::optional<TrackWave> wave;
    if (const auto found = m_model.waves().find(m_trackID); found != m_model.waves().end())
        wave = found->second;
    std::vector<DamageRange> damage;
    if (const auto found = m_model.damage().find(m_trackID); found != m_model.damage().end())
        damage = found->second;
    std::int64_t colour = 0;
    for (const TrackGroup& group : m_model.groups()) {
        if (group.id == m_groupColourID)
            colour = group.colorIndex;
    }
    const auto [first, last] = InspectorRules::waveWindow(*track);
    m_wave->setTracks({*track}, false, {});
    m_wave->setWaves(wave ? std::vector<TrackWave>{std::move(*wave)} : std::vector<TrackWave>{});
    m_wave->setDamage(std::move(damage));
    m_wave->setLook(colourOf(colour), false);
    m_wave->setWindow({static_cast<double>(first), static_cast<double>(last)},
                      choice ? WaveformBuilder::samplesPerBin(choice->project) : 1);
}

void TrackInspector::fillGroups(const ProjectChoice& choice, const QString& current)
{
    QStringList items;
    for (const TrackGroup& group : m_model.groups())
        items << group.id << Grouping::displayName(group, choice.project);
    // Refilled only when the groups differ, so an open list stays open.
    if (items != m_groupItems) {
        const QSignalBlocker quiet(m_group);
        m_group->clear();
        for (qsizetype i = 0; i + 1 < items.size(); i += 2)
            m_group->addItem(items[i + 1], items[i]);
        m_group->insertSeparator(m_group->count());
        m_group->addItem(uiText("Novo grupo só com esta pista"), QString::fromLatin1(InspectorRules::kNewGroupTag));
        m_groupItems = items;
    }
    const int at = m_group->findData(current);
    if (at != m_group->currentIndex()) {
        const QSignalBlocker quiet(m_group);
        m_group->setCurrentIndex(at);
    }
}

void TrackInspector::chooseGroup(int index)
{
    const QString tag = m_group->itemData(index).toString();
    // Picking the group the track is in already is no move.
    if (tag.isEmpty() || tag == m_groupColourID)
        return;
    if (tag == QLatin1String(InspectorRules::kNewGroupTag))
        m_model.move(m_trackID, std::nullopt);
    else
        m_model.move(m_trackID, tag);
}

} // namespace tapegrove
