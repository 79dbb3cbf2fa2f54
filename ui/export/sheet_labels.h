#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tapegrove::SheetLabels {

// Relative sizes of the sheet's text styles against the body font.
inline constexpr double kTitle2 = 1.4;
inline constexpr double kCallout = 0.95;
inline constexpr double kCaption = 0.85;
inline constexpr double kCaption2 = 0.78;

// The widget's font at `scale` of its size, optionally bold or semibold.
void scaleFont(QWidget& widget, double scale, int weight = -1);
// Gives a label the secondary colour and `scale` of its font.
void makeSecondary(QLabel& label, double scale);
// A label in the secondary colour at `scale`, wrapping when asked.
QLabel* secondary(const QString& text, double scale, bool wrap, QWidget* parent = nullptr);

} // namespace tapegrove::SheetLabels
