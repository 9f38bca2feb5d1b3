#include "scaling.h"

#include "form.h"

#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

namespace kit {

int mulDiv(int number, int numerator, int denominator) {
    const long long product = static_cast<long long>(number) * numerator;
    const long long divisor = std::llabs(denominator);
    const long long magnitude = (std::llabs(product) + divisor / 2) / divisor;
    return static_cast<int>((product < 0) != (denominator < 0) ? -magnitude : magnitude);
}

QFont windowFont(int pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

int glyphHeight(const QFont& font) {
    QFont design(font);
    design.setPixelSize(kDesignFontPixels);
    return mulDiv(QFontMetrics(font).height(), kDesignGlyphHeight, QFontMetrics(design).height());
}

int screenPixelsPerInch(const QWidget& widget) {
    return qRound(widget.screen()->logicalDotsPerInch());
}

void scaleForm(Form& form, int pixelsPerInch, const GlyphHeight& measure) {
    const QFont font = windowFont(mulDiv(kDesignFontPixels, pixelsPerInch, kDesignPixelsPerInch));
    form.setFont(font);
    const int height = measure(font);
    if (height == kDesignGlyphHeight)
        return;

    const auto scale = [height](int v) { return mulDiv(v, height, kDesignGlyphHeight); };
    form.setClientWidth(scale(form.clientWidth()));
    form.setClientHeight(scale(form.clientHeight()));
    // Edges rather than sizes, so that neighbouring controls stay flush.
    const auto controls = form.findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (control->isWindow())
            continue;
        const QRect r = control->geometry();
        const int left = scale(r.x());
        const int top = scale(r.y());
        control->setGeometry(left, top, scale(r.x() + r.width()) - left,
                             scale(r.y() + r.height()) - top);
    }
}

} // namespace kit
