#pragma once

#include "model/track_group.h"
#include "ui/tracks/lane_row.h"

namespace tapegrove {

// The row of a track group: its expand control, its mark over the shown
// V-Tracks, its name and span, and a lane of its V-Tracks (only their event
// bars while the group is expanded).
class GroupLaneRow : public LaneRow {
    Q_OBJECT

public:
    explicit GroupLaneRow(TapegroveModel& model, QWidget* parent = nullptr);

    void refresh(const TrackGroup& group, const LaneRowContext& context);

    const TrackGroup& group() const { return m_group; }
    QToolButton& expandButton() const { return *m_expand; }
    QLabel& damageIcon() const { return *m_damage; }
    QLabel& linkIcon() const { return *m_link; }

    std::unique_ptr<QMenu> contextMenu() override;

protected:
    void inspect() override;

private:
    TrackGroup m_group;
    QToolButton* m_expand;
    QLabel* m_damage;
    QLabel* m_link;
};

} // namespace tapegrove
