#include "ui/transport_view.h"

#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "ui/lcd_display.h"
#include "ui/symbol_icons.h"
#include "ui/transport_rules.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tapegrove {

TransportView::TransportView(TapegroveModel& model, const ShellFeatures& features, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_features(features)
    , m_play(symbolButton(QStringLiteral("play.fill"), this))
    , m_stop(symbolButton(QStringLiteral("stop.fill"), this))
    , m_lcd(new LcdDisplay(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_play);
    row->addWidget(m_stop);
    row->addWidget(m_lcd);

    m_play->setToolTip(uiText("Tocar a pista, o grupo ou a cena selecionada (ou o mix da música)"));
    m_play->setAccessibleName(uiText("Tocar"));
    m_stop->setToolTip(uiText("Parar"));
    m_stop->setAccessibleName(uiText("Parar"));
    connect(m_play, &QToolButton::clicked, this, [this] { m_model.playSelection(); });
    connect(m_stop, &QToolButton::clicked, this, [this] { m_model.stopTransport(); });

    const auto refresh = [this] { this->refresh(); };
    connect(&model, &TapegroveModel::choicesChanged, this, refresh);
    connect(&model, &TapegroveModel::selectedProjectChanged, this, refresh);
    connect(&model, &TapegroveModel::mixerTransportChanged, this, refresh);
    connect(&model, &TapegroveModel::mainTabChanged, this, refresh);
    const PreviewPlayer* player = &model.previewPlayer();
    connect(player, &PreviewPlayer::playingChanged, this, refresh);
    connect(player, &PreviewPlayer::preparingChanged, this, refresh);
    connect(player, &PreviewPlayer::titleChanged, this, refresh);
    connect(player, &PreviewPlayer::positionChanged, this, refresh);
    connect(player, &PreviewPlayer::mixerPositionChanged, this, refresh);
    const MixerEngine* mixer = &model.mixer();
    connect(mixer, &MixerEngine::readyChanged, this, refresh);
    connect(mixer, &MixerEngine::preparingChanged, this, refresh);
    connect(mixer, &MixerEngine::playingChanged, this, refresh);
    this->refresh();
}

void TransportView::refresh()
{
    const TransportState state = transportState(m_model, m_features);
    const bool pause = TransportRules::showsPause(state);
    if (pause != m_showsPause || m_play->icon().isNull()) {
        m_showsPause = pause;
        m_play->setIcon(symbolIcon(pause ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    }
    m_play->setEnabled(TransportRules::playEnabled(state));
    m_stop->setEnabled(TransportRules::stopEnabled(state));
    m_lcd->setContent(TransportRules::clock(state), TransportRules::tempo(state), TransportRules::signature(state),
                      TransportRules::title(state));
}

} // namespace tapegrove
