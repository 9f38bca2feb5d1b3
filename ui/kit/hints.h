// Hints of the program's controls.
//
// A hint shows 500 ms after the pointer comes to rest over a control that has
// one, just below the pointer, and stays 2500 ms at most. It is hidden when
// the pointer leaves the control (at once when it moves onto something
// without a hint, such as the background), at a click and at a key press. Moving
// straight from one control onto another while a hint shows brings the other
// one's hint at once. Hints show only while a window of the program is
// active.
#pragma once

#include <QProxyStyle>

class QApplication;

namespace kit {

constexpr int kHintPauseMs = 500;
constexpr int kHintShortPauseMs = 20;
constexpr int kHintHidePauseMs = 2500;

// Answers the hint timings; everything else is the base style's.
class HintStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Switches hints on for the whole program: the hint style, and hiding a hint
// at a key press and at a move onto a control without one.
void installHints(QApplication& app);

} // namespace kit
