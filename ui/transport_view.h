#pragma once

#include "ui/shell_features.h"

#include <QWidget>

class QToolButton;

namespace tapegrove {

class LcdDisplay;
class TapegroveModel;

// The toolbar's transport: play or pause, stop, and the LCD. It follows the
// model, its preview player and its mixer, and drives whichever of the two
// players holds the transport.
class TransportView : public QWidget {
    Q_OBJECT

public:
    TransportView(TapegroveModel& model, const ShellFeatures& features, QWidget* parent = nullptr);

    QToolButton* playButton() const { return m_play; }
    QToolButton* stopButton() const { return m_stop; }
    LcdDisplay* lcd() const { return m_lcd; }

    void refresh();

private:
    TapegroveModel& m_model;
    ShellFeatures m_features;
    QToolButton* m_play;
    QToolButton* m_stop;
    LcdDisplay* m_lcd;
    bool m_showsPause = false;
};

} // namespace tapegrove
