#include "ink.h"

#include <QPalette>
#include <QWidget>
#include <cmath>

namespace kit {
namespace {

double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableInk(const QColor& ink, const QColor& face, double keep, double reach) {
    if (contrastRatio(ink, face) >= keep)
        return ink;
    int hue = 0, saturation = 0, lightness = 0, alpha = 255;
    ink.getHsl(&hue, &saturation, &lightness, &alpha);
    // Lighter on a face that white stands out from better than black does.
    const bool lighter = contrastRatio(Qt::white, face) >= contrastRatio(Qt::black, face);
    const int far = lighter ? 255 : 0;
    auto at = [&](int l) { return QColor::fromHsl(hue, saturation, l, alpha).toRgb(); };
    if (contrastRatio(at(far), face) < reach)
        return at(far);
    // Luminance grows with lightness at a fixed hue and saturation, so the
    // nearest lightness that reaches the contrast is found by halving.
    int fails = lightness, passes = far;
    while (std::abs(passes - fails) > 1) {
        const int mid = (fails + passes) / 2;
        (contrastRatio(at(mid), face) >= reach ? passes : fails) = mid;
    }
    return at(passes);
}

void applyInks(QWidget* window) {
    QList<QWidget*> inked;
    const auto controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (control->property("ink").canConvert<QColor>())
            inked << control;
    }
    if (inked.isEmpty())
        return;
    // A style sheet's first polish of a control replaces its palette.
    window->ensurePolished();
    for (QWidget* control : inked) {
        const QColor ink = control->property("ink").value<QColor>();
        const bool text = control->metaObject()->indexOfProperty("text") >= 0;
        const double reach = text ? 4.5 : 3.0;
        // The design's own colour stays while it reaches 3:1: its teal
        // heading has only 4.2:1 on a light face.
        // Only the foreground is set, so every other role still follows the
        // window's palette.
        QPalette palette;
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor face = window->palette().color(group, QPalette::Window);
            palette.setColor(group, control->foregroundRole(), readableInk(ink, face, 3.0, reach));
        }
        control->setPalette(palette);
    }
}

} // namespace kit
