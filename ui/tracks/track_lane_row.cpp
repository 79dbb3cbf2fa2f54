/*
 * TrackLaneRow is the LaneRow for one V-Track. The constructor adds the badge, copy and damage
 * labels and connects the check box and play button. Each refresh stores the track and its group
 * and recomputes everything the row shows from the model and the context. The clicks, inspect()
 * and contextMenu() act on the stored track and group, so each of them uses the data from the
 * latest refresh.
 */
#include "ui/tracks/track_lane_row.h"

#include "model/group_colors.h"
#include "model/grouping.h"
#include "ui/plain_text.h"
#include "ui/timeline/lane_canvas.h"
#include "ui/timeline/timeline_colors.h"
#include "ui/tracks/check_box.h"
#include "ui/tracks/lane_row_rules.h"
#include "ui/tracks/tracks_tab_rules.h"
#include "ui/ui_text.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace tapegrove {

TrackLaneRow::TrackLaneRow(TapegroveModel& model, QWidget* parent)
    : LaneRow(model, static_cast<int>(LaneRowRules::kTrackHeight), parent)
    , m_badge(addIcon())
    , m_copy(addIcon())
    , m_damage(addIcon())
{
    setSwatch(QSize(3, 26), 0.55);
    playButton().setToolTip(uiText("Ouvir só esta pista"));
    // The badge text is bold and three quarters of the label's font size.
    QFont bold = m_badge->font();
    bold.setPointSizeF(bold.pointSizeF() * 0.75);
    bold.setBold(true);
    m_badge->setFont(bold);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The badge background is the placeholder-text colour at 15% alpha. HexArgb writes the alpha
    // into the colour name, so the stylesheet keeps the transparency.
    QColor fill = palette().color(QPalette::PlaceholderText);
    fill.setAlphaF(0.15f);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 3px; padding: 0px 4px; }")
                               .arg(fill.name(QColor::HexArgb)));

    // erase returns how many ids it removed. A zero means the V-Track was not marked, so it is
    // inserted, which makes each click a toggle.
    connect(&checkBox(), &CheckBox::clicked, this, [this] {
        IdSet marked = this->model().selectedTracks();
        if (!marked.erase(m_track.id()))
            marked.insert(m_track.id());
        this->model().setSelectedTracks(std::move(marked));
    });
    connect(&playButton(), &QToolButton::clicked, this, [this] { this->model().previewTrack(m_track); });
}

void TrackLaneRow::refresh(const AudioTrack& track, const TrackGroup& group, const LaneRowContext& context)
{
    m_track = track;
    m_group = group;
    TapegroveModel& model = this->model();
    const MusicProject& project = *context.project;
    const QString id = track.id();
    // The row takes its colour from the group's colour index, not from the track.
    const QColor color = QColor::fromRgb(groupColor(group.colorIndex).rgb);
    const auto inspected = model.inspected();
    // The row counts as inspected only when something is inspected and that item is this V-Track.
    const bool isInspected = inspected && *inspected == InspectedItem::track(id);

    setColor(color, LaneRowRules::trackBackground(isInspected));
    // A single V-Track is either marked or not, so this row never shows Mixed.
    checkBox().setMark(model.selectedTracks().count(id) > 0 ? CheckMark::On : CheckMark::Off, color);
    setTexts(LaneRowRules::trackName(track), LaneRowRules::trackNameBold(track),
             LaneRowRules::trackDetail(track, project.sampleRate));

    // The badge is shown only when the track belongs to a linked pair, and its text and help are
    // set only then.
    const auto badge = LaneRowRules::linkBadge(track, model.linkedPairs());
    m_badge->setVisible(badge.has_value());
    if (badge) {
        m_badge->setText(badge->text);
        m_badge->setToolTip(badge->help);
    }
    // An empty help string leaves the icon hidden, as the tests of unmarked rows show.
    showIcon(*m_copy, QStringLiteral("doc.on.doc"), palette().color(QPalette::PlaceholderText),
             group.copiedTrackIDs.contains(id) ? uiText("Mesmos takes de outra pista") : QString());
    // The damage lookup is done once, and the iterator gives both the help text and the ranges
    // drawn on the lane.
    const auto damage = model.damage().find(id);
    const bool damaged = damage != model.damage().end();
    showIcon(*m_damage, QStringLiteral("exclamationmark.triangle.fill"), timelineRed(),
             damaged ? LaneRowRules::damageHelp(damage->second, project.sampleRate) : QString());
    // Only the button is gated. The listen item in the context menu stays enabled while the model
    // is busy.
    playButton().setEnabled(LaneRowRules::canPlay(model.busy(), project.supported()));

    LaneCanvas& canvas = lane();
    setLaneWidth(context.laneWidth);
    canvas.setWindow(context.window, context.samplesPerBin);
    // The lane fades only when a scene is active and does not use this V-Track.
    canvas.setLook(color, TracksTabRules::trackDimmed(context.sceneIDs, id));
    canvas.setTracks({track}, false, {});
    canvas.setDamage(damaged ? damage->second : std::vector<DamageRange>{});
    showWaves({track});
}

void TrackLaneRow::inspect()
{
    model().setInspected(InspectedItem::track(m_track.id()));
}

std::unique_ptr<QMenu> TrackLaneRow::contextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    TapegroveModel& model = this->model();
    // The lambdas capture a copy of the track, so each menu acts on the track as it was when the
    // menu was built, even if the row is refreshed later.
    const AudioTrack track = m_track;
    connect(menu->addAction(uiText("Ouvir só esta pista")), &QAction::triggered, this,
            [&model, track] { model.previewTrack(track); });
    // Naming is done in the inspector, which is opened on this V-Track.
    connect(menu->addAction(uiText("Dar nome a esta V-Track…")), &QAction::triggered, this, [&model, id = track.id()] {
        model.setInspected(InspectedItem::track(id));
        model.setShowInspector(true);
    });
    QMenu* move = menu->addMenu(uiText("Mover para"));
    // Without a loaded project choice, the submenu holds only the separator and the new-group
    // item.
    if (const ProjectChoice* choice = model.choice()) {
        for (const LaneRowRules::GroupChoice& target :
             LaneRowRules::otherGroups(model.groups(), m_group.id, choice->project)) {
            connect(move->addAction(plainButtonText(target.title)), &QAction::triggered, this,
                    [&model, id = track.id(), target = target.id] { model.move(id, target); });
        }
    }
    move->addSeparator();
    // Moving to std::nullopt creates a new group that contains only this V-Track.
    connect(move->addAction(uiText("Novo grupo só com esta pista")), &QAction::triggered, this,
            [&model, id = track.id()] { model.move(id, std::nullopt); });
    return menu;
}

} // namespace tapegrove
