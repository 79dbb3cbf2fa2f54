/*
 * Builds the report page for the selected song as four stacked sections and keeps their labels
 * filled from the model. The constructor creates every label and button once and wires the buttons
 * to model actions. It connects song-related signals to refreshSong, busy changes to refreshBusy
 * and log changes to refreshLog. The refreshes rewrite the existing labels rather than rebuild
 * widgets, and any label left with empty text is hidden. Wording, colours and enabled states come
 * from ReportRules and ExportPlanning.
 */
#include "ui/report/report_tab.h"

#include "model/export_planning.h"
#include "model/tapegrove_model.h"
#include "ui/plain_text.h"
#include "ui/report/log_view.h"
#include "ui/report/report_rules.h"
#include "ui/report/report_section.h"
#include "ui/scrolling_page.h"
#include "ui/shell_colors.h"
#include "ui/symbol_icons.h"
#include "ui/text_styles.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

// The log box grows with the log up to this many lines, then scrolls: a
// short log reads as a few lines of text.
constexpr int kLogLines = 14;

// Makes a wrapping, top-left label. Secondary text takes the palette's placeholder colour.
// Selectable text can be copied by mouse or keyboard and gets an I-beam cursor.
QLabel* textLine(const QFont& font, QWidget* parent, bool secondary = false, bool selectable = false)
{
    auto* label = new PlainLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setCursor(Qt::IBeamCursor);
    }
    return label;
}

QPushButton* smallButton(const char* text, QWidget* parent)
{
    auto* button = new QPushButton(uiText(text), parent);
    button->setFont(TextStyles::caption(button->font()));
    // Not auto-default, so focus never makes it the button that Enter presses. The fixed policy
    // keeps it at its hint size.
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Writes only on a change, and hides the label when the text is empty, so a section with nothing
// to say leaves no blank line.
void setShownText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

ReportTab::ReportTab(TapegroveModel& model, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_integrity(new ReportSection(uiText("Integridade")))
    , m_tempo(new ReportSection(uiText("Andamento")))
    , m_image(new ReportSection(uiText("Imagem do CD")))
    , m_logSection(new ReportSection(uiText("Registro")))
{
    QVBoxLayout* column = scrollingColumn(*this, 12);
    for (ReportSection* section : {m_integrity, m_tempo, m_image, m_logSection})
        column->addWidget(section);
    // The stretch takes the spare height, which keeps the sections packed at the top.
    column->addStretch(1);

    const QFont base = font();
    const QFont caption = TextStyles::caption(base);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    m_statusIcon = new PlainLabel(m_integrity);
    m_status = textLine(base, m_integrity);
    // Top-aligned so the icon stays beside the first line when the status wraps.
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusRow->addWidget(m_status, 1);
    m_integrity->content()->addLayout(statusRow);
    m_damageLines = textLine(caption, m_integrity);
    m_issueLines = textLine(caption, m_integrity);
    m_tip = textLine(caption, m_integrity, true);
    for (QLabel* label : {m_damageLines, m_issueLines, m_tip})
        m_integrity->content()->addWidget(label);

    m_tempoLines = textLine(TextStyles::callout(base), m_tempo);
    m_tempo->content()->addWidget(m_tempoLines);

    m_volumes = textLine(TextStyles::monospaced(caption), m_image, false, true);
    m_digest = textLine(TextStyles::monospaced(TextStyles::caption2(base)), m_image, true, true);
    m_image->content()->addWidget(m_volumes);
    m_image->content()->addWidget(m_digest);
    auto* imageButtons = new QHBoxLayout;
    m_reveal = smallButton("Mostrar imagem no gerenciador de arquivos", m_image);
    m_saveInformation = smallButton("Salvar informações do projeto…", m_image);
    imageButtons->addWidget(m_reveal);
    imageButtons->addWidget(m_saveInformation);
    imageButtons->addStretch(1);
    m_image->content()->addLayout(imageButtons);

    m_log = new LogView(model, m_logSection);
    // A fixed vertical policy with a line cap lets the box's height follow the log up to
    // kLogLines.
    m_log->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_log->setMaximumLines(kLogLines);
    m_logSection->content()->addWidget(m_log);
    m_clearLog = smallButton("Limpar registro", m_logSection);
    m_logSection->content()->addWidget(m_clearLog);

    // Looks the choice up at click time. With no selected image, the click does nothing.
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        const ProjectChoice* choice = m_model.choice();
        if (choice && choice->image)
            m_model.reveal().reveal(choice->image->url());
    });
    connect(m_saveInformation, &QPushButton::clicked, this, [this] { m_model.exportProjectMetadata(); });
    connect(m_clearLog, &QPushButton::clicked, this, [this] { m_model.clearLog(); });

    // Each of these can change the song, its image or its damage, so each one redoes the full song
    // refresh.
    for (const auto signal :
         {&TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged, &TapegroveModel::damageChanged})
        connect(&model, signal, this, &ReportTab::refreshSong);
    connect(&model, &TapegroveModel::busyChanged, this, &ReportTab::refreshBusy);
    connect(&model, &TapegroveModel::logChanged, this, &ReportTab::refreshLog);
    // The model may already hold a selection and a log before the tab exists, so every part is
    // filled once here.
    refreshSong();
    refreshBusy();
    refreshLog();
}

void ReportTab::refreshSong()
{
    const ProjectChoice* choice = m_model.choice();
    // Without a selected song and image, the labels keep what they showed before.
    if (!choice || !choice->image)
        return;
    const MusicProject& song = choice->project;
    const ArchiveImage& image = *choice->image;
    const ReportRules::Damage& damage = m_model.damage();
    // The status weighs the song's damage together with the image's URL, whether a sector map was
    // found, and the count of unreadable sectors.
    const ReportRules::Status status = ReportRules::status(
        song, damage, {image.url(), image.sectorMapFound(), static_cast<std::int64_t>(image.badSectors().size())});
    m_status->setText(status.text);
    // Colour and icon are set on the first refresh, then only when the warning flag flips.
    if (!m_statusStyled || status.warning != m_statusWarning) {
        const QColor colour = status.warning ? systemOrange() : systemGreen();
        m_status->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour.name()));
        // The icon is sized to the status font's line height and rendered at the device pixel
        // ratio, which keeps it sharp on high-density screens.
        const int size = QFontMetrics(m_status->font()).height();
        m_statusIcon->setPixmap(symbolIcon(status.symbol).pixmap(QSize(size, size), devicePixelRatioF()));
        m_statusWarning = status.warning;
        m_statusStyled = true;
    }
    // Each list becomes one line per entry. An empty list gives empty text, which hides its label.
    setShownText(m_damageLines, ReportRules::damageLines(song, damage).join(QLatin1Char('\n')));
    setShownText(m_issueLines, ReportRules::issueLines(song).join(QLatin1Char('\n')));
    setShownText(m_tip, ReportRules::tip(song, damage, image.url()));

    setShownText(m_tempoLines, ExportPlanning::tempoSummary(song).lines.join(QLatin1Char('\n')));

    setShownText(m_volumes, image.volumes().join(QLatin1Char('\n')));
    setShownText(m_digest, ReportRules::digestLine(image.digest()));
}

void ReportTab::refreshBusy()
{
    // Only saving the information depends on busy; reveal and clear-log stay as they are while a
    // job runs.
    m_saveInformation->setEnabled(ReportRules::canSaveInformation(m_model.busy()));
}

// The box follows the log itself, while it is shown.
void ReportTab::refreshLog()
{
    m_clearLog->setEnabled(ReportRules::canClearLog(m_model.log()));
}

} // namespace tapegrove
