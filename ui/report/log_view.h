#pragma once

#include <QPlainTextEdit>

namespace tapegrove {

class TapegroveModel;

// The running log in a plain, selectable box that keeps its latest lines in
// sight. It follows the model's log only while it is shown, catching up when
// it comes into view, and then takes only what was appended since it last
// looked: a new line costs the window that line, whatever the log's size.
class LogView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit LogView(TapegroveModel& model, QWidget* parent = nullptr);

    // With a count above 0, the box is as tall as its lines up to that many,
    // and scrolls beyond; else its height is left to its owner.
    void setMaximumLines(int lines);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void catchUp();
    void fitHeight();

    TapegroveModel& m_model;
    // The state of the log the box holds: the model's count of emptyings and
    // how many of its characters; nothing until it is first shown.
    bool m_held = false;
    quint64 m_resets = 0;
    qsizetype m_size = 0;
    int m_maximumLines = 0;
};

} // namespace tapegrove
