#include "ui/tracks/track_list.h"

#include "ui/tracks/group_lane_row.h"
#include "ui/tracks/lane_row_rules.h"
#include "ui/tracks/track_lane_row.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <set>

namespace tapegrove {

namespace {

// Rows this far above and below the view are made ahead of scrolling.
constexpr int kMargin = 300;

int heightOf(const TracksRow& row)
{
    return static_cast<int>(row.kind == TracksRow::Kind::Group ? LaneRowRules::kGroupHeight
                                                               : LaneRowRules::kTrackHeight);
}

} // namespace

TrackList::TrackList(TapegroveModel& model, QWidget* parent) : QWidget(parent), m_model(model) {}

void TrackList::present(std::vector<TracksRow> rows, const LaneRowContext& context, int width)
{
    QStringList order;
    order.reserve(static_cast<qsizetype>(rows.size()));
    std::vector<int> tops;
    tops.reserve(rows.size() + 1);
    int y = 0;
    for (const TracksRow& row : rows) {
        order.append(row.id());
        tops.push_back(y);
        y += heightOf(row) + 1; // the divider
    }
    tops.push_back(y);
    // Rows that vanish go after the current event: one of them may be the
    // row whose menu or button made the change.
    const std::set<QString> keep(order.begin(), order.end());
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (keep.count(it->first) > 0) {
            ++it;
            continue;
        }
        it->second->hide();
        it->second->deleteLater();
        it = m_rows.erase(it);
    }
    m_entries = std::move(rows);
    m_context = context;
    m_width = width;
    m_tops = std::move(tops);
    const QSize size(width, y);
    if (order != m_order || this->size() != size) {
        m_order = std::move(order);
        setFixedSize(size);
        update();
    }
    layOut();
}

void TrackList::reveal(int top, int height)
{
    if (top == m_viewTop && height == m_viewHeight)
        return;
    m_viewTop = top;
    m_viewHeight = height;
    layOut();
}

void TrackList::layOut()
{
    // The song as the model has it now: the list of songs may have changed
    // since the rows were handed over.
    const ProjectChoice* choice = m_model.choice();
    if (!choice || m_entries.empty())
        return;
    m_context.project = &choice->project;
    const int from = m_viewTop - kMargin;
    const int to = m_viewTop + m_viewHeight + kMargin;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        const QString& id = m_order[static_cast<qsizetype>(index)];
        const int top = m_tops[index];
        const int bottom = m_tops[index + 1];
        const auto found = m_rows.find(id);
        if (bottom < from || top > to) {
            // Out of view: kept for later, not refreshed meanwhile.
            if (found != m_rows.end())
                found->second->hide();
            continue;
        }
        const TracksRow& entry = m_entries[index];
        LaneRow*& slot = m_rows[id];
        // The prefixes of the ids keep group and V-Track rows apart.
        if (entry.kind == TracksRow::Kind::Group) {
            auto* row = static_cast<GroupLaneRow*>(slot);
            if (!row)
                slot = row = new GroupLaneRow(m_model, this);
            row->refresh(entry.group, m_context);
        } else {
            auto* row = static_cast<TrackLaneRow*>(slot);
            if (!row)
                slot = row = new TrackLaneRow(m_model, this);
            row->refresh(entry.track, entry.group, m_context);
        }
        const QRect place(0, top, m_width, heightOf(entry));
        if (slot->geometry() != place)
            slot->setGeometry(place);
        slot->show();
    }
}

void TrackList::refreshWaves()
{
    for (const auto& [id, row] : m_rows) {
        if (!row->isHidden())
            row->refreshWaves();
    }
}

LaneRow* TrackList::row(const QString& id) const
{
    const auto found = m_rows.find(id);
    return found == m_rows.end() || found->second->isHidden() ? nullptr : found->second;
}

GroupLaneRow* TrackList::groupRow(const QString& groupID) const
{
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
    const QRect dirty = event->rect();
    // Each row's divider lies on the point above the next row.
    const auto first = std::lower_bound(m_tops.begin(), m_tops.end(), dirty.top());
    for (auto top = first == m_tops.begin() ? first : first - 1; top != m_tops.end(); ++top) {
        const int y = *top - 1;
        if (y > dirty.bottom())
            break;
        if (y >= 0)
            painter.fillRect(QRect(0, y, width(), 1), line);
    }
}

} // namespace tapegrove
