#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

namespace tapegrove {

// A printed legend of the console: one line of text centred on an optional
// background, with an optional coloured bar along its bottom edge. Setters
// repaint only on a real change.
class ConsolePlate : public QWidget {
    Q_OBJECT

public:
    // `height` 0 leaves the height to the font.
    ConsolePlate(const QFont& font, const QColor& ink, int height, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setInk(const QColor& ink);
    void setBackground(std::optional<QColor> background);
    // A bar `thickness` points high across the bottom edge; absent: none.
    void setBar(std::optional<QColor> colour, int thickness = 3);
    const std::optional<QColor>& bar() const { return m_bar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_ink;
    std::optional<QColor> m_background;
    std::optional<QColor> m_bar;
    int m_barThickness = 3;
};

// The console's system font at a pixel size: `mono` picks the monospaced design.
QFont consoleFont(int pixels, QFont::Weight weight, bool mono);

} // namespace tapegrove
