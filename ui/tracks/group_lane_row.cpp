/*
 * Builds and refreshes the row for a track group on top of LaneRow. The constructor puts an expand
 * button in the leading slot, adds damage and link icons, and wires the expand button, check box
 * and play button to the model. refresh copies the group, reads the model's visible tracks,
 * expansion, selection, damage and inspection, and pushes colour, texts, icons and lane content
 * into the shared row. contextMenu builds a new menu on each call.
 */
#include "ui/tracks/group_lane_row.h"

#include "model/group_colors.h"
#include "model/grouping.h"
#include "ui/plain_text.h"
#include "ui/symbol_icons.h"
#include "ui/timeline/lane_canvas.h"
#include "ui/timeline/timeline_colors.h"
#include "ui/tracks/check_box.h"
#include "ui/tracks/lane_row_rules.h"
#include "ui/ui_text.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace tapegrove {

GroupLaneRow::GroupLaneRow(TapegroveModel& model, QWidget* parent)
    : LaneRow(model, static_cast<int>(LaneRowRules::kGroupHeight), parent)
    , m_expand(new QToolButton(&leadingSlot()))
    , m_damage(addIcon())
    , m_link(addIcon())
{
    auto* slot = new QVBoxLayout(&leadingSlot());
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(m_expand);
    m_expand->setAutoRaise(true);
    m_expand->setFocusPolicy(Qt::NoFocus);
    m_expand->setFixedSize(12, 16);
    m_expand->setIconSize(QSize(9, 9));
    setSwatch(QSize(4, 20), 1);
    playButton().setToolTip(uiText("Ouvir o grupo inteiro somado"));

    connect(m_expand, &QToolButton::clicked, this, [this] {
        IdSet expanded = this->model().expanded();
        // erase returns the number of elements removed, so a group already expanded is collapsed
        // and any other group is added, toggling its membership.
        if (!expanded.erase(m_group.id))
            expanded.insert(m_group.id);
        this->model().setExpanded(std::move(expanded));
    });
    // These lambdas read m_group when clicked, so they act on the group stored by the latest
    // refresh.
    connect(&checkBox(), &CheckBox::clicked, this, [this] { this->model().toggleSelection(m_group); });
    connect(&playButton(), &QToolButton::clicked, this, [this] { this->model().playGroup(m_group); });
}

void GroupLaneRow::refresh(const TrackGroup& group, const LaneRowContext& context)
{
    m_group = group;
    TapegroveModel& model = this->model();
    const MusicProject& project = *context.project;
    const std::vector<AudioTrack> tracks = model.visibleTracks(group);
    const bool expanded = model.expanded().count(group.id) > 0;
    const QColor color = QColor::fromRgb(groupColor(group.colorIndex).rgb);
    const auto inspected = model.inspected();
    const bool isInspected = inspected && *inspected == InspectedItem::group(group.id);

    setColor(color, LaneRowRules::groupBackground(isInspected));
    // The icon is reset only when the stored "expanded" property differs or no icon is set yet, so
    // the first refresh always sets one and later refreshes skip unchanged work.
    if (m_expand->property("expanded") != QVariant(expanded) || m_expand->icon().isNull()) {
        m_expand->setIcon(symbolIcon(LaneRowRules::expandSymbol(expanded)));
        m_expand->setProperty("expanded", expanded);
    }
    m_expand->setToolTip(LaneRowRules::expandHelp(expanded));
    checkBox().setMark(LaneRowRules::groupMark(model.selection(group)), color);
    setTexts(Grouping::displayName(group, project), true,
             LaneRowRules::groupSummary(tracks.size(), LaneRowRules::groupSpan(tracks, project.sampleRate)));
    // An empty help text makes showIcon hide the label, so the damage icon appears only when some
    // visible track has damage.
    showIcon(*m_damage, QStringLiteral("exclamationmark.triangle.fill"), timelineRed(),
             LaneRowRules::groupDamaged(tracks, model.damage())
                 ? uiText("Uma ou mais pistas deste grupo têm trechos danificados")
                 : QString());
    showIcon(*m_link, QStringLiteral("link"), color, LaneRowRules::passesHelp(group.simultaneousPasses));
    playButton().setEnabled(LaneRowRules::canPlay(model.busy(), project.supported()));

    LaneCanvas& canvas = lane();
    setLaneWidth(context.laneWidth);
    canvas.setWindow(context.window, context.samplesPerBin);
    canvas.setLook(color, LaneRowRules::groupDimmed(context.sceneIDs, tracks));
    // An expanded group's lane is cleared of waves and damage and given only the tracks' bars.
    // Returning early skips collecting damage.
    if (expanded) {
        canvas.setTracks({}, true, tracks);
        showWaves({});
        canvas.setDamage({});
        return;
    }
    // The damage ranges of all visible tracks are joined into one list for the group's lane.
    // Tracks absent from the damage map add nothing.
    std::vector<DamageRange> damage;
    for (const AudioTrack& track : tracks) {
        if (const auto found = model.damage().find(track.id()); found != model.damage().end())
            damage.insert(damage.end(), found->second.begin(), found->second.end());
    }
    canvas.setDamage(std::move(damage));
    showWaves(tracks);
    canvas.setTracks(tracks, false, tracks);
}

void GroupLaneRow::inspect()
{
    model().setInspected(InspectedItem::group(m_group.id));
}

std::unique_ptr<QMenu> GroupLaneRow::contextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    TapegroveModel& model = this->model();
    // The group is copied so each action keeps the group as it was when the menu was built, even
    // if a later refresh replaces m_group. The model is captured by reference.
    const TrackGroup group = m_group;
    connect(menu->addAction(uiText("Ouvir o grupo")), &QAction::triggered, this,
            [&model, group] { model.playGroup(group); });
    connect(menu->addAction(uiText("Renomear o grupo…")), &QAction::triggered, this, [&model, group] {
        model.setInspected(InspectedItem::group(group.id));
        model.setShowInspector(true);
    });
    QMenu* merge = menu->addMenu(uiText("Juntar com"));
    // Without a project choice the merge submenu stays empty.
    if (const ProjectChoice* choice = model.choice()) {
        for (const LaneRowRules::GroupChoice& target :
             LaneRowRules::otherGroups(model.groups(), group.id, choice->project)) {
            connect(merge->addAction(plainButtonText(target.title)), &QAction::triggered, this,
                    [&model, source = group.id, target] {
                        model.merge(source, target.id);
                        model.setInspected(InspectedItem::group(target.id));
                    });
        }
    }
    QAction* split = menu->addAction(uiText("Separar todas as pistas"));
    split->setEnabled(LaneRowRules::canSplit(group));
    connect(split, &QAction::triggered, this, [&model, id = group.id] { model.splitAll(id); });
    return menu;
}

} // namespace tapegrove
