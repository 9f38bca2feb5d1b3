// The status bar with panels: a row of sunken text panels along the bottom
// of a window, each of a fixed width but the last, which reaches to the
// right edge. No size grip: the windows that carry one cannot be resized.
//
// Each panel is a label, so a screen reader reads its text as its name.
#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

namespace kit {

class StatusBar : public QStatusBar {
    Q_OBJECT
    // The panels' widths in pixels, separated by commas ("200,50"); the last
    // width is kept as stored, the panel takes the rest of the bar.
    Q_PROPERTY(QString Panels READ panels WRITE setPanels)

public:
    explicit StatusBar(QWidget* parent = nullptr);

    QString panels() const;
    void setPanels(const QString& widths);

    QLabel* panel(int index) const;
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);

private:
    QList<QLabel*> panels_;
    QList<int> widths_;
};

} // namespace kit
