#include "statusbar.h"

#include <QLabel>
#include <stdexcept>

namespace kit {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

QString StatusBar::panels() const {
    QStringList parts;
    for (int w : widths_)
        parts.append(QString::number(w));
    return parts.join(QLatin1Char(','));
}

void StatusBar::setPanels(const QString& widths) {
    for (QLabel* label : panels_) {
        removeWidget(label);
        delete label;
    }
    panels_.clear();
    widths_.clear();
    const QStringList parts = widths.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const int width = parts.at(i).trimmed().toInt();
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        // The text is the panel's accessible name; this says which panel it is.
        label->setAccessibleDescription(QStringLiteral("Bölme %1").arg(i + 1));
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        const bool last = i == parts.size() - 1;
        if (!last)
            label->setFixedWidth(width);
        addPermanentWidget(label, last ? 1 : 0);
        panels_.append(label);
        widths_.append(width);
    }
}

QLabel* StatusBar::panel(int index) const {
    if (index < 0 || index >= panels_.size())
        throw std::out_of_range("StatusBar: no such panel");
    return panels_.at(index);
}

QString StatusBar::panelText(int index) const {
    return panel(index)->text();
}

void StatusBar::setPanelText(int index, const QString& text) {
    panel(index)->setText(text);
}

} // namespace kit
