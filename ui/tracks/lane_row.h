#pragma once

#include "archive/song_model.h"
#include "model/tapegrove_model.h"
#include "ui/timeline/timeline_window.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace tapegrove {

class CheckBox;
class LaneCanvas;

// What the tracks tab hands every row along with its group or V-Track.
struct LaneRowContext {
    const MusicProject* project = nullptr;
    TimelineWindow window;
    std::int64_t samplesPerBin = 1;
    double laneWidth = 100;
    // The active scene's V-Tracks; absent while no scene is active.
    std::optional<IdSet> sceneIDs;
};

// What group and V-Track rows share: a 240-point header (a 12-point leading
// slot, the export check box, a colour swatch, two lines of text, status
// icons and a play button) and the lane to its right. A click on the row
// inspects its item; a right click opens its menu. Refreshed in place.
class LaneRow : public QWidget {
    Q_OBJECT

public:
    LaneRow(TapegroveModel& model, int height, QWidget* parent);
    ~LaneRow() override;

    CheckBox& checkBox() const { return *m_check; }
    LaneCanvas& lane() const { return *m_lane; }
    QToolButton& playButton() const { return *m_play; }
    const QString& title() const { return m_title; }
    const QString& detail() const { return m_detail; }
    bool titleBold() const { return m_titleBold; }
    const QColor& color() const { return m_color; }
    double backgroundOpacity() const { return m_background; }
    // Where the name and summary lie in the row.
    QRect textArea() const;

    // Takes the model's waves of the lane's V-Tracks again, after they changed.
    void refreshWaves() { showWaves(m_waveTracks); }

    // The row's menu as a right click opens it; the caller owns it.
    virtual std::unique_ptr<QMenu> contextMenu() = 0;

protected:
    // A click anywhere on the row outside its buttons.
    virtual void inspect() = 0;

    TapegroveModel& model() const { return m_model; }
    // The 12-point slot before the check box.
    QWidget& leadingSlot() const { return *m_leading; }
    // Status icons go between the text and the play button, in the order added.
    QLabel* addIcon();
    static void showIcon(QLabel& icon, const QString& symbol, const QColor& color, const QString& help);

    void setSwatch(QSize size, double opacity);
    void setTexts(const QString& title, bool bold, const QString& detail);
    void setColor(const QColor& color, double background);
    void setLaneWidth(double width);
    // The lane shows the model's waves of `tracks`, copied only when the
    // model holds new ones for them.
    void showWaves(const std::vector<AudioTrack>& tracks);

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Swatch;
    class Title;

    TapegroveModel& m_model;
    QWidget* m_leading;
    CheckBox* m_check;
    Swatch* m_swatch;
    Title* m_text;
    QHBoxLayout* m_icons;
    QToolButton* m_play;
    LaneCanvas* m_lane;
    QString m_title;
    QString m_detail;
    bool m_titleBold = false;
    QColor m_color;
    double m_background = 0;
    std::vector<AudioTrack> m_waveTracks;
    // Where the lane's waves came from: id, first bin, the model's buffer and its length.
    std::vector<std::tuple<QString, std::int64_t, const void*, std::size_t>> m_waveSources;
};

} // namespace tapegrove
