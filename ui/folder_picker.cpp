#include "ui/folder_picker.h"

#include "model/tapegrove_model.h"
#include "ui/elided_label.h"
#include "ui/folder_picker_rules.h"
#include "ui/plain_text.h"
#include "ui/symbol_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tapegrove {

FolderPicker::FolderPicker(const QString& title, const QString& symbol, std::function<void()> choose, QWidget* parent)
    : QWidget(parent)
    , m_choose(std::move(choose))
    , m_button(new QPushButton(symbolIcon(symbol), FolderPickerRules::buttonText(title), this))
    , m_name(new ElidedLabel(this))
    , m_volume(new PlainLabel(this))
    , m_column(new QWidget(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_button);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    m_name->setParent(m_column);
    m_volume->setParent(m_column);
    QFont bold = font();
    bold.setPointSizeF(bold.pointSizeF() * 0.9);
    bold.setBold(true);
    m_name->setFont(bold);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_volume->setFont(small);
    column->addWidget(m_name);
    column->addWidget(m_volume);
    row->addWidget(m_column, 1);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_choose)
            m_choose();
    });
    setFolder(std::nullopt);
}

QLabel* FolderPicker::nameLabel() const
{
    return m_name;
}

void FolderPicker::setFolder(const std::optional<QString>& path)
{
    m_column->setToolTip(plainToolTip(FolderPickerRules::tooltip(path)));
    m_name->setText(FolderPickerRules::folderName(path));
    const auto info = TapegroveModel::volumeInfo(path);
    const auto line =
        FolderPickerRules::volumeLine(info ? std::optional<QString>(info->name) : std::nullopt, info && info->isSystem);
    m_volume->setVisible(line.has_value());
    if (!line)
        return;
    m_volume->setText(line->text);
    QPalette palette = m_volume->palette();
    const QColor secondary = this->palette().color(QPalette::PlaceholderText);
    palette.setColor(QPalette::WindowText, line->warning ? QColor(255, 149, 0) : secondary);
    m_volume->setPalette(palette);
}

} // namespace tapegrove
