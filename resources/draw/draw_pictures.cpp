// Draws every picture of the main and about windows and the program icon.
//
//   sarvelik-draw-pictures <outdir>
//
// Random textures use fixed seeds, so on one system a redraw rewrites only the
// pictures whose drawing changed.
//
// Each picture is drawn once more for each of the denser screens in kScales,
// as name@<scale>x.jpg: the same picture, at the same size in
// the window's pixels, with that many device pixels to each of them, so that
// an image control can show it sharp on a scaled desktop. Everything is drawn
// in the window's pixels on an image whose device pixel ratio is the scale.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Credits. Change these to the team's real names and addresses, and the
// about window's description of its picture with them.
const QString kContentHeading = QStringLiteral("İçerik");
const QString kContentName = QStringLiteral("Sarvelik Sözlük Ekibi");
const QString kContentWeb = QStringLiteral("sozluk.sarvelik.example");
const QString kProgramHeading = QStringLiteral("Programlama");
const QString kProgramName = QStringLiteral("Sarvelik Yazılım Ekibi");
const QString kProgramWeb = QStringLiteral("yazilim.sarvelik.example");
const QString kUpdateNote1 = QStringLiteral("Güncel kelime veritabanını şu adresten");
const QString kUpdateNote2 = QStringLiteral("edinebilirsiniz: www.sarvelik.example");
const QString kMainCredit = QStringLiteral("www.sarvelik.example");

const QString kTitleSmall = QStringLiteral("Ansiklopedik");
const QString kTitleLarge = QStringLiteral("Sarvelik");

// The product's colours: teal panels, maroon title, navy small print.
const QColor kTealLight(0x8c, 0xcf, 0xc8);
const QColor kTealMid(0x3a, 0x9a, 0x95);
const QColor kTealDeep(0x17, 0x6b, 0x69);
const QColor kTealShadow(0x0b, 0x3f, 0x3e);
const QColor kTealHighlight(0xd8, 0xf6, 0xf1);
const QColor kMaroon(0x86, 0x0c, 0x12);
const QColor kNavy(0x0c, 0x1c, 0x74);
const QColor kBlue(0x12, 0x3c, 0xb4);

// The device pixel ratios the pictures are drawn for: 1, the usual desktop
// scales, and 3 for the densest screens. An image control shows the nearest
// one at or above its screen's ratio.
constexpr double kScales[] = {1, 1.25, 1.5, 2, 3};

const QString kSans = QStringLiteral("DejaVu Sans");
const QString kSerif = QStringLiteral("DejaVu Serif");

QFont font(const QString& family, int pixelSize, bool bold = false, bool italic = false) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

// A substituted font would lose the Turkish letters or the look; say so loudly.
bool fontsAvailable() {
    bool ok = true;
    for (const QString& family : {kSans, kSerif}) {
        const QFontInfo info(font(family, 12));
        if (info.family() != family) {
            std::fprintf(stderr, "font \"%s\" is not installed (got \"%s\")\n", qPrintable(family),
                         qPrintable(info.family()));
            ok = false;
        }
    }
    return ok;
}

// Device pixels for a length in the window's pixels: never fewer, so the
// picture covers at least its size where the scale gives a fraction.
int devicePixels(double length, double scale) {
    return static_cast<int>(std::ceil(length * scale - 1e-9));
}

// A picture of w x h of the window's pixels at a device pixel ratio.
QImage blank(int w, int h, double scale, const QColor& fill = Qt::black) {
    QImage img(devicePixels(w, scale), devicePixels(h, scale), QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(fill);
    return img;
}

// The part of a picture under a control at x, y (the window's pixels), in
// device pixels and at the same ratio.
QImage crop(const QImage& from, int x, int y, int w, int h) {
    const double scale = from.devicePixelRatio();
    QImage part = from.copy(static_cast<int>(std::lround(x * scale)),
                            static_cast<int>(std::lround(y * scale)), devicePixels(w, scale),
                            devicePixels(h, scale));
    part.setDevicePixelRatio(scale);
    return part;
}

// Multiplies every pixel by a smooth blotchy field and a fine grain, which
// gives the panels a paper-like surface without disturbing the lettering.
// The blotches and fibres are laid out in the window's pixels, so a denser
// picture shows the same surface; the grain is per device pixel.
void addTexture(QImage& img, unsigned seed, double blotch, double grain) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    const double scale = img.devicePixelRatio();
    const QSize logical = (QSizeF(img.size()) / scale).toSize();
    QImage field(logical.width() / 14 + 2, logical.height() / 14 + 2, QImage::Format_Grayscale8);
    for (int y = 0; y < field.height(); ++y) {
        uchar* line = field.scanLine(y);
        for (int x = 0; x < field.width(); ++x)
            line[x] = static_cast<uchar>(128 + 120 * uni(rng));
    }
    field = field.scaled(img.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const uchar* f = field.constScanLine(y);
        const double ly = y / scale;
        for (int x = 0; x < img.width(); ++x) {
            // Fine diagonal fibres, barely there, break up the flat gradient.
            const double lx = x / scale;
            const double fibre = std::sin((lx + 2.0 * ly) * 0.9 + 3.0 * std::sin(ly * 0.07)) * 0.35;
            const double k = 1.0 + blotch * (f[x] - 128) / 128.0 + grain * (uni(rng) + fibre) * 0.5;
            auto ch = [k](int c) {
                return std::clamp(static_cast<int>(std::lround(c * k)), 0, 255);
            };
            const QRgb p = line[x];
            line[x] = qRgb(ch(qRed(p)), ch(qGreen(p)), ch(qBlue(p)));
        }
    }
}

// The teal panel behind both windows: light where the title sits, deepening
// towards the lower right of the visible part.
QImage tealPanel(int w, int h, QPointF lightAt, double reach, unsigned seed, double scale) {
    QImage img = blank(w, h, scale);
    QPainter p(&img);
    QRadialGradient g(lightAt, reach, lightAt);
    g.setColorAt(0.0, kTealLight);
    g.setColorAt(0.55, kTealMid);
    g.setColorAt(1.0, kTealDeep);
    p.fillRect(QRectF(QPointF(), img.deviceIndependentSize()), g);
    p.end();
    addTexture(img, seed, 0.035, 0.025);
    return img;
}

// Set when some text falls outside the part of its picture that shows, so a
// longer name in the credits cannot slip under a button unnoticed.
bool layoutFits = true;

void checkFits(const QString& text, const QRectF& inked, const QRectF& allowed,
               const QRectF& forbidden = {}) {
    if (allowed.contains(inked) && !forbidden.intersects(inked))
        return;
    std::fprintf(stderr, "\"%s\" does not fit: it covers %g,%g %gx%g\n", qPrintable(text),
                 inked.x(), inked.y(), inked.width(), inked.height());
    layoutFits = false;
}

// Text with a one-pixel drop shadow, checked against the area it may use.
void drawText(QPainter& p, QPointF baseline, const QString& text, const QFont& f,
              const QColor& colour, const QColor& shadow, const QRectF& allowed = {},
              const QRectF& forbidden = {}, QPointF shadowOffset = {1, 1}) {
    if (!allowed.isNull()) {
        const QRectF inked = QFontMetricsF(f).tightBoundingRect(text).translated(baseline);
        checkFits(text, p.transform().mapRect(inked), allowed, forbidden);
    }
    p.setFont(f);
    if (shadow.isValid()) {
        p.setPen(shadow);
        p.drawText(baseline + shadowOffset, text);
    }
    p.setPen(colour);
    p.drawText(baseline, text);
}

// A soft outline behind dark letters, lifting them off the darker teal.
void drawHalo(QPainter& p, QPointF baseline, const QString& text, const QFont& f,
              const QColor& colour, double radius) {
    QPainterPath path;
    path.addText(baseline, f, text);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, radius * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

// A bevelled plate filling `r`. Raised: light upper-left edge, shadow lower
// right. Pressed: the same with light and shadow swapped and a darker face.
void drawPlate(QPainter& p, const QRect& r, bool pressed) {
    const QColor top = pressed ? QColor(0x1b, 0x7d, 0x79) : QColor(0x33, 0xa5, 0x9f);
    const QColor bottom = pressed ? QColor(0x17, 0x6e, 0x6b) : QColor(0x1b, 0x80, 0x7c);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    face.setColorAt(0, top);
    face.setColorAt(1, bottom);
    p.fillRect(r, face);

    const QColor light = kTealHighlight;
    const QColor lightInner(0x8f, 0xd6, 0xcf);
    const QColor dark = kTealShadow;
    const QColor darkInner(0x12, 0x5a, 0x58);
    const QColor& outerTL = pressed ? dark : light;
    const QColor& innerTL = pressed ? darkInner : lightInner;
    const QColor& outerBR = pressed ? light : dark;
    const QColor& innerBR = pressed ? lightInner : darkInner;

    // Each edge a one-pixel rectangle rather than a line, so that it stays
    // one pixel of the window wide at every scale.
    auto edge = [&](int inset, const QColor& tl, const QColor& br) {
        const QRect e = r.adjusted(inset, inset, -inset, -inset);
        p.fillRect(QRect(e.left(), e.top(), e.width() - 1, 1), tl);
        p.fillRect(QRect(e.left(), e.top(), 1, e.height() - 1), tl);
        p.fillRect(QRect(e.left(), e.bottom(), e.width(), 1), br);
        p.fillRect(QRect(e.right(), e.top(), 1, e.height()), br);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    edge(0, outerTL, outerBR);
    edge(1, innerTL, innerBR);
    p.restore();
}

// Word-to-meaning and meaning-to-word plates. Only 89 of the 92 columns show
// in the button, so the plate ends there and the rest continues the panel.
QImage drawWordPlate(const QImage& under, const QString& upper, const QString& lower,
                     bool pressed) {
    QImage img = under.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect plate(0, 0, 89, 46);
    drawPlate(p, plate, pressed);

    const int shift = pressed ? 1 : 0;
    p.translate(shift, shift);
    const QFont f = font(kSans, 14, true);
    const QColor shadow(0x0b, 0x4a, 0x48, 190);
    const int textX = 12;
    const QRectF room(4, 3, 62, 40);
    drawText(p, QPointF(textX, 19), upper, f, Qt::white, shadow, room);
    drawText(p, QPointF(textX, 37), lower, f, Qt::white, shadow, room);

    // A small arrow from the upper word down to the lower one says which way
    // the search goes.
    const double ax = 73.5;
    QPainterPath arrow;
    arrow.moveTo(ax - 1.6, 10);
    arrow.lineTo(ax + 1.6, 10);
    arrow.lineTo(ax + 1.6, 25);
    arrow.lineTo(ax + 6, 25);
    arrow.lineTo(ax, 34);
    arrow.lineTo(ax - 6, 25);
    arrow.lineTo(ax - 1.6, 25);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawPath(arrow.translated(1, 1));
    p.setBrush(QColor(0xff, 0xe6, 0x8a));
    p.drawPath(arrow);
    return img;
}

// The speech-bubble outline shared by the help button and the emblems: a
// rounded balloon with its tail at the lower left.
QPainterPath bubblePath(const QRectF& body, double tailDrop) {
    QPainterPath balloon;
    balloon.addRoundedRect(body, body.height() * 0.42, body.height() * 0.42);
    QPainterPath tail;
    const double x0 = body.left() + body.width() * 0.22;
    tail.moveTo(x0, body.bottom() - 3);
    tail.lineTo(x0 + body.width() * 0.22, body.bottom() - 3);
    tail.lineTo(body.left() + body.width() * 0.08, body.bottom() + tailDrop);
    tail.closeSubpath();
    return balloon.united(tail).simplified();
}

// The help button: only its top-left 41 x 33 pixels show, so the plate and
// the bubble live there and the rest continues the panel.
QImage drawBubbleButton(const QImage& under, bool pressed) {
    QImage img = under.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawPlate(p, QRect(0, 0, 41, 33), pressed);

    const int shift = pressed ? 1 : 0;
    p.translate(shift, shift);
    const QPainterPath bubble = bubblePath(QRectF(6.5, 4.5, 28, 19), 5.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0b, 0x4a, 0x48, 150));
    p.drawPath(bubble.translated(1.2, 1.2));
    QLinearGradient fill(0, 4, 0, 24);
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, QColor(0xdc, 0xef, 0xf2));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x0e, 0x4f, 0x5c), 1.0));
    p.drawPath(bubble);

    const QFont f = font(kSerif, 17, true);
    p.setFont(f);
    p.setPen(kBlue);
    p.drawText(QRectF(6.5, 3.5, 28, 20), Qt::AlignCenter, QStringLiteral("?"));
    return img;
}

// An open door with a red arrow going in: the exit picture of both windows.
void drawDoorSymbol(QPainter& p, const QRectF& box) {
    // Doorway: a dark opening with a warm light beyond it.
    const double s = box.height() / 40.0;
    const QRectF frame(box.left() + box.width() * 0.44, box.top() + 3 * s, box.width() * 0.38,
                       box.height() - 6 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0b, 0x3a, 0x3a));
    p.drawRect(frame.adjusted(-1.5, -1.5, 1.5, 0));
    QLinearGradient light(frame.topLeft(), frame.bottomLeft());
    light.setColorAt(0, QColor(0xff, 0xf3, 0xc4));
    light.setColorAt(1, QColor(0xf2, 0xc4, 0x62));
    p.setBrush(light);
    p.drawRect(frame);

    // The door leaf, swung open towards the viewer on its right-hand hinge.
    const double hinge = frame.right();
    const double leafW = box.width() * 0.16;
    QPolygonF leaf;
    leaf << QPointF(hinge, frame.top()) << QPointF(hinge + leafW, frame.top() - 2.5 * s)
         << QPointF(hinge + leafW, frame.bottom() + 2.5 * s) << QPointF(hinge, frame.bottom());
    QLinearGradient leafFill(hinge, 0, hinge + leafW, 0);
    leafFill.setColorAt(0, QColor(0x1f, 0x8c, 0x88));
    leafFill.setColorAt(1, QColor(0x5c, 0xc0, 0xb8));
    p.setBrush(leafFill);
    p.setPen(QPen(QColor(0x0b, 0x3a, 0x3a), 1.0));
    p.drawPolygon(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xe0, 0x70));
    p.drawEllipse(QPointF(hinge + leafW * 0.72, frame.center().y() + 1.5 * s), 1.2 * s, 1.2 * s);

    // The arrow runs from the left into the light.
    const double y = frame.center().y() + 1.5 * s;
    const double tipX = frame.left() + frame.width() * 0.62;
    const double tailX = box.left() + 3 * s;
    const double half = 2.6 * s;
    const double headHalf = 6.5 * s;
    const double headLen = 8.5 * s;
    QPolygonF arrow;
    arrow << QPointF(tailX, y - half) << QPointF(tipX - headLen, y - half)
          << QPointF(tipX - headLen, y - headHalf) << QPointF(tipX, y)
          << QPointF(tipX - headLen, y + headHalf) << QPointF(tipX - headLen, y + half)
          << QPointF(tailX, y + half);
    p.setBrush(QColor(0x0b, 0x3a, 0x3a, 150));
    p.drawPolygon(arrow.translated(1, 1));
    QLinearGradient red(0, y - headHalf, 0, y + headHalf);
    red.setColorAt(0, QColor(0xf0, 0x4a, 0x3a));
    red.setColorAt(1, QColor(0xa8, 0x0c, 0x0c));
    p.setBrush(red);
    p.setPen(QPen(QColor(0x6a, 0x05, 0x05), 0.8));
    p.drawPolygon(arrow);
}

QImage drawDoorButton(const QImage& under, const QRect& plate, bool pressed) {
    QImage img = under.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawPlate(p, plate, pressed);
    const int shift = pressed ? 1 : 0;
    p.translate(shift, shift);
    drawDoorSymbol(p, QRectF(plate.adjusted(3, 3, -3, -3)));
    return img;
}

// The title artwork: the first word small and white, the name large and maroon.
void drawTitle(QPainter& p, QPointF at, int largeSize, const QRectF& allowed) {
    const QFont small = font(kSans, std::max(11, largeSize * 13 / 34), true);
    const QFont large = font(kSerif, largeSize, true, true);
    const QFontMetrics fmSmall(small);
    const QColor shadow(0x0b, 0x4a, 0x48, 200);
    const QPointF smallBase = at + QPointF(3, fmSmall.ascent());
    drawText(p, smallBase, kTitleSmall, small, Qt::white, shadow, allowed);
    // The name's tallest letter starts a few pixels under the small word.
    const double gap = largeSize / 9.0;
    const double nameTop = -QFontMetricsF(large).tightBoundingRect(kTitleLarge).top();
    const QPointF largeBase = smallBase + QPointF(-3, gap + nameTop);
    drawHalo(p, largeBase, kTitleLarge, large, QColor(255, 255, 255, 70), 1.5);
    drawText(p, largeBase, kTitleLarge, large, kMaroon, QColor(0x0b, 0x4a, 0x48, 110), allowed, {},
             {2, 2});
}

QImage drawMainBackground(double scale) {
    QImage img = tealPanel(413, 312, QPointF(30, 20), 300, 1, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Only the top-left 203 x 203 shows, less whatever the scroll bars take;
    // the title keeps above the buttons, the credits line below them.
    drawTitle(p, QPointF(8, 6), 34, QRectF(4, 2, 184, 64));

    const QFont f = font(kSans, 10, true);
    const QPointF base(9, 187);
    drawHalo(p, base, kMainCredit, f, QColor(255, 255, 255, 60), 1.0);
    drawText(p, base, kMainCredit, f, kNavy, QColor(), QRectF(4, 172, 184, 22));
    return img;
}

// The emblem of the about window and the program icon: a teal speech bubble
// with a maroon question mark on a white ground.
void drawEmblem(QPainter& p, const QRectF& box) {
    const double u = box.width() / 32.0;
    const QRectF body(box.left() + 1 * u, box.top() + 1 * u, 30 * u, 23 * u);
    const QPainterPath bubble = bubblePath(body, 6.5 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0b, 0x3f, 0x3e, 120));
    p.drawPath(bubble.translated(0.8 * u, 0.8 * u));
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, QColor(0x2f, 0xa8, 0xa2));
    fill.setColorAt(1, QColor(0x00, 0x72, 0x70));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x00, 0x40, 0x40), 1.2 * u));
    p.drawPath(bubble);
    const QRectF inner = body.adjusted(3.5 * u, 2.5 * u, -3.5 * u, -2.5 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(inner, inner.height() * 0.35, inner.height() * 0.35);
    const QFont f = font(kSans, std::max(1, static_cast<int>(std::lround(17 * u))), true);
    p.setFont(f);
    p.setPen(kMaroon);
    p.drawText(inner.translated(0, 0.3 * u), Qt::AlignCenter, QStringLiteral("?"));
}

// An engraved line: dark with a light line under it.
// The line from a to b, horizontal or vertical, is one pixel of the window
// wide at every scale, on the pixels a line drawn at scale 1 would take (a
// half pixel goes to the lower one).
void drawGroove(QPainter& p, QPointF a, QPointF b) {
    const QRectF line(std::ceil(a.x() - 0.5), std::ceil(a.y() - 0.5), b.x() - a.x() + 1,
                      b.y() - a.y() + 1);
    const QPointF off = b.x() != a.x() ? QPointF(0, 1) : QPointF(1, 0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(line, QColor(0x0b, 0x4a, 0x48, 120));
    p.fillRect(line.translated(off), QColor(255, 255, 255, 90));
    p.restore();
}

QImage drawAboutBackground(double scale) {
    QImage img = tealPanel(413, 312, QPointF(40, 20), 420, 2, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Only the top-left 333 x 174 shows, and the close button sits at its
    // lower right: everything stays inside the one and clear of the other.
    const QRectF shown(4, 4, 325, 166);
    const QRectF closeButton(264, 122, 69, 52);
    const double middle = 333 / 2.0;

    drawTitle(p, QPointF(12, 8), 27, QRectF(4, 4, middle - 30, 52));
    drawEmblem(p, QRectF(middle - 23, 7, 46, 46));
    drawGroove(p, QPointF(12, 60), QPointF(320, 60));

    const QFont heading = font(kSans, 12, true);
    const QFont name = font(kSans, 11, true);
    const QFont web = font(kSans, 11);
    const QColor headingShadow(0x0b, 0x4a, 0x48, 200);
    struct Column {
        double x;
        const QString& heading;
        const QString& name;
        const QString& web;
    };
    for (const Column& c : {Column{16, kContentHeading, kContentName, kContentWeb},
                            Column{middle + 12, kProgramHeading, kProgramName, kProgramWeb}}) {
        const QRectF column(c.x - 4, 62, middle - 14, 56);
        drawText(p, QPointF(c.x, 79), c.heading, heading, Qt::white, headingShadow, column);
        drawText(p, QPointF(c.x, 96), c.name, name, kNavy, QColor(), column);
        drawText(p, QPointF(c.x, 111), c.web, web, kMaroon, QColor(), column);
    }
    drawGroove(p, QPointF(middle, 68), QPointF(middle, 112));
    drawGroove(p, QPointF(12, 121), QPointF(320, 121));

    const QFont note = font(kSans, 11, false, true);
    drawText(p, QPointF(16, 139), kUpdateNote1, note, kNavy, QColor(), shown, closeButton);
    drawText(p, QPointF(16, 154), kUpdateNote2, note, kNavy, QColor(), shown, closeButton);
    return img;
}

bool saveJpeg(const QImage& img, const QString& path) {
    QImageWriter w(path, "jpeg");
    w.setQuality(92);
    w.setProgressiveScanWrite(false);
    if (!w.write(img.convertToFormat(QImage::Format_RGB32))) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

// The icon's sixteen colours; index 0 is the transparent one.
QList<QRgb> iconPalette() {
    return {qRgba(0, 0, 0, 0),      qRgb(0xff, 0xff, 0xff), qRgb(0xc8, 0xe8, 0xe6),
            qRgb(0x7f, 0xcc, 0xc6), qRgb(0x2f, 0xa8, 0xa2), qRgb(0x00, 0x80, 0x80),
            qRgb(0x00, 0x5e, 0x5e), qRgb(0x00, 0x40, 0x40), qRgb(0x06, 0x24, 0x24),
            qRgb(0x80, 0x00, 0x00), qRgb(0xb0, 0x30, 0x30), qRgb(0xd8, 0x98, 0x98),
            qRgb(0x00, 0x00, 0x80), qRgb(0x60, 0x90, 0xa0), qRgb(0x9a, 0xb8, 0xb8),
            qRgb(0x40, 0x40, 0x40)};
}

// Drawn large and reduced, then mapped to the palette without dithering:
// at 32 pixels dithering only adds noise.
QImage drawIcon(int size) {
    const int big = 256;
    QImage hi(big, big, QImage::Format_ARGB32_Premultiplied);
    hi.fill(Qt::transparent);
    {
        QPainter p(&hi);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawEmblem(p, QRectF(0, 0, big, big));
    }
    const QImage small = hi.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    const QList<QRgb> palette = iconPalette();
    QImage icon(size, size, QImage::Format_Indexed8);
    icon.setColorTable(palette);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = small.pixel(x, y);
            int best = 0;
            if (qAlpha(c) >= 128) {
                // Edge pixels are seen against a light desktop as often as a
                // dark one; judge them as if over mid grey.
                const double a = qAlpha(c) / 255.0;
                const double r = qRed(c) * a + 128 * (1 - a);
                const double g = qGreen(c) * a + 128 * (1 - a);
                const double b = qBlue(c) * a + 128 * (1 - a);
                double bestDist = 1e18;
                for (int i = 1; i < palette.size(); ++i) {
                    const double dr = r - qRed(palette[i]);
                    const double dg = g - qGreen(palette[i]);
                    const double db = b - qBlue(palette[i]);
                    const double d = 0.3 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
                    if (d < bestDist) {
                        bestDist = d;
                        best = i;
                    }
                }
            }
            icon.setPixel(x, y, best);
        }
    }
    return icon;
}

// Qt's icon writer always stores 32 bits a pixel; the program icon is a
// 16-colour one, so the file is written here: one 4-bit image with its mask.
bool saveIco16(const QImage& icon, const QString& path) {
    const int w = icon.width();
    const int h = icon.height();
    const QList<QRgb> palette = icon.colorTable();
    const int xorStride = ((w * 4 + 31) / 32) * 4;
    const int andStride = ((w + 31) / 32) * 4;
    const quint32 imageBytes = 40 + 16 * 4 + (xorStride + andStride) * h;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1);                         // icon directory
    out << quint8(w) << quint8(h) << quint8(16) << quint8(0) << quint16(1) // entry
        << quint16(4) << imageBytes << quint32(6 + 16);
    out << quint32(40) << qint32(w) << qint32(h * 2) << quint16(1) << quint16(4) // header
        << quint32(0) << quint32((xorStride + andStride) * h) << qint32(0) << qint32(0)
        << quint32(16) << quint32(0);
    for (int i = 0; i < 16; ++i) {
        // The transparent entry is black: under its mask bit it leaves the screen as it is.
        const QRgb c = i < palette.size() && qAlpha(palette[i]) != 0 ? palette[i] : 0;
        out << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(xorStride, '\0');
        for (int x = 0; x < w; ++x)
            row[x / 2] =
                static_cast<char>(row[x / 2] | (icon.pixelIndex(x, y) & 0x0f) << (x % 2 ? 0 : 4));
        out.writeRawData(row.constData(), row.size());
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(andStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(palette[icon.pixelIndex(x, y)]) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
        out.writeRawData(row.constData(), row.size());
    }
    if (out.status() != QDataStream::Ok || !file.flush()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// The icon at a desktop size, in full colour: the same emblem drawn large
// and reduced.
QImage drawDesktopIcon(int size) {
    const int big = std::max(256, size * 4);
    QImage hi(big, big, QImage::Format_ARGB32_Premultiplied);
    hi.fill(Qt::transparent);
    {
        QPainter p(&hi);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawEmblem(p, QRectF(0, 0, big, big));
    }
    return hi.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// The desktop icons in a hicolor theme tree: <dir>/<N>x<N>/apps/<id>.png.
bool saveDesktopIcons(const QDir& dir, const QString& id) {
    bool ok = true;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString sub = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = dir.filePath(sub + QLatin1Char('/') + id + QStringLiteral(".png"));
        QImageWriter png(path, "png");
        if (!dir.mkpath(sub) || !png.write(drawDesktopIcon(size))) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(png.errorString()));
            ok = false;
        }
    }
    return ok;
}

// name@<scale>x.ext, or name.ext at scale 1.
QString atScale(const QString& file, double scale) {
    if (scale == 1)
        return file;
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return file.left(dot) + QStringLiteral("@%1x").arg(scale) + file.mid(dot);
}

// The window pictures at one device pixel ratio.
bool drawPictures(const QDir& dir, double scale) {
    bool ok = true;
    auto jpeg = [&](const QImage& img, const char* name) {
        ok = saveJpeg(img, dir.filePath(atScale(QString::fromLatin1(name), scale))) && ok;
    };

    // Button pictures are drawn over the part of the background they cover,
    // so the strips the buttons leave uncovered meet the panel seamlessly.
    const QImage main = drawMainBackground(scale);
    jpeg(main, "arkaplan.jpg");
    const QString kelime = QStringLiteral("kelime");
    const QString anlam = QStringLiteral("anlam");
    jpeg(drawWordPlate(crop(main, 8, 72, 92, 46), kelime, anlam, false), "ka1.jpg");
    jpeg(drawWordPlate(crop(main, 8, 72, 92, 46), kelime, anlam, true), "ka2.jpg");
    jpeg(drawWordPlate(crop(main, 8, 120, 92, 46), anlam, kelime, false), "ak1.jpg");
    jpeg(drawWordPlate(crop(main, 8, 120, 92, 46), anlam, kelime, true), "ak2.jpg");
    jpeg(drawBubbleButton(crop(main, 120, 80, 47, 43), false), "yardim1.jpg");
    jpeg(drawBubbleButton(crop(main, 120, 80, 47, 43), true), "yardim2.jpg");
    jpeg(drawDoorButton(crop(main, 128, 120, 57, 48), QRect(0, 0, 57, 48), false), "cikis1.jpg");
    jpeg(drawDoorButton(crop(main, 128, 120, 57, 48), QRect(0, 0, 57, 48), true), "cikis2.jpg");

    const QImage about = drawAboutBackground(scale);
    jpeg(about, "hakkinda.jpg");
    jpeg(drawDoorButton(crop(about, 272, 128, 49, 45), QRect(0, 0, 49, 45), false), "cik1.jpg");
    jpeg(drawDoorButton(crop(about, 272, 128, 49, 45), QRect(0, 0, 49, 45), true), "cik2.jpg");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs no screen; without this a machine with no display aborts.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 4) {
        std::fprintf(stderr, "usage: %s <outdir> [<hicolor dir> <icon name>]\n",
                     qPrintable(QFileInfo(args[0]).fileName()));
        return 2;
    }
    const QDir dir(args[1]);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "%s: cannot create the directory\n", qPrintable(args[1]));
        return 1;
    }
    if (!fontsAvailable())
        return 1;

    bool ok = true;
    for (const double scale : kScales) {
        ok = drawPictures(dir, scale) && ok;
        // The program icon in its sixteen colours, with the denser ones a
        // window icon picks up on a scaled desktop (name@<n>x, whole n only).
        if (scale != std::floor(scale))
            continue;
        const QImage icon = drawIcon(static_cast<int>(32 * scale));
        if (scale == 1)
            ok = saveIco16(icon, dir.filePath(QStringLiteral("sarvelik.ico"))) && ok;
        const QString name = atScale(QStringLiteral("sarvelik.png"), scale);
        QImageWriter png(dir.filePath(name), "png");
        if (!png.write(icon)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(png.errorString()));
            ok = false;
        }
    }
    if (!layoutFits)
        ok = false;
    if (args.size() == 4)
        ok = saveDesktopIcons(QDir(args[2]), args[3]) && ok;
    return ok ? 0 : 1;
}
