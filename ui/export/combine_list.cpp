/*
 * Shows the songs to combine: a session name field bound both ways to the model, and a scroll area
 * with one CombineRow per entry of the model's combine parts. refresh() runs on each change of the
 * parts or of the song choices. It removes rows whose ids are gone, creates rows for new ids,
 * reorders them to match the list and gives each row its entry and its song. Rows change entries
 * only through an edit function that rewrites the model's whole list.
 */
#include "ui/export/combine_list.h"

#include "model/tapegrove_model.h"
#include "ui/export/combine_row.h"
#include "ui/export/sheet_labels.h"
#include "ui/plain_text.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace tapegrove {

CombineList::CombineList(TapegroveModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_name(new QLineEdit(this)), m_scroll(new QScrollArea(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(SheetLabels::secondary(
        uiText("Marque as músicas do VS que fazem parte da mesma música. Elas entram alinhadas pelo início (ajuste o "
               "deslocamento se alguma começar depois). Pistas com áudio idêntico — como a mesma guia copiada — "
               "entram uma vez só. O andamento é o da primeira música marcada."),
        SheetLabels::kCaption, true, this));

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new PlainLabel(uiText("Nome da sessão:"), this));
    m_name->setPlaceholderText(uiText("Nome"));
    nameRow->addWidget(m_name, 1);
    layout->addLayout(nameRow);

    auto* rows = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    // The trailing stretch keeps the rows packed at the top. Rows are inserted at positions before
    // it, so it stays last.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(rows);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFixedHeight(kListHeight);
    // A bar only when the songs outgrow the area; the rows then narrow beside
    // it, their names giving way, so the offset's unit stays clear of it.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll);

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setCombineName(text); });
    connect(&m_model, &TapegroveModel::combineNameChanged, this, [this] {
        // Text is written back only when it differs, so an echo of the user's own typing does not
        // replace the field's text.
        if (m_name->text() != m_model.combineName())
            m_name->setText(m_model.combineName());
    });
    connect(&m_model, &TapegroveModel::combinePartsChanged, this, [this] { refresh(); });
    connect(&m_model, &TapegroveModel::choicesChanged, this, [this] { refresh(); });
    m_name->setText(m_model.combineName());
    refresh();
}

int CombineList::listHeight() const
{
    return m_scroll->minimumHeight();
}

void CombineList::setListHeight(int height)
{
    // For example, 200 becomes 150 and 40 becomes 64. setFixedHeight sets both the minimum and the
    // maximum, which is why listHeight() reads the minimum.
    const int bounded = std::clamp(height, kMinimumListHeight, kListHeight);
    if (m_scroll->minimumHeight() != bounded)
        m_scroll->setFixedHeight(bounded);
}

CombineRow* CombineList::row(const QString& id) const
{
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? nullptr : found->second;
}

void CombineList::refresh()
{
    // The edit given to every row copies the model's list, applies the change to each part with
    // that id and stores the whole list back. Storing it can bring control back into refresh().
    const auto edit = [this](const QString& id, const std::function<void(CombinePart&)>& change) {
        CombinePartList parts = m_model.combineParts();
        for (CombinePart& part : parts) {
            if (part.id == id)
                change(part);
        }
        m_model.setCombineParts(std::move(parts));
    };
    const CombinePartList& parts = m_model.combineParts();
    std::set<QString> ids;
    for (const CombinePart& part : parts)
        ids.insert(part.id);
    // Rows of entries that left the list go; the others stay as they are.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (ids.count(it->first)) {
            ++it;
            continue;
        }
        m_rowsLayout->removeWidget(it->second);
        it->second->hide();
        it->second->deleteLater(); // it may be the row whose edit got us here
        it = m_rows.erase(it);
    }
    int position = 0;
    for (const CombinePart& part : parts) {
        // operator[] inserts a null slot for an unseen id. The slot is filled with a new row, and
        // the reference makes that assignment land in the map.
        CombineRow*& row = m_rows[part.id];
        if (!row)
            row = new CombineRow(part.id, edit, m_rowsLayout->parentWidget());
        // A row is moved only when it is out of place. The position counts every entry, including
        // rows hidden for having no song.
        if (m_rowsLayout->indexOf(row) != position) {
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(position, row);
        }
        ++position;
        const auto& choices = m_model.choices();
        const auto song = std::find_if(choices.begin(), choices.end(),
                                       [&](const ProjectChoice& choice) { return choice.id() == part.id; });
        // An entry whose id matches no choice gets null, and its row hides itself.
        row->present(part, song == choices.end() ? nullptr : &*song);
    }
}

} // namespace tapegrove
