#pragma once

#include <QWidget>

namespace tapegrove {

class MixerClipIndicator;
class MixerEngine;
class MixerFader;
class MixerMeter;
class TapegroveModel;

// The console's master strip: the left and right master meters, the
// recorder's name plate with the master bus's clip lamp, and the red master
// fader. The fader shows the song's master level; a drag on a ready mixer is
// heard at once and stored once at the end (the scene mark stays).
class MixerMasterStrip : public QWidget {
    Q_OBJECT

public:
    explicit MixerMasterStrip(TapegroveModel& model, QWidget* parent = nullptr);

    MixerMeter* leftMeter() const { return m_left; }
    MixerMeter* rightMeter() const { return m_right; }
    MixerClipIndicator* clipLamp() const { return m_clip; }
    MixerFader* fader() const { return m_fader; }
    // The console shortens the meter window when it is short of room.
    void setMeterWindowHeight(int height);

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TapegroveModel& m_model;
    MixerEngine& m_engine;
    QWidget* m_meterWindow;
    MixerMeter* m_left;
    MixerMeter* m_right;
    MixerClipIndicator* m_clip;
    MixerFader* m_fader;
};

} // namespace tapegrove
