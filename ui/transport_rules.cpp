#include "ui/transport_rules.h"

#include "base/number_text.h"
#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "ui/recorder_clock.h"
#include "ui/ui_text.h"

namespace tapegrove {

TransportState transportState(const TapegroveModel& model, const ShellFeatures& features)
{
    TransportState state;
    if (const auto choice = model.choice()) {
        state.hasSong = true;
        state.songSupported = choice->project.supported();
        state.songName = choice->project.name;
        const auto& candidates = choice->project.metadata.tempoCandidates;
        if (!candidates.empty())
            state.tempo = candidates.front();
    }
    const MixerEngine& mixer = model.mixer();
    const PreviewPlayer& player = model.previewPlayer();
    state.mixerTransport = model.mixerTransport();
    state.mixerTab = model.mainTab() == TapegroveModel::MainTab::Mixer;
    state.mixerReady = mixer.ready();
    state.mixerPreparing = mixer.preparing();
    state.mixerPlaying = mixer.playing();
    state.previewPlaying = player.playing();
    state.previewPreparing = player.preparing();
    state.previewTitle = player.title();
    state.projectPosition = TransportRules::projectPosition(player);
    state.features = features;
    return state;
}

std::optional<double> TransportRules::projectPosition(const PreviewPlayer& player)
{
    if (player.mixerPosition())
        return player.mixerPosition();
    if (!player.title().isEmpty() && !player.preparing())
        return player.position();
    return std::nullopt;
}

bool TransportRules::showsPause(const TransportState& s)
{
    return s.mixerTransport ? s.mixerPlaying : s.previewPlaying;
}

bool TransportRules::playEnabled(const TransportState& s)
{
    // Play goes to the mixer in its tab or while it holds the transport,
    // otherwise to the preview player: that one must exist.
    const bool service = (s.mixerTransport || s.mixerTab) ? s.features.mixer : s.features.preview;
    return service && s.hasSong && s.songSupported && !s.previewPreparing && !s.mixerPreparing;
}

bool TransportRules::stopEnabled(const TransportState& s)
{
    return s.mixerTransport ? s.mixerReady : !s.previewTitle.isEmpty();
}

QString TransportRules::clock(const TransportState& s)
{
    return vsClock(s.projectPosition.value_or(0.0));
}

QString TransportRules::tempo(const TransportState& s)
{
    if (!s.tempo)
        return uiText("--- BPM");
    return uiText("%.0f BPM").replace(QLatin1String("%.0f"), fixedText(s.tempo->bpm(), 0));
}

QString TransportRules::signature(const TransportState& s)
{
    if (!s.tempo)
        return QStringLiteral("-/-");
    return integerText(s.tempo->numerator()) + QLatin1Char('/') + integerText(s.tempo->denominator());
}

QString TransportRules::title(const TransportState& s)
{
    QString text;
    if (s.mixerTransport)
        text = uiText("Mix em tempo real");
    else if (s.previewPreparing)
        text = uiText("Preparando…");
    else if (!s.previewTitle.isEmpty())
        text = s.previewTitle;
    else if (!s.hasSong)
        text = QStringLiteral("VS-1680");
    else
        text = s.songName;
    return text.toUpper();
}

} // namespace tapegrove
