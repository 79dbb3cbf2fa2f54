#include "ui/cdread/read_cd_sheet.h"

#include "cdread/cd_reader.h"
#include "model/file_panel.h"
#include "model/reveal_service.h"
#include "model/tapegrove_model.h"
#include "ui/cdread/read_cd_view.h"
#include "ui/folder_picker.h"
#include "ui/plain_text.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

QString toneColor(ReadCDView::Tone tone)
{
    switch (tone) {
        case ReadCDView::Tone::Red:
            return QStringLiteral("#d0302b");
        case ReadCDView::Tone::Orange:
            return QStringLiteral("#e07b00");
        case ReadCDView::Tone::Green:
            return QStringLiteral("#2e9d43");
        case ReadCDView::Tone::Secondary:
            break;
    }
    return QStringLiteral("palette(placeholder-text)");
}

// A symbol from the icon theme, else a plain sign in the same tone.
void showNotice(QLabel* icon, QLabel* text, const ReadCDView::Notice& notice)
{
    const QIcon themed = QIcon::fromTheme(notice.symbol);
    if (!themed.isNull()) {
        icon->setPixmap(themed.pixmap(16, 16));
    } else {
        const bool warning = notice.symbol == QLatin1String("dialog-warning");
        const bool stop = notice.symbol == QLatin1String("process-stop");
        icon->setText(warning ? QStringLiteral("⚠") : stop ? QStringLiteral("✕") : QStringLiteral("✓"));
    }
    const QString style = QStringLiteral("color: %1;").arg(toneColor(notice.tone));
    icon->setStyleSheet(style);
    text->setStyleSheet(style);
    text->setText(notice.text);
}

QLabel* secondaryText(const QString& text, bool caption)
{
    auto* label = new PlainLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    if (caption) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        label->setFont(font);
    }
    return label;
}

QPushButton* button(const QString& text, const QString& symbol = {})
{
    auto* b = new QPushButton(text);
    if (!symbol.isEmpty())
        b->setIcon(QIcon::fromTheme(symbol));
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout* noticeRow(QLabel*& icon, QLabel*& text)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    icon = new PlainLabel;
    text = new PlainLabel;
    text->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return row;
}

} // namespace

ReadCDSheet::ReadCDSheet(TapegroveModel& model, CDReader& reader, QWidget* parent)
    : QDialog(parent), m_model(model), m_reader(reader)
{
    setWindowTitle(QStringLiteral("Ler CD do VS"));
    setObjectName(QStringLiteral("readCDSheet"));
    setFixedWidth(560);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* drive = new PlainLabel;
    const QIcon driveIcon = QIcon::fromTheme(QStringLiteral("media-optical"));
    if (!driveIcon.isNull())
        drive->setPixmap(driveIcon.pixmap(34, 34));
    else
        drive->hide();
    header->addWidget(drive);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new PlainLabel(QStringLiteral("Ler CD do VS"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titles->addWidget(title);
    titles->addWidget(secondaryText(
        QStringLiteral("Copia o CD de backup inteiro para uma imagem e abre no app. O CD não é alterado."), false));
    header->addLayout(titles, 1);
    layout->addLayout(header);

    // The pages share one place; hidden ones take no room, so the sheet
    // is as tall as the page shown.
    m_pages = {buildSetup(), buildReading(), buildDone()};
    for (QWidget* page : m_pages) {
        page->hide();
        layout->addWidget(page);
    }

    for (auto signal :
         {&CDReader::scanningChanged, &CDReader::phaseChanged, &CDReader::doneChanged, &CDReader::totalChanged,
          &CDReader::badChanged, &CDReader::retriesChanged, &CDReader::discNameChanged, &CDReader::folderChanged,
          &CDReader::ejectMessageChanged, &CDReader::selectedChanged, &CDReader::startedAtChanged})
        connect(&m_reader, signal, this, [this] { refresh(); });
    connect(&m_reader, &CDReader::discsChanged, this, [this] {
        rebuildDiscChoices();
        refresh();
    });
    connect(&m_model, &TapegroveModel::choicesChanged, this, [this] { refresh(); });
    connect(&m_model, &TapegroveModel::busyChanged, this, [this] { refresh(); });
    connect(&m_model, &TapegroveModel::showReadCDChanged, this, [this] {
        if (m_model.showReadCD())
            open();
        else
            hide();
    });
    rebuildDiscChoices();
    refresh();
}

QWidget* ReadCDSheet::buildSetup()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_setupNoticeRow = new QWidget;
    auto* noticeLayout = noticeRow(m_setupNoticeIcon, m_setupNotice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    m_setupNoticeRow->setLayout(noticeLayout);
    layout->addWidget(m_setupNoticeRow);

    auto* discBox = new QGroupBox(QStringLiteral("Disco"));
    auto* discLayout = new QVBoxLayout(discBox);
    discLayout->setContentsMargins(6, 6, 6, 6);
    discLayout->setSpacing(8);
    m_discList = new QVBoxLayout;
    m_discList->setSpacing(4);
    m_discButtons = new QButtonGroup(this);
    discLayout->addLayout(m_discList);
    m_noDisc = secondaryText({}, false);
    discLayout->addWidget(m_noDisc);
    auto* discButtons = new QHBoxLayout;
    m_rescan = button(QStringLiteral("Procurar de novo"), QStringLiteral("view-refresh"));
    m_eject = button(QStringLiteral("Ejetar"), QStringLiteral("media-eject"));
    discButtons->addWidget(m_rescan);
    discButtons->addWidget(m_eject);
    discButtons->addStretch(1);
    discLayout->addLayout(discButtons);
    m_ejectMessage = secondaryText({}, true);
    discLayout->addWidget(m_ejectMessage);
    layout->addWidget(discBox);

    auto* imageBox = new QGroupBox(QStringLiteral("Imagem"));
    auto* imageLayout = new QVBoxLayout(imageBox);
    imageLayout->setContentsMargins(6, 6, 6, 6);
    imageLayout->setSpacing(8);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new PlainLabel(QStringLiteral("Nome:")));
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("Ex.: CD 3 - Sereia"));
    nameRow->addWidget(m_name, 1);
    imageLayout->addLayout(nameRow);
    m_folder =
        new FolderPicker(QStringLiteral("Pasta das imagens"), QStringLiteral("folder"), [this] { chooseFolder(); });
    m_folder->button()->setAutoDefault(false);
    imageLayout->addWidget(m_folder);
    auto* retriesRow = new QHBoxLayout;
    // The box shows the number; the label only names it.
    auto* retriesLabel = new PlainLabel(ReadCDView::retriesLabel());
    m_retries = new QSpinBox;
    m_retries->setRange(1, 10);
    m_retries->setSingleStep(1);
    const QString retriesHelp =
        QStringLiteral("Mais tentativas recuperam mais setores de CDs riscados, mas a leitura demora mais.");
    retriesLabel->setToolTip(retriesHelp);
    m_retries->setToolTip(retriesHelp);
    retriesRow->addWidget(retriesLabel);
    retriesRow->addWidget(m_retries);
    retriesRow->addStretch(1);
    imageLayout->addLayout(retriesRow);
    layout->addWidget(imageBox);

    layout->addWidget(secondaryText(ReadCDView::privilegeNote(), true));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_closeSetup = button(QStringLiteral("Fechar"));
    m_start = button(QStringLiteral("Ler CD"));
    buttons->addWidget(m_closeSetup);
    buttons->addWidget(m_start);
    layout->addLayout(buttons);

    connect(m_rescan, &QPushButton::clicked, this, [this] { m_reader.scan(); });
    connect(m_eject, &QPushButton::clicked, this, [this] { m_reader.eject(); });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_reader.setDiscName(text); });
    connect(m_retries, &QSpinBox::valueChanged, this, [this](int value) { m_reader.setRetries(value); });
    connect(m_closeSetup, &QPushButton::clicked, this, [this] { close(); });
    connect(m_start, &QPushButton::clicked, this, [this] { startCopy(); });
    connect(m_discButtons, &QButtonGroup::idClicked, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < m_reader.discs().size())
            m_reader.setSelected(m_reader.discs()[static_cast<std::size_t>(index)].id);
    });
    return page;
}

QWidget* ReadCDSheet::buildReading()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    auto* counts = new QHBoxLayout;
    m_megabytes = new PlainLabel;
    m_speed = secondaryText({}, false);
    m_speed->setWordWrap(false);
    // Digits of one width, so the counts do not jitter as they change.
    const QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_megabytes->setFont(digits);
    m_speed->setFont(digits);
    counts->addWidget(m_megabytes);
    counts->addStretch(1);
    counts->addWidget(m_speed);
    layout->addLayout(counts);
    layout->addLayout(noticeRow(m_readingNoticeIcon, m_readingNotice));
    layout->addWidget(secondaryText(ReadCDView::slowSectorsNote(), true));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = button(QStringLiteral("Cancelar"));
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_reader.cancel(); });
    return page;
}

QWidget* ReadCDSheet::buildDone()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(noticeRow(m_doneNoticeIcon, m_doneNotice));
    m_imagePath = secondaryText({}, true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_imagePath->font().pointSizeF());
    m_imagePath->setFont(mono);
    m_imagePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_imagePath);
    m_opened = new PlainLabel;
    m_opened->setWordWrap(true);
    layout->addWidget(m_opened);
    auto* buttons = new QHBoxLayout;
    m_ejectDone = button(QStringLiteral("Ejetar CD"), QStringLiteral("media-eject"));
    m_reveal = button(ReadCDView::revealTitle());
    m_readAnother = button(QStringLiteral("Ler outro CD"));
    m_closeDone = button(QStringLiteral("Fechar"));
    buttons->addWidget(m_ejectDone);
    buttons->addWidget(m_reveal);
    buttons->addStretch(1);
    buttons->addWidget(m_readAnother);
    buttons->addWidget(m_closeDone);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(m_ejectDone, &QPushButton::clicked, this, [this] { m_reader.eject(); });
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_reader.phase().kind == CDPhase::Kind::Done)
            m_model.reveal().reveal(m_reader.phase().payload);
    });
    connect(m_readAnother, &QPushButton::clicked, this, [this] { readAnother(); });
    connect(m_closeDone, &QPushButton::clicked, this, [this] { closeDone(); });
    return page;
}

// The choices follow the list of discs; the rest of the sheet is updated in place.
void ReadCDSheet::rebuildDiscChoices()
{
    for (QRadioButton* choice : m_discChoices) {
        m_discButtons->removeButton(choice);
        delete choice;
    }
    m_discChoices.clear();
    int index = 0;
    for (const OpticalDisc& disc : m_reader.discs()) {
        auto* choice = new QRadioButton(plainButtonText(ReadCDView::discChoice(disc)));
        m_discButtons->addButton(choice, index++);
        m_discList->addWidget(choice);
        m_discChoices.push_back(choice);
    }
}

void ReadCDSheet::refresh()
{
    const ReadCDView::Page page = ReadCDView::page(m_reader.phase());
    if (m_page != static_cast<int>(page)) {
        m_page = static_cast<int>(page);
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            m_pages[i]->setVisible(static_cast<int>(i) == m_page);
    }
    m_start->setDefault(page == ReadCDView::Page::Setup);
    m_closeDone->setDefault(page == ReadCDView::Page::Done);

    // Setup.
    const std::optional<ReadCDView::Notice> notice = ReadCDView::setupNotice(m_reader.phase());
    m_setupNoticeRow->setVisible(notice.has_value());
    if (notice)
        showNotice(m_setupNoticeIcon, m_setupNotice, *notice);
    const auto& discs = m_reader.discs();
    for (std::size_t i = 0; i < m_discChoices.size() && i < discs.size(); ++i)
        m_discChoices[i]->setChecked(m_reader.selected() == discs[i].id);
    m_noDisc->setVisible(discs.empty());
    m_noDisc->setText(ReadCDView::noDiscText(m_reader.scanning()));
    m_rescan->setEnabled(ReadCDView::canRescan(m_reader.scanning()));
    m_eject->setEnabled(ReadCDView::canEject(m_reader.scanning(), m_reader.reading()));
    m_ejectMessage->setVisible(m_reader.ejectMessage().has_value());
    m_ejectMessage->setText(m_reader.ejectMessage().value_or(QString()));
    if (m_name->text() != m_reader.discName())
        m_name->setText(m_reader.discName());
    // The volume is looked up again only while the picker is in sight.
    if (page == ReadCDView::Page::Setup)
        m_folder->setFolder(m_reader.folder());
    if (m_retries->value() != m_reader.retries())
        m_retries->setValue(m_reader.retries());
    m_start->setEnabled(ReadCDView::canStart(m_reader.selected(), m_reader.folder()));

    // Reading.
    m_progress->setValue(static_cast<int>(ReadCDView::progressFraction(m_reader.done(), m_reader.total()) * 1000));
    m_megabytes->setText(ReadCDView::megabytesRow(m_reader.done(), m_reader.total()));
    m_speed->setText(m_reader.speedText());
    showNotice(m_readingNoticeIcon, m_readingNotice, ReadCDView::readingNotice(m_reader.bad()));

    // Done.
    showNotice(m_doneNoticeIcon, m_doneNotice,
               ReadCDView::doneNotice(
                   m_reader.bad(), ReadCDView::copyOpenedNoSong(m_reader.phase(), m_model.choices(), m_model.busy())));
    const QString image = page == ReadCDView::Page::Done ? m_reader.phase().payload : QString();
    m_imagePath->setText(image);
    m_opened->setText(ReadCDView::openedText(ReadCDView::imageInList(m_model.choices(), image), m_model.busy()));
    m_ejectDone->setEnabled(ReadCDView::canEjectDone(m_reader.selected()) && m_reader.canEject());
}

// The sheet is exactly as tall as what it shows at its width: it grows with a
// message and shrinks back when a shorter page or text replaces it.
void ReadCDSheet::fitToContent()
{
    QLayout* content = layout();
    const int height =
        content->hasHeightForWidth() ? content->totalHeightForWidth(width()) : content->totalSizeHint().height();
    if (height > 0 && height != this->height())
        resize(width(), height);
}

bool ReadCDSheet::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToContent();
    return handled;
}

void ReadCDSheet::chooseFolder()
{
    OpenPanelOptions options;
    options.title = QStringLiteral("Pasta das imagens de CD");
    options.message = QStringLiteral("Onde guardar as imagens lidas dos CDs (cerca de 650 MB cada).");
    options.foldersOnly = true;
    options.mayCreateFolders = true;
    options.folder = m_reader.folder().value_or(QString());
    const std::optional<QStringList> chosen = m_model.panels().open(options);
    if (chosen && !chosen->isEmpty())
        m_reader.setFolder(chosen->front());
}

void ReadCDSheet::startCopy()
{
    if (!ReadCDView::canStart(m_reader.selected(), m_reader.folder()))
        return;
    TapegroveModel* model = &m_model;
    m_reader.start([model](const QString& image) { model->load({image}); });
}

void ReadCDSheet::readAnother()
{
    m_reader.setIdle();
    m_reader.setDiscName(CDReader::defaultName());
    m_reader.scan();
}

void ReadCDSheet::closeDone()
{
    m_reader.setIdle();
    m_model.setShowReadCD(false);
    hide();
}

void ReadCDSheet::reject()
{
    if (ReadCDView::page(m_reader.phase()) != ReadCDView::Page::Setup)
        return;
    m_model.setShowReadCD(false);
    hide();
}

void ReadCDSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Changes made while it was hidden were not measured: it opens at the
    // height of what it shows now, not at what the last showing left.
    fitToContent();
    if (m_reader.reading())
        return;
    m_reader.scan();
    if (m_reader.discName().isEmpty())
        m_reader.setDiscName(CDReader::defaultName());
}

} // namespace tapegrove
