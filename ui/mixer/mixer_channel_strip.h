#pragma once

#include "ui/mixer/channel_strip_rules.h"
#include "ui/mixer/mixer_tab_rules.h"

#include <QWidget>

#include <optional>

namespace tapegrove {

class ConsolePlate;
class HardwareKey;
class MixerEngine;
class MixerFader;
class MixerMeter;
class TapegroveModel;
class VSHardwareControl;
class VTrackSelector;

// One channel of the console, drawn like a channel of the recorder's mixer:
// the meter window, the pan knob, the V-Track menu, MUTE and SOLO, the name
// and number plates, and the fader. It shows the selected song's channel
// `index` (0-15) of the model's current mixer settings and writes every
// change through the model; while the mixer is ready, knob and fader drags
// also go straight to the engine so they are heard at once. Updated in place
// on the model's and the engine's signals; a drag in progress keeps the
// user's position.
class MixerChannelStrip : public QWidget {
    Q_OBJECT

public:
    MixerChannelStrip(TapegroveModel& model, int index, QWidget* parent = nullptr);

    int index() const { return m_index; }
    const ChannelStripRules::StripView& view() const { return m_view; }

    MixerMeter* meter() const { return m_meter; }
    VSHardwareControl* panKnob() const { return m_pan; }
    VTrackSelector* selector() const { return m_selector; }
    HardwareKey* muteKey() const { return m_mute; }
    HardwareKey* soloKey() const { return m_solo; }
    ConsolePlate* meterNumber() const { return m_meterNumber; }
    ConsolePlate* panBand() const { return m_panBand; }
    ConsolePlate* trackBand() const { return m_trackBand; }
    ConsolePlate* namePlate() const { return m_namePlate; }
    ConsolePlate* numberPlate() const { return m_numberPlate; }
    MixerFader* fader() const { return m_fader; }

    // Reads the model again and changes only what differs.
    void refresh();

    // The heights of the meter window and the control column; the fader
    // takes what is left.
    static constexpr int kMeterWindowHeight = static_cast<int>(MixerTabRules::kMeterWindowHeight);
    static constexpr int kControlColumnHeight = static_cast<int>(MixerTabRules::kControlColumnHeight);
    // The console shortens the meter window when it is short of room.
    void setMeterWindowHeight(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void edit(const std::function<void(MixerChannel&)>& change);
    void preview(const std::function<void(MixerChannel&)>& change);

    TapegroveModel& m_model;
    MixerEngine& m_engine;
    const int m_index;
    ChannelStripRules::StripView m_view;
    bool m_shown = false;

    QWidget* m_meterWindow;
    MixerMeter* m_meter;
    ConsolePlate* m_meterNumber;
    ConsolePlate* m_panBand;
    VSHardwareControl* m_pan;
    ConsolePlate* m_trackBand;
    VTrackSelector* m_selector;
    HardwareKey* m_mute;
    HardwareKey* m_solo;
    ConsolePlate* m_namePlate;
    ConsolePlate* m_numberPlate;
    MixerFader* m_fader;
    QWidget* m_hairline;
};

} // namespace tapegrove
