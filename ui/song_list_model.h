#pragma once

#include "model/project_choice.h"

#include <QAbstractListModel>

#include <vector>

namespace tapegrove {

// The song list's rows, kept by song id: a change of the model's list removes,
// inserts and updates rows instead of rebuilding them, and a row's damage
// mark is worked out once per song.
class SongListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, DetailRole, OriginRole, DamagedRole };

    explicit SongListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void sync(const ChoiceList& choices);
    int rowOf(const QString& id) const;
    QString idAt(int row) const;
    // How many times the damage rule ran, for tests of the row reuse.
    int damageChecks() const { return m_damageChecks; }

private:
    struct Row {
        QString id;
        QString name;
        QString detail;
        QString origin;
        bool damaged = false;

        friend bool operator==(const Row&, const Row&) = default;
    };

    std::vector<Row> m_rows;
    int m_damageChecks = 0;
};

} // namespace tapegrove
