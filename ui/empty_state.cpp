/*
 * Builds the start page shown when no song is open: an icon, a title and a hint, four start
 * buttons, an orange notice for a CD copy that opened no song, and a log box with a clear button.
 * Every button calls one model action. Model signals lead to refresh(), which sets which buttons
 * are enabled from a shellState snapshot and decides whether the notice and the log box are shown.
 * logChanged goes through refreshLog(), which also updates the clear button and then calls
 * refresh(). Both run once at the end of construction, so the page is right before any signal
 * arrives.
 */
#include "ui/empty_state.h"

#include "cdread/cd_reader.h"
#include "model/tapegrove_model.h"
#include "ui/cdread/read_cd_view.h"
#include "ui/plain_text.h"
#include "ui/report/log_view.h"
#include "ui/report/report_rules.h"
#include "ui/report/report_section.h"
#include "ui/shell_state.h"
#include "ui/symbol_icons.h"
#include "ui/text_styles.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

// The hint, the copy notice and the log box share this fixed width, so the three line up in one
// centred column.
constexpr int kTextWidth = 460;

// Centred between stretches rather than by an alignment flag: an aligned
// item is not given the height its wrapped lines need.
void addCentred(QVBoxLayout* column, QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    column->addLayout(row);
}

} // namespace

EmptyState::EmptyState(TapegroveModel& model, const ShellFeatures& features, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_features(features)
    , m_copyNotice(new PlainLabel(ReadCDView::noSongNotice(), this))
    , m_logSection(new ReportSection(uiText("Registro"), this))
    , m_log(new LogView(model, m_logSection))
    , m_clearLog(new QPushButton(uiText("Limpar registro"), m_logSection))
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
    hint->setFixedWidth(kTextWidth);
    addCentred(column, hint);
    column->addSpacing(8);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Each start action paired with its label; m_buttons is keyed by action so that refresh() and
    // button() can find each button.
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

    column->addSpacing(12);
    m_copyNotice->setWordWrap(true);
    m_copyNotice->setAlignment(Qt::AlignCenter);
    m_copyNotice->setStyleSheet(QStringLiteral("color: #e07b00;"));
    m_copyNotice->setFixedWidth(kTextWidth);
    addCentred(column, m_copyNotice);
    // The log as the report shows it, in a box of its own height.
    m_log->setFixedHeight(120);
    m_logSection->content()->addWidget(m_log);
    m_clearLog->setFont(TextStyles::caption(m_clearLog->font()));
    // Not auto-default, so taking focus does not make it the default button in place of Read CD.
    m_clearLog->setAutoDefault(false);
    m_clearLog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_logSection->content()->addWidget(m_clearLog);
    m_logSection->setFixedWidth(kTextWidth);
    addCentred(column, m_logSection);
    column->addStretch(1);

    connect(m_buttons[StartAction::ReadCD], &QPushButton::clicked, this, [this] { m_model.setShowReadCD(true); });
    connect(m_buttons[StartAction::AddImages], &QPushButton::clicked, this, [this] { m_model.openImages(); });
    connect(m_buttons[StartAction::ReopenRecent], &QPushButton::clicked, this, [this] { m_model.reopenRecent(); });
    connect(m_buttons[StartAction::OpenSession], &QPushButton::clicked, this, [this] { m_model.openSession(); });
    connect(m_clearLog, &QPushButton::clicked, this, [this] { m_model.clearLog(); });

    // One lambda serves the four model signals below and the reader's phase signal.
    const auto refresh = [this] { this->refresh(); };
    for (const auto signal : {&TapegroveModel::busyChanged, &TapegroveModel::recentImagesChanged,
                              &TapegroveModel::choicesChanged, &TapegroveModel::mainTabChanged})
        connect(&model, signal, this, refresh);
    // The reader may be absent; then phase changes are not watched, and refresh() keeps the notice
    // hidden because it requires a reader.
    if (CDReader* reader = model.cdReader())
        connect(reader, &CDReader::phaseChanged, this, refresh);
    connect(&model, &TapegroveModel::logChanged, this, &EmptyState::refreshLog);
    // Written as this->refresh() because the local lambda named refresh hides the member function
    // here.
    this->refresh();
    refreshLog();
}

void EmptyState::refresh()
{
    // One snapshot of the model and the features decides every button; the rules live in
    // WindowRules::startActionEnabled.
    const ShellState state = shellState(m_model, m_features);
    for (const auto& [action, button] : m_buttons)
        button->setEnabled(WindowRules::startActionEnabled(action, state));
    const CDReader* reader = m_model.cdReader();
    // The notice is shown only when a reader exists and copyOpenedNoSong holds for its phase, the
    // current choices and the busy flag.
    m_copyNotice->setVisible(reader
                             && ReadCDView::copyOpenedNoSong(reader->phase(), m_model.choices(), m_model.busy()));
    // startPageShowsLog decides from the log text and from whether the Report tab is chosen; an
    // empty log with Report chosen still shows the box.
    m_logSection->setVisible(
        WindowRules::startPageShowsLog(m_model.log(), m_model.mainTab() == TapegroveModel::MainTab::Report));
}

// The box follows the log itself, while it is shown.
void EmptyState::refreshLog()
{
    // Clear is enabled as ReportRules::canClearLog says. The refresh() that follows re-evaluates
    // the box, since clearing can empty the log and hide it.
    m_clearLog->setEnabled(ReportRules::canClearLog(m_model.log()));
    refresh();
}

} // namespace tapegrove
