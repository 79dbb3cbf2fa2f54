/*
 * TrackList stacks lane rows from the top of the widget down. present() takes the ids of the
 * requested rows in order and drops rows whose ids are gone. It then reuses or creates a row for
 * each id, refreshes it, places it below the previous one with a one-pixel gap, and finally sets
 * the widget to the total height. paintEvent draws the dividers in those gaps from m_order, so it
 * relies on every id in m_order having a row in m_rows.
 */
#include "ui/tracks/track_list.h"

#include "ui/tracks/group_lane_row.h"
#include "ui/tracks/track_lane_row.h"

#include <QPaintEvent>
#include <QPainter>

#include <set>

namespace tapegrove {

TrackList::TrackList(TapegroveModel& model, QWidget* parent) : QWidget(parent), m_model(model) {}

void TrackList::present(const std::vector<TracksRow>& rows, const LaneRowContext& context, int width)
{
    QStringList order;
    order.reserve(static_cast<qsizetype>(rows.size()));
    for (const TracksRow& row : rows)
        order.append(row.id());
    // Rows that vanish go after the current event: one of them may be the
    // row whose menu or button made the change.
    const std::set<QString> keep(order.begin(), order.end());
    // The loop advances the iterator with the return value of erase, which keeps it valid while
    // entries are removed.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (keep.count(it->first) > 0) {
            ++it;
            continue;
        }
        it->second->hide();
        // deleteLater defers the deletion, so a row whose own signal triggered present() is not
        // destroyed while that signal is still being handled.
        it->second->deleteLater();
        it = m_rows.erase(it);
    }

    int y = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const TracksRow& entry = rows[index];
        // operator[] inserts a null slot for an id that has no row yet, and the branch below fills
        // it. Reusing a row by id assumes the same id always has the same kind of row.
        LaneRow*& slot = m_rows[order[static_cast<qsizetype>(index)]];
        if (entry.kind == TracksRow::Kind::Group) {
            auto* row = static_cast<GroupLaneRow*>(slot);
            if (!row)
                slot = row = new GroupLaneRow(m_model, this);
            row->refresh(entry.group, context);
        } else {
            auto* row = static_cast<TrackLaneRow*>(slot);
            if (!row)
                slot = row = new TrackLaneRow(m_model, this);
            row->refresh(entry.track, entry.group, context);
        }
        const QRect place(0, y, width, slot->height());
        // The geometry is changed only when it differs, so an unchanged row is not moved again.
        if (slot->geometry() != place)
            slot->setGeometry(place);
        slot->show();
        // Each row adds its height plus one pixel for the divider. A group row (30) followed by a
        // track row (42) ends at y = 31 + 43 = 74.
        y += slot->height() + 1; // the divider
    }
    const QSize size(width, y);
    // m_order is stored, and the widget repainted, only when the order or the size changed; the
    // row widgets update themselves.
    if (order != m_order || this->size() != size) {
        m_order = order;
        setFixedSize(size);
        update();
    }
}

LaneRow* TrackList::row(const QString& id) const
{
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? nullptr : found->second;
}

GroupLaneRow* TrackList::groupRow(const QString& groupID) const
{
    // Group rows are stored under "g-" followed by the group id, and trackRow uses "t-" followed
    // by the track id.
    return static_cast<GroupLaneRow*>(row(QStringLiteral("g-") + groupID));
}

TrackLaneRow* TrackList::trackRow(const QString& trackID) const
{
    return static_cast<TrackLaneRow*>(row(QStringLiteral("t-") + trackID));
}

void TrackList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QColor line = palette().color(QPalette::Mid);
    line.setAlphaF(0.5f);
    for (const QString& id : m_order) {
        const LaneRow* row = m_rows.at(id);
        // The divider lies on the pixel just below each row and is filled only when it falls
        // inside the area being repainted.
        const int y = row->geometry().bottom() + 1;
        if (y >= event->rect().top() && y <= event->rect().bottom())
            painter.fillRect(QRect(0, y, width(), 1), line);
    }
}

} // namespace tapegrove
