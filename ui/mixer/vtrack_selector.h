#pragma once

#include "ui/mixer/channel_strip_rules.h"

#include <QToolButton>

#include <functional>
#include <vector>

namespace tapegrove {

// A strip's V-Track menu: a flat label ("V03", "V03 ∅", "—") that opens the
// list of the channel's V-Tracks, filled when it opens from the latest items.
class VTrackSelector : public QToolButton {
    Q_OBJECT

public:
    explicit VTrackSelector(QWidget* parent = nullptr);

    // Repaints only on a change.
    void setLabel(const QString& label);
    const QString& label() const { return m_label; }
    void setItems(std::vector<ChannelStripRules::VTrackItem> items);
    // Builds the menu's entries from the items (as opening it does).
    void fillMenu();

    // Told the V-Track of the chosen entry.
    std::function<void(int)> chosen;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    std::vector<ChannelStripRules::VTrackItem> m_items;
};

} // namespace tapegrove
