#pragma once

#include <QFont>
#include <QWidget>

namespace tapegrove {

// The transport's small green LCD: the clock, the tempo over the time
// signature, and the title, drawn on the recorder-style glass.
class LcdDisplay : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTitleWidth = 190;

    explicit LcdDisplay(QWidget* parent = nullptr);

    // Repaints only when something changed.
    void setContent(const QString& clock, const QString& tempo, const QString& signature, const QString& title);

    const QString& clock() const { return m_clock; }
    const QString& tempo() const { return m_tempo; }
    const QString& signature() const { return m_signature; }
    const QString& title() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int clockWidth() const;
    int smallWidth() const;

    QString m_clock;
    QString m_tempo;
    QString m_signature;
    QString m_title;
    QFont m_clockFont;
    QFont m_smallFont;
    QFont m_titleFont;
};

} // namespace tapegrove
