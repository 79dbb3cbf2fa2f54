#include "ui/empty_state.h"

#include "model/tapegrove_model.h"
#include "ui/plain_text.h"
#include "ui/shell_state.h"
#include "ui/symbol_icons.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tapegrove {

EmptyState::EmptyState(TapegroveModel& model, const ShellFeatures& features, QWidget* parent)
    : QWidget(parent), m_model(model), m_features(features)
{
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);

    auto* icon = new PlainLabel(this);
    icon->setPixmap(symbolIcon(QStringLiteral("opticaldisc")).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);

    auto* title = new PlainLabel(uiText("Nenhuma música aberta"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto* hint = new PlainLabel(
        uiText("Arraste os arquivos CD.ibq para esta janela, ou adicione as imagens dos seus backups do VS-1680."),
        this);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setFixedWidth(460);
    // Centred between stretches rather than by an alignment flag: an aligned
    // item is not given the height its wrapped lines need.
    auto* hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    hintRow->addWidget(hint);
    hintRow->addStretch(1);
    column->addLayout(hintRow);
    column->addSpacing(8);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const std::pair<StartAction, const char*> buttons[] = {
        {StartAction::ReadCD, "Ler CD…"},
        {StartAction::AddImages, "Adicionar imagens…"},
        {StartAction::ReopenRecent, "Reabrir últimos"},
        {StartAction::OpenSession, "Abrir sessão…"},
    };
    for (const auto& [action, text] : buttons) {
        auto* button = new QPushButton(uiText(text), this);
        row->addWidget(button);
        m_buttons[action] = button;
    }
    // The prominent one.
    m_buttons[StartAction::ReadCD]->setDefault(true);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);

    connect(m_buttons[StartAction::ReadCD], &QPushButton::clicked, this, [this] { m_model.setShowReadCD(true); });
    connect(m_buttons[StartAction::AddImages], &QPushButton::clicked, this, [this] { m_model.openImages(); });
    connect(m_buttons[StartAction::ReopenRecent], &QPushButton::clicked, this, [this] { m_model.reopenRecent(); });
    connect(m_buttons[StartAction::OpenSession], &QPushButton::clicked, this, [this] { m_model.openSession(); });

    const auto refresh = [this] { this->refresh(); };
    connect(&model, &TapegroveModel::busyChanged, this, refresh);
    connect(&model, &TapegroveModel::recentImagesChanged, this, refresh);
    this->refresh();
}

void EmptyState::refresh()
{
    const ShellState state = shellState(m_model, m_features);
    for (const auto& [action, button] : m_buttons)
        button->setEnabled(WindowRules::startActionEnabled(action, state));
}

} // namespace tapegrove
