#include "ui/song_list_model.h"

#include "ui/song_rules.h"

#include <algorithm>
#include <map>
#include <set>

namespace tapegrove {

SongListModel::SongListModel(QObject* parent) : QAbstractListModel(parent) {}

int SongListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return row.name;
        case IdRole:
            return row.id;
        case DetailRole:
            return row.detail;
        case OriginRole:
            return row.origin;
        case DamagedRole:
            return row.damaged;
        default:
            return {};
    }
}

void SongListModel::sync(const ChoiceList& choices)
{
    std::map<QString, bool> knownDamage;
    for (const Row& row : m_rows)
        knownDamage.emplace(row.id, row.damaged);

    std::vector<Row> fresh;
    fresh.reserve(choices.size());
    std::set<QString> freshIDs;
    for (const ProjectChoice& choice : choices) {
        if (!freshIDs.insert(choice.id()).second)
            continue; // one row per song
        Row row{choice.id(), choice.project.name, SongRules::listDetail(choice.project),
                SongRules::listOrigin(choice.project, choice.image ? choice.image->folderLabel() : QString()), false};
        // A song's takes and issues never change while it is listed.
        const auto known = knownDamage.find(row.id);
        if (known != knownDamage.end()) {
            row.damaged = known->second;
        } else if (choice.image) {
            ++m_damageChecks;
            row.damaged = SongRules::damaged(*choice.image, choice.project);
        } else {
            row.damaged = !choice.project.issues.isEmpty();
        }
        fresh.push_back(std::move(row));
    }

    // Rows of songs that left the list go, from the end.
    for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0; --i) {
        if (freshIDs.count(m_rows[static_cast<std::size_t>(i)].id) == 0) {
            beginRemoveRows({}, i, i);
            m_rows.erase(m_rows.begin() + i);
            endRemoveRows();
        }
    }
    // The kept rows must be in the new order; a reordered list is taken whole.
    std::size_t kept = 0;
    for (const Row& row : fresh) {
        if (kept < m_rows.size() && m_rows[kept].id == row.id)
            ++kept;
    }
    if (kept != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(fresh);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const int at = static_cast<int>(i);
        if (i >= m_rows.size() || m_rows[i].id != fresh[i].id) {
            beginInsertRows({}, at, at);
            m_rows.insert(m_rows.begin() + at, fresh[i]);
            endInsertRows();
        } else if (!(m_rows[i] == fresh[i])) {
            m_rows[i] = fresh[i];
            emit dataChanged(index(at), index(at));
        }
    }
}

int SongListModel::rowOf(const QString& id) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) { return row.id == id; });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

QString SongListModel::idAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].id : QString();
}

} // namespace tapegrove
