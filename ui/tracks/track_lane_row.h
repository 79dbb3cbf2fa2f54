#pragma once

#include "model/track_group.h"
#include "ui/tracks/lane_row.h"

namespace tapegrove {

// The row of one V-Track under its expanded group: its mark, its name and
// numbers, link, copy and damage signs, and its lane with the waveform.
class TrackLaneRow : public LaneRow {
    Q_OBJECT

public:
    explicit TrackLaneRow(TapegroveModel& model, QWidget* parent = nullptr);

    void refresh(const AudioTrack& track, const TrackGroup& group, const LaneRowContext& context);

    const AudioTrack& track() const { return m_track; }
    QLabel& badge() const { return *m_badge; }
    QLabel& copyIcon() const { return *m_copy; }
    QLabel& damageIcon() const { return *m_damage; }

    std::unique_ptr<QMenu> contextMenu() override;

protected:
    void inspect() override;

private:
    AudioTrack m_track;
    TrackGroup m_group;
    QLabel* m_badge;
    QLabel* m_copy;
    QLabel* m_damage;
};

} // namespace tapegrove
