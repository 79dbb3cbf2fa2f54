#include "ui/song_sidebar.h"

#include "model/tapegrove_model.h"
#include "ui/plain_text.h"
#include "ui/song_list_model.h"
#include "ui/song_row_delegate.h"
#include "ui/song_rules.h"
#include "ui/symbol_icons.h"
#include "ui/text_styles.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

QToolButton* barButton(QWidget* parent, const char* help)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(uiText(help));
    button->setIconSize(QSize(14, 14));
    return button;
}

} // namespace

SongSidebar::SongSidebar(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_rows(new SongListModel(this))
    , m_list(new QListView(this))
    , m_bar(new QWidget(this))
    , m_add(barButton(m_bar, "Adicionar imagens…"))
    , m_remove(barButton(m_bar, "Remover o projeto selecionado da lista"))
    , m_duplicates(barButton(m_bar, "Tira da lista músicas com conteúdo idêntico"))
    , m_clear(barButton(m_bar, "Esvazia a lista e o relatório (não apaga nada do disco)"))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new PlainLabel(uiText("Músicas"), this);
    QFont small = header->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setWeight(QFont::DemiBold);
    header->setFont(small);
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(10, 8, 10, 4);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    column->addWidget(header);

    m_list->setModel(m_rows);
    m_list->setItemDelegate(new SongRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_list, 1);

    m_add->setIcon(symbolIcon(QStringLiteral("plus")));
    m_remove->setIcon(symbolIcon(QStringLiteral("minus")));
    // The bar's controls are of the small size; its text buttons take their
    // text's width, which sets how narrow the column may get.
    for (QToolButton* button : {m_duplicates, m_clear})
        button->setFont(TextStyles::caption(button->font()));
    m_duplicates->setText(uiText("Repetidos"));
    m_clear->setText(uiText("Limpar"));
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(10, 7, 10, 7);
    bar->setSpacing(10);
    bar->addWidget(m_add);
    bar->addWidget(m_remove);
    bar->addStretch(1);
    bar->addWidget(m_duplicates);
    bar->addWidget(m_clear);
    m_bar->setAutoFillBackground(true);
    m_bar->setBackgroundRole(QPalette::Window);
    column->addWidget(m_bar);

    connect(m_add, &QToolButton::clicked, this, [this] { m_model.openImages(); });
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (const auto selected = m_model.selectedProject())
            m_model.removeProject(*selected);
    });
    connect(m_duplicates, &QToolButton::clicked, this, [this] { m_model.removeDuplicates(); });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_model.clearAll(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { userSelected(); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid())
            return;
        QMenu* menu = rowMenu(m_rows->idAt(index.row()), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });

    connect(&model, &TapegroveModel::choicesChanged, this, [this] {
        syncRows();
        refreshEnabled();
    });
    connect(&model, &TapegroveModel::selectedProjectChanged, this, [this] {
        syncSelection();
        refreshEnabled();
    });
    connect(&model, &TapegroveModel::busyChanged, this, &SongSidebar::refreshEnabled);
    syncRows();
    refreshEnabled();
}

QMenu* SongSidebar::rowMenu(const QString& id, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    connect(menu->addAction(uiText("Renomear…")), &QAction::triggered, this, [this, id] {
        m_model.setSelectedProject(id);
        // The header of the newly selected song shows the popover, so the
        // flag goes up only once that header is in place.
        QTimer::singleShot(0, this, [this] { m_model.setRenamingSong(true); });
    });
    connect(menu->addAction(uiText("Mostrar imagem no gerenciador de arquivos")), &QAction::triggered, this,
            [this, id] {
                for (const ProjectChoice& choice : m_model.choices()) {
                    if (choice.id() == id && choice.image) {
                        m_model.reveal().reveal(choice.image->url());
                        return;
                    }
                }
            });
    menu->addSeparator();
    connect(menu->addAction(uiText("Remover da lista")), &QAction::triggered, this,
            [this, id] { m_model.removeProject(id); });
    return menu;
}

void SongSidebar::syncRows()
{
    m_syncing = true;
    m_rows->sync(m_model.choices());
    m_syncing = false;
    syncSelection();
}

void SongSidebar::syncSelection()
{
    const auto& selected = m_model.selectedProject();
    const int row = selected ? m_rows->rowOf(*selected) : -1;
    QItemSelectionModel* selection = m_list->selectionModel();
    const QModelIndex target = row >= 0 ? m_rows->index(row) : QModelIndex();
    if (target.isValid() && selection->isSelected(target) && selection->selectedIndexes().size() == 1)
        return;
    m_syncing = true;
    if (target.isValid()) {
        selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(target);
    } else {
        selection->clearSelection();
    }
    m_syncing = false;
}

void SongSidebar::userSelected()
{
    if (m_syncing)
        return;
    const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
    if (chosen.isEmpty()) {
        // A click on empty space keeps the song; the list always shows the model's choice.
        syncSelection();
        return;
    }
    m_model.setSelectedProject(m_rows->idAt(chosen.front().row()));
}

void SongSidebar::refreshEnabled()
{
    const SongRules::BarState state = SongRules::bar(m_model.busy(), m_model.selectedProject().has_value(),
                                                     static_cast<int>(m_model.choices().size()));
    m_list->setEnabled(state.enabled);
    m_bar->setEnabled(state.enabled);
    m_add->setEnabled(state.enabled);
    m_remove->setEnabled(state.remove);
    m_duplicates->setEnabled(state.duplicates);
    m_clear->setEnabled(state.clear);
}

} // namespace tapegrove
