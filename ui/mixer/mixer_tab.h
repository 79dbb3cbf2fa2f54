#pragma once

#include "ui/mixer/mixer_tab_rules.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace tapegrove {

class MixerConsole;
class MixerTransportBar;
class PlayheadOverlay;
class RulerView;
class SceneButton;
class TapegroveModel;

// The "Mixer" tab of the selected song: the recorder's scenes, the mixer's
// transport over a time ruler, the console, and the bar that prepares or
// clears the mixer's decoded audio. While shown it hides the inspector and
// hands the transport to the mixer; leaving it brings the inspector back as
// it was. Long-lived: it follows the selected song and the mixer in place.
class MixerTab : public QWidget {
    Q_OBJECT

public:
    explicit MixerTab(TapegroveModel& model, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    double scroll() const { return m_scroll; }
    void setZoom(double zoom);
    void setScroll(double scroll);
    const TimelineWindow& window() const { return m_window; }

    const std::vector<SceneButton*>& sceneButtons() const { return m_sceneButtons; }
    QWidget* sceneBar() const { return m_sceneBar; }
    MixerTransportBar* transport() const { return m_transport; }
    RulerView* ruler() const { return m_ruler; }
    PlayheadOverlay* playhead() const { return m_playhead; }
    QSlider* scrollSlider() const { return m_scrollSlider; }
    MixerConsole* console() const { return m_console; }
    QLabel* preparationStatus() const { return m_status; }
    QPushButton* stateButton() const { return m_stateButton; }
    QPushButton* clearButton() const { return m_clearButton; }

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildSceneBar();
    QWidget* buildTimeline();
    QWidget* buildPreparationBar();
    void refreshScenes();
    void refreshTimeline();
    void refreshPreparation();

    QPointer<TapegroveModel> m_model;
    double m_zoom = 0;
    double m_scroll = 0;
    bool m_inspectorWasVisible = false;
    std::optional<QString> m_song;
    TimelineWindow m_window;
    double m_rate = 44100;
    MixerTabRules::Preparation m_preparation;

    QWidget* m_sceneBar = nullptr;
    QHBoxLayout* m_sceneRow = nullptr;
    std::vector<SceneButton*> m_sceneButtons;
    MixerTransportBar* m_transport = nullptr;
    QWidget* m_rulerArea = nullptr;
    RulerView* m_ruler = nullptr;
    PlayheadOverlay* m_playhead = nullptr;
    QSlider* m_scrollSlider = nullptr;
    MixerConsole* m_console = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_stateButton = nullptr;
    QPushButton* m_clearButton = nullptr;
};

} // namespace tapegrove
