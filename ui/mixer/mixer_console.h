#pragma once

#include "ui/mixer/mixer_tab_rules.h"

#include <QWidget>

#include <array>

class QScrollArea;

namespace tapegrove {

class MixerChannelStrip;
class MixerMasterStrip;
class TapegroveModel;

// The console row: sixteen channel strips sharing the width beside the
// master strip (never narrower than 49 points; below that the strips
// scroll), on the console's dark face. When the room is short the meter
// windows give up height first; below that the whole console scrolls down,
// so the faders keep a travel a hand can use.
class MixerConsole : public QWidget {
    Q_OBJECT

public:
    explicit MixerConsole(TapegroveModel& model, QWidget* parent = nullptr);

    MixerChannelStrip* strip(int index) const { return m_strips.at(static_cast<std::size_t>(index)); }
    MixerMasterStrip* master() const { return m_master; }
    QScrollArea* scroller() const { return m_scroller; }
    // Scrolls the whole console down when the room is short.
    QScrollArea* room() const { return m_room; }
    const MixerTabRules::ConsoleGeometry& geometry() const { return m_geometry; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();
    void fitRow();

    MixerTabRules::ConsoleGeometry m_geometry;
    QScrollArea* m_room;
    QWidget* m_body;
    QScrollArea* m_scroller;
    QWidget* m_row;
    std::array<MixerChannelStrip*, 16> m_strips{};
    MixerMasterStrip* m_master;
};

} // namespace tapegrove
