#pragma once

#include "ui/tracks/lane_row.h"
#include "ui/tracks/tracks_tab_rules.h"

#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

namespace tapegrove {

class GroupLaneRow;
class TrackLaneRow;

// The stack of lane rows under the ruler, one per group and per V-Track of
// an expanded group, with a faint divider below each. Only the rows in view
// (and a little around it) exist as widgets; they are kept by identity, so a
// change of the model refreshes them in place, and a row is made when it
// first scrolls into view.
class TrackList : public QWidget {
    Q_OBJECT

public:
    explicit TrackList(TapegroveModel& model, QWidget* parent = nullptr);

    // Shows `rows` in order, the ones in view refreshed with `context`;
    // `width` is the width the rows fill (at least the header and the lane).
    void present(std::vector<TracksRow> rows, const LaneRowContext& context, int width);
    // The part of the list in view, from `top`, `height` points high.
    void reveal(int top, int height);
    // Only the waves changed: the rows take theirs again, nothing else.
    void refreshWaves();

    QStringList rowIDs() const { return m_order; }
    // The row's widget while it is in view; null otherwise.
    LaneRow* row(const QString& id) const;
    GroupLaneRow* groupRow(const QString& groupID) const;
    TrackLaneRow* trackRow(const QString& trackID) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layOut();

    TapegroveModel& m_model;
    std::vector<TracksRow> m_entries;
    std::vector<int> m_tops; // each row's y; one more entry: the list's height
    QStringList m_order;
    LaneRowContext m_context;
    int m_width = 0;
    int m_viewTop = 0;
    int m_viewHeight = 0;
    std::map<QString, LaneRow*> m_rows;
};

} // namespace tapegrove
