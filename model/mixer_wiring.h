#pragma once

#include "model/model_part.h"
#include "playback/mixer_state.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <map>

namespace tapegrove {

struct SessionFile;

// The model's side of the shared transport: the callbacks between the
// preview player, the mixer and the model, which player the transport drives,
// where the mixer's playhead goes, and the mixer settings kept per song.
class MixerWiring : public ModelPart {
public:
    explicit MixerWiring(TapegroveModel& model) : ModelPart(model) {}
    // Detaches the callbacks: nothing the player or mixer does while going
    // away may reach a half-destroyed model.
    ~MixerWiring();

    bool mixerTransport() const { return m_mixerTransport; }
    const std::map<QString, MixerState>& mixerStates() const { return m_mixerStates; }
    double mixerCue() const { return m_mixerCue; }

    void setMixerTransport(bool value);
    void setMixerStates(std::map<QString, MixerState> value);
    void setMixerCue(double value);

    // Installs the five connections between player, mixer and model.
    void connectServices();

    MixerState currentMixerState() const;
    void editMixer(const std::function<void(MixerState&)>& change);
    void editMixerChannel(int index, const std::function<void(MixerChannel&)>& change);
    void mixerScene(const MixScene& scene);
    void prepareMixer(bool play);
    void activateMixerTransport();
    void mixerSeek(double seconds);
    void stopTransport();
    // The engine's live state, remembered under the song it holds.
    void rememberMixerState();
    void unloadMixer();
    void clearMixerCache();
    void restoreMixerStates(const SessionFile& session);

private:
    bool m_mixerTransport = false;
    std::map<QString, MixerState> m_mixerStates;
    double m_mixerCue = 0;
    QMetaObject::Connection m_mixerObservation;
    bool m_mixerPreparationOwnsBusy = false;
};

} // namespace tapegrove
