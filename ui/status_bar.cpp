#include "ui/status_bar.h"

#include "model/reveal_service.h"
#include "model/tapegrove_model.h"
#include "model/window_handlers.h"
#include "playback/preview_player.h"
#include "ui/elided_label.h"
#include "ui/plain_text.h"
#include "ui/status_rules.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace tapegrove {

namespace {

constexpr int kSteps = 1000;

int progressValue(double fraction)
{
    if (!(fraction > 0))
        return 0;
    return fraction >= 1 ? kSteps : static_cast<int>(std::lround(fraction * kSteps));
}

QFont captionFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.9);
    return font;
}

} // namespace

StatusBar::StatusBar(TapegroveModel& model, WindowHandlers& handlers, RevealService& reveal, OpenPath open,
                     QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_handlers(handlers)
    , m_reveal(reveal)
    , m_open(std::move(open))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(uiText("Cancelar"), this))
    , m_wavesCaption(new PlainLabel(StatusRules::wavesCaption(), this))
    , m_status(new ElidedLabel(this))
    , m_project(new QPushButton(this))
    , m_export(new QPushButton(StatusRules::exportButtonTitle(), this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    m_progress->setRange(0, kSteps);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(10);
    m_wavesCaption->setFont(captionFont(font()));
    m_wavesCaption->setForegroundRole(QPalette::PlaceholderText);
    m_status->setFont(captionFont(font()));
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QPushButton* button : {m_cancel, m_project, m_export}) {
        button->setFont(captionFont(font()));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    row->addWidget(m_progress);
    row->addWidget(m_cancel);
    row->addWidget(m_wavesCaption);
    row->addWidget(m_status, 1);
    row->addWidget(m_project);
    row->addWidget(m_export);

    connect(m_cancel, &QPushButton::clicked, this, [this] { m_handlers.cancelClicked(); });
    // The paths are read when pressed: the buttons show only while they exist.
    connect(m_project, &QPushButton::clicked, this, [this] {
        const auto path = m_model.lastLiveSet();
        if (!path)
            return;
        if (StatusRules::projectButton(*path).opens)
            m_open(*path);
        else
            m_reveal.reveal(*path);
    });
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (const auto folder = m_model.lastExport())
            m_open(*folder);
    });

    const auto refresh = [this] { this->refresh(); };
    connect(&model, &TapegroveModel::busyChanged, this, refresh);
    connect(&model, &TapegroveModel::progressChanged, this, refresh);
    connect(&model, &TapegroveModel::statusChanged, this, refresh);
    connect(&model, &TapegroveModel::wavesProgressChanged, this, refresh);
    connect(&model, &TapegroveModel::lastLiveSetChanged, this, refresh);
    connect(&model, &TapegroveModel::lastExportChanged, this, refresh);
    connect(&model.previewPlayer(), &PreviewPlayer::errorMessageChanged, this, refresh);
    this->refresh();
}

QLabel* StatusBar::statusLabel() const
{
    return m_status;
}

void StatusBar::refresh()
{
    const StatusState state = statusState(m_model);
    const JobIndicator indicator = StatusRules::indicator(state);
    m_progress->setVisible(indicator != JobIndicator::None);
    if (indicator == JobIndicator::Job) {
        m_progress->setFixedWidth(StatusRules::kJobBarWidth);
        m_progress->setValue(progressValue(state.progress));
    } else if (indicator == JobIndicator::Waveforms) {
        m_progress->setFixedWidth(StatusRules::kWavesBarWidth);
        m_progress->setValue(progressValue(state.wavesProgress));
    }
    m_cancel->setVisible(StatusRules::cancelVisible(state));
    m_wavesCaption->setVisible(indicator == JobIndicator::Waveforms);

    m_status->setText(StatusRules::statusText(state));
    m_status->setToolTip(plainToolTip(m_status->text()));
    QPalette palette = m_status->palette();
    const QColor secondary = this->palette().color(QPalette::PlaceholderText);
    palette.setColor(QPalette::WindowText, StatusRules::statusIsError(state) ? QColor(Qt::red) : secondary);
    m_status->setPalette(palette);

    m_project->setVisible(state.lastProject.has_value());
    if (state.lastProject)
        m_project->setText(StatusRules::projectButton(*state.lastProject).title);
    m_export->setVisible(state.lastExport.has_value());
}

} // namespace tapegrove
