/*
 * Builds the export dialog and keeps it a view of the model. Each control writes its setting to
 * the model when clicked. Many model signals lead back to refresh(), which reads an
 * ExportSheetState snapshot and lets ExportSheetRules decide labels, visibility, checked states
 * and whether export is allowed. Showing and hiding follow the model's showExport flag in both
 * directions. The folder box shows the WAV destination or the Ableton one, depending on the
 * format. The height is fitted again on each layout request and on show; when the room is short,
 * the combine list gives up height first.
 */
#include "ui/export/export_sheet.h"

#include "ui/export/combine_list.h"
#include "ui/export/export_sheet_rules.h"
#include "ui/export/sheet_labels.h"
#include "ui/folder_picker.h"
#include "ui/plain_text.h"
#include "ui/ui_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tapegrove {

namespace {

using Format = TapegroveModel::ExportFormat;
using Scope = TapegroveModel::ExportScope;

// The content gets this width minus the padding on both sides, 580 − 2·20 = 540, so wrapped labels
// wrap at a known width.
constexpr int kWidth = 580;
constexpr int kPadding = 20;

QGroupBox* groupBox(const QString& title, QLayout* content)
{
    auto* box = new QGroupBox(title);
    // Inner margins for each group box's content; the box takes the layout over.
    content->setContentsMargins(6, 6, 6, 6);
    box->setLayout(content);
    return box;
}

QCheckBox* toggle(const char* text, const char* help)
{
    auto* box = new QCheckBox(uiText(text));
    if (help)
        box->setToolTip(uiText(help));
    return box;
}

} // namespace

ExportSheet::ExportSheet(TapegroveModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(uiText("Exportar"));
    setObjectName(QStringLiteral("exportSheet"));

    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    auto* content = new QWidget(this);
    content->setFixedWidth(kWidth - 2 * kPadding);
    outer->addWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    m_title = new PlainLabel(uiText("Exportar"));
    SheetLabels::scaleFont(*m_title, SheetLabels::kTitle2, QFont::Bold);
    layout->addWidget(m_title);

    // The format picker: one segment per format, exclusive.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Each button id is its format's integer value. idClicked therefore casts straight back to
    // Format, and formatButton() finds a segment by its format.
    m_formats = new QButtonGroup(this);
    for (const Format format : ExportSheetRules::formats()) {
        auto* segment = new QPushButton(ExportSheetRules::formatLabel(format));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_formats->addButton(segment, static_cast<int>(format));
        segments->addWidget(segment);
    }
    layout->addLayout(segments);
    connect(m_formats, &QButtonGroup::idClicked, this,
            [this](int id) { m_model.setExportFormat(static_cast<Format>(id)); });

    m_description = SheetLabels::secondary({}, SheetLabels::kCallout, true);
    layout->addWidget(m_description);
    layout->addWidget(buildScopeBox());
    layout->addWidget(buildOptionsBox());
    layout->addWidget(buildFolderBox());
    layout->addLayout(buildButtonRow());

    // These model changes only need the controls recomputed; a format change and the combine
    // switch take extra steps below.
    for (auto signal :
         {&TapegroveModel::exportScopeChanged, &TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged,
          &TapegroveModel::selectedTracksChanged, &TapegroveModel::scenesChanged, &TapegroveModel::busyChanged,
          &TapegroveModel::combinePartsChanged, &TapegroveModel::joinStereoChanged,
          &TapegroveModel::exportTempoMIDIChanged, &TapegroveModel::aafEmbedAudioChanged,
          &TapegroveModel::leadingSilenceChanged})
        connect(&m_model, signal, this, [this] { refresh(); });
    connect(&m_model, &TapegroveModel::exportFormatChanged, this, [this] { formatChanged(); });
    connect(&m_model, &TapegroveModel::exportCombineChanged, this, [this] {
        // Switching combining on starts the list afresh; only while the sheet is up.
        if (isVisible() && m_model.exportCombine())
            m_model.prepareCombine();
        refresh();
    });
    connect(&m_model, &TapegroveModel::destinationChanged, this, [this] { refreshFolder(); });
    connect(&m_model, &TapegroveModel::abletonDestinationChanged, this, [this] { refreshFolder(); });
    // The isVisible guards keep the model flag and the dialog in step without opening the dialog
    // twice or rejecting a hidden one. QDialog::reject is called directly to skip the override,
    // which would set the flag again.
    connect(&m_model, &TapegroveModel::showExportChanged, this, [this] {
        if (m_model.showExport() && !isVisible())
            open();
        else if (!m_model.showExport() && isVisible())
            QDialog::reject();
    });
    refresh();
    refreshFolder();
}

QWidget* ExportSheet::buildScopeBox()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    m_scopes = new QButtonGroup(this);
    // Radio ids are Scope values, as with the format segments; m_scopeButtons keeps them by scope
    // for refresh().
    for (const Scope scope : {Scope::All, Scope::Marked, Scope::Scenes}) {
        auto* button = new QRadioButton;
        m_scopes->addButton(button, static_cast<int>(scope));
        m_scopeButtons[scope] = button;
        column->addWidget(button);
    }
    connect(m_scopes, &QButtonGroup::idClicked, this,
            [this](int id) { m_model.setExportScope(static_cast<Scope>(id)); });
    m_combine = toggle("Juntar com outras músicas desta lista (a mesma música em várias partes)", nullptr);
    connect(m_combine, &QCheckBox::clicked, this, [this](bool on) { m_model.setExportCombine(on); });
    column->addWidget(m_combine);
    m_combineList = new CombineList(m_model);
    column->addWidget(m_combineList);
    return groupBox(uiText("O que exportar"), column);
}

QWidget* ExportSheet::buildOptionsBox()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    m_joinStereo = toggle("Pares linkados em estéreo",
                          "Pistas com Stereo Link no VS (ex.: 15/16) e mesma V-Track saem num WAV estéreo só: ímpar = "
                          "esquerda, par = direita.");
    m_tempoMIDI = toggle("Incluir MIDI com o mapa de tempo (BPM e compasso)",
                         "Um arquivo .mid com o andamento e o compasso do VS, incluindo mudanças. Arraste para o DAW "
                         "para ajustar o grid.");
    m_aafEmbed = toggle("Colocar o áudio dentro do AAF (abre direto, arquivo maior)", nullptr);
    m_leadingSilence =
        toggle("Alinhar desde o início do projeto",
               "Mantém o silêncio inicial: todos os WAVs começam no zero da música, prontos para a DAW.");
    for (QCheckBox* box : {m_joinStereo, m_tempoMIDI, m_aafEmbed, m_leadingSilence})
        column->addWidget(box);
    connect(m_joinStereo, &QCheckBox::clicked, this, [this](bool on) { m_model.setJoinStereo(on); });
    connect(m_tempoMIDI, &QCheckBox::clicked, this, [this](bool on) { m_model.setExportTempoMIDI(on); });
    connect(m_aafEmbed, &QCheckBox::clicked, this, [this](bool on) { m_model.setAafEmbedAudio(on); });
    connect(m_leadingSilence, &QCheckBox::clicked, this, [this](bool on) { m_model.setLeadingSilence(on); });
    return groupBox(uiText("Opções"), column);
}

QWidget* ExportSheet::buildFolderBox()
{
    auto* row = new QHBoxLayout;
    // Chooses a folder for the current format: WAV sets the WAV destination, and any other format
    // sets the Ableton one, the same test refreshFolder() uses.
    m_folder = new FolderPicker(uiText("Escolher"), QStringLiteral("folder"), [this] {
        if (m_model.exportFormat() == Format::Wav)
            m_model.chooseDestination();
        else
            m_model.chooseAbletonDestination();
    });
    m_folder->button()->setAutoDefault(false);
    row->addWidget(m_folder, 1);
    m_template = new QPushButton(uiText("Trocar modelo do Ableton…"));
    m_template->setAutoDefault(false);
    SheetLabels::scaleFont(*m_template, SheetLabels::kCaption);
    connect(m_template, &QPushButton::clicked, this, [this] { m_model.chooseAbletonTemplate(); });
    row->addWidget(m_template, 0, Qt::AlignVCenter);
    m_folderBox = groupBox({}, row);
    return m_folderBox;
}

QLayout* ExportSheet::buildButtonRow()
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(uiText("Cancelar"));
    m_cancel->setAutoDefault(false);
    // Goes through the overridden reject(), so the model's showExport flag is cleared as well.
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    row->addWidget(m_cancel);
    m_export = new QPushButton(uiText("Exportar"));
    m_export->setDefault(true);
    connect(m_export, &QPushButton::clicked, this, [this] { exportNow(); });
    row->addWidget(m_export);
    return row;
}

bool ExportSheet::canExport() const
{
    return ExportSheetRules::canExport(exportSheetState(m_model));
}

void ExportSheet::reject()
{
    // The model is told first. Its showExportChanged handler may already have closed the dialog,
    // so QDialog::reject runs only if the dialog is still visible.
    m_model.setShowExport(false);
    if (isVisible())
        QDialog::reject();
}

QAbstractButton* ExportSheet::formatButton(Format format) const
{
    // Null for a format that has no segment; refresh() checks for this before setting the checked
    // state.
    return m_formats->button(static_cast<int>(format));
}

QRadioButton* ExportSheet::scopeButton(Scope scope) const
{
    return m_scopeButtons.at(scope);
}

void ExportSheet::formatChanged()
{
    // The scope is adjusted only while the sheet is shown. scopeAfterFormatChange returns nothing
    // when the current scope can stay.
    if (isVisible()) {
        if (const auto scope = ExportSheetRules::scopeAfterFormatChange(m_model.exportFormat(), m_model.exportScope()))
            m_model.setExportScope(*scope);
    }
    refresh();
    refreshFolder();
}

void ExportSheet::exportNow()
{
    // Return reaches here through the default button even when it looks disabled.
    if (canExport())
        m_model.performExport();
}

void ExportSheet::refresh()
{
    const ExportSheetState s = exportSheetState(m_model);
    namespace R = ExportSheetRules;
    if (QAbstractButton* segment = formatButton(s.format))
        segment->setChecked(true);
    m_description->setText(R::formatDescription(s.format));

    const auto offered = R::scopes(s);
    // Exclusivity is off while the buttons are set, because an exclusive group cannot uncheck its
    // checked button. With it off, a state whose scope matches no button leaves all of them
    // unchecked.
    m_scopes->setExclusive(false);
    for (const auto& [scope, button] : m_scopeButtons) {
        button->setText(R::scopeLabel(scope, s));
        button->setVisible(std::find(offered.begin(), offered.end(), scope) != offered.end());
        button->setChecked(scope == s.scope);
        button->setEnabled(R::scopeEnabled(s));
    }
    m_scopes->setExclusive(true);
    m_combine->setVisible(R::showsCombineToggle(s));
    m_combine->setChecked(s.combine);
    m_combineList->setVisible(R::combining(s));

    m_joinStereo->setChecked(m_model.joinStereo());
    m_tempoMIDI->setChecked(m_model.exportTempoMIDI());
    m_aafEmbed->setChecked(m_model.aafEmbedAudio());
    m_aafEmbed->setVisible(R::showsAafEmbedding(s));
    m_leadingSilence->setChecked(m_model.leadingSilence());
    m_leadingSilence->setVisible(R::showsLeadingSilence(s));

    m_folderBox->setTitle(R::folderBoxTitle(s));
    m_template->setVisible(R::showsTemplateButton(s));
    // The same rule that exportNow() checks before exporting.
    m_export->setEnabled(R::canExport(s));
}

// As tall as the content at the sheet's width, within the room the window
// leaves it (the maximum height): the songs to combine give up height first.
void ExportSheet::fitToRoom()
{
    QLayout* outer = layout();
    // The natural height is the height for the current width when the layout wraps text; otherwise
    // it is the size hint's height.
    const int natural =
        outer->hasHeightForWidth() ? outer->totalHeightForWidth(width()) : outer->totalSizeHint().height();
    // With no positive height measured, the size is left alone.
    if (natural <= 0)
        return;
    int height = natural;
    if (m_combineList->isVisibleTo(this)) {
        // Measured with the list as it is now; what it would take at full height.
        const int full = natural - m_combineList->listHeight() + CombineList::kListHeight;
        // Example: natural height 700 with the list at 150 gives full = 700. With a maximum of 620
        // the list gets 150 − 80 = 70 and the height is 620. With a maximum of 560 the list is
        // clamped to 64, and the height 614 is capped at 560.
        m_combineList->setListHeight(CombineList::kListHeight - std::max(0, full - maximumHeight()));
        height = full - CombineList::kListHeight + m_combineList->listHeight();
    }
    height = std::min(height, maximumHeight());
    if (height != this->height())
        resize(width(), height);
}

bool ExportSheet::event(QEvent* event)
{
    // The base class handles the request first, so the layout is up to date when fitToRoom
    // measures it.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToRoom();
    return handled;
}

void ExportSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fitted on every show as well as on layout requests.
    fitToRoom();
}

void ExportSheet::refreshFolder()
{
    // The same format test as the picker's choose action, so the folder shown is the one a choice
    // would change.
    m_folder->setFolder(m_model.exportFormat() == Format::Wav ? m_model.destination() : m_model.abletonDestination());
}

} // namespace tapegrove
