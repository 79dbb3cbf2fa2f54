/*
 * A row of the combine list: a checkbox for whether the song takes part, the song's name and
 * detail in eliding labels, and a field for the offset in seconds. User edits leave only through
 * the edit function, tagged with this row's id. present() brings the model's values back in.
 * m_shownOffset remembers the last stored offset, so the text being typed is replaced only when
 * the stored value changes.
 */
#include "ui/export/combine_row.h"

#include "ui/elided_label.h"
#include "ui/export/export_sheet_rules.h"
#include "ui/export/sheet_labels.h"
#include "ui/plain_text.h"
#include "ui/qt_translations.h"
#include "ui/ui_text.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tapegrove {

CombineRow::CombineRow(QString id, Edit edit, QWidget* parent)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_edit(std::move(edit))
    , m_include(new QCheckBox(this))
    // The song's texts give way to the offset field and its unit when the
    // row is narrow: cut with an ellipsis, never pushed under the scroll bar.
    , m_name(new ElidedLabel(this))
    , m_detail(new ElidedLabel(this))
    , m_offset(new QLineEdit(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_include);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    SheetLabels::scaleFont(*m_name, SheetLabels::kCallout, QFont::DemiBold);
    m_name->setTipWhenCut(true);
    m_detail->setTipWhenCut(true);
    SheetLabels::makeSecondary(*m_detail, SheetLabels::kCaption2);
    texts->addWidget(m_name);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addWidget(SheetLabels::secondary(uiText("deslocar"), SheetLabels::kCaption, false, this));
    m_offset->setPlaceholderText(uiText("0"));
    m_offset->setFixedWidth(60);
    m_offset->setAlignment(Qt::AlignRight);
    row->addWidget(m_offset);
    auto* unit = new PlainLabel(uiText("s"), this);
    SheetLabels::scaleFont(*unit, SheetLabels::kCaption);
    row->addWidget(unit);
    // The field starts at zero in the user's locale, matching m_shownOffset's initial 0, until
    // present() brings another value.
    m_offset->setText(ExportSheetRules::offsetText(0, userLocale()));

    connect(m_include, &QCheckBox::clicked, this,
            [this](bool on) { m_edit(m_id, [on](CombinePart& part) { part.include = on; }); });
    connect(m_offset, &QLineEdit::editingFinished, this, [this] { commitOffset(); });
}

void CombineRow::present(const CombinePart& part, const ProjectChoice* song)
{
    setVisible(song != nullptr);
    if (!song)
        return;
    m_include->setChecked(part.include);
    m_name->setText(song->project.name);
    m_detail->setText(ExportSheetRules::combineDetail(*song));
    // The offset can be edited only while the song takes part.
    m_offset->setEnabled(part.include);
    // Only a new stored value replaces what is being typed.
    if (part.offset != m_shownOffset) {
        m_shownOffset = part.offset;
        m_offset->setText(ExportSheetRules::offsetText(part.offset, userLocale()));
    }
}

void CombineRow::commitOffset()
{
    const QLocale locale = userLocale();
    // Text that does not parse causes no edit; the field then goes back to the stored offset
    // below.
    if (const auto seconds = ExportSheetRules::parseOffset(m_offset->text(), locale)) {
        const double value = *seconds;
        m_edit(m_id, [value](CombinePart& part) { part.offset = value; });
    }
    // What the entry now holds, in the field's own notation.
    m_offset->setText(ExportSheetRules::offsetText(m_shownOffset, locale));
}

} // namespace tapegrove
