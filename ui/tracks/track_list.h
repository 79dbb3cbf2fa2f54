#pragma once

#include "ui/tracks/lane_row.h"
#include "ui/tracks/tracks_tab_rules.h"

#include <QStringList>
#include <QWidget>

#include <map>

namespace tapegrove {

class GroupLaneRow;
class TrackLaneRow;

// The stack of lane rows under the ruler, one per group and per V-Track of
// an expanded group, with a faint divider below each. Rows are kept by their
// identity: a change of the model refreshes them in place, and only rows that
// appear or vanish are made or dropped.
class TrackList : public QWidget {
    Q_OBJECT

public:
    explicit TrackList(TapegroveModel& model, QWidget* parent = nullptr);

    // Shows `rows` in order, each refreshed with `context`; `width` is the
    // width the rows fill (at least the header and the lane).
    void present(const std::vector<TracksRow>& rows, const LaneRowContext& context, int width);

    QStringList rowIDs() const { return m_order; }
    LaneRow* row(const QString& id) const;
    GroupLaneRow* groupRow(const QString& groupID) const;
    TrackLaneRow* trackRow(const QString& trackID) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TapegroveModel& m_model;
    std::map<QString, LaneRow*> m_rows;
    QStringList m_order;
};

} // namespace tapegrove
