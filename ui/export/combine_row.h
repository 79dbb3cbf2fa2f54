#pragma once

#include "model/model_types.h"
#include "model/project_choice.h"
#include "ui/elided_label.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;

namespace tapegrove {

// One song of the combine list: whether it takes part and by how many
// seconds it is shifted. It edits the entry it was made for (by id) and
// nothing else; typing in the offset survives changes of other entries.
class CombineRow : public QWidget {
    Q_OBJECT

public:
    // `edit` changes the entry of this row's id in the model's list.
    using Edit = std::function<void(const QString& id, const std::function<void(CombinePart&)>& change)>;

    CombineRow(QString id, Edit edit, QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    // The entry and its song; without a song the row shows nothing.
    void present(const CombinePart& part, const ProjectChoice* song);

    QCheckBox* includeBox() const { return m_include; }
    ElidedLabel* nameLabel() const { return m_name; }
    ElidedLabel* detailLabel() const { return m_detail; }
    QLineEdit* offsetField() const { return m_offset; }

private:
    void commitOffset();

    QString m_id;
    Edit m_edit;
    double m_shownOffset = 0;
    QCheckBox* m_include;
    ElidedLabel* m_name;
    ElidedLabel* m_detail;
    QLineEdit* m_offset;
};

} // namespace tapegrove
