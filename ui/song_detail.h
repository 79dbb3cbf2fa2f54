#pragma once

#include "model/tapegrove_model.h"

#include <QWidget>

#include <array>

class QStackedWidget;

namespace tapegrove {

class SongHeader;

// The detail column of the current song: the header, a divider and the page
// of the chosen tab. A tab without its own view yet shows an empty page.
class SongDetail : public QWidget {
    Q_OBJECT

public:
    explicit SongDetail(TapegroveModel& model, QWidget* parent = nullptr);

    SongHeader& header() const { return *m_header; }
    QStackedWidget* pages() const { return m_pages; }
    QWidget* page(TapegroveModel::MainTab tab) const { return m_tabPages[static_cast<std::size_t>(tab)]; }
    // Puts a tab's view in place of its empty page; the detail owns it.
    void setTabPage(TapegroveModel::MainTab tab, QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTab();

    TapegroveModel& m_model;
    SongHeader* m_header;
    QStackedWidget* m_pages;
    std::array<QWidget*, 4> m_tabPages{};
};

} // namespace tapegrove
