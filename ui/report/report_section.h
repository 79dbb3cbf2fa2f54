#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tapegrove {

// A titled box of the report: the title over the section's own items, on a
// faint rounded panel as wide as the page.
class ReportSection : public QWidget {
    Q_OBJECT

public:
    explicit ReportSection(const QString& title, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    // The section's items go here, one under the other.
    QVBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QVBoxLayout* m_content;
};

} // namespace tapegrove
