#include "indicatorheader.h"

#include "datasource.h"
#include "dbgrid.h"

#include <QPainter>

namespace kit {

namespace {
// The indicator column's width, as the toolkit drew it.
constexpr int kIndicatorWidth = 11;

void drawMark(QPainter* p, const QRect& rect, DBGrid::Mark mark, const QColor& ink) {
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(ink);
    const int x = rect.left() + rect.width() / 2;
    const int y = rect.top() + rect.height() / 2;
    switch (mark) {
    case DBGrid::Mark::Browse: {
        // A solid triangle pointing right.
        for (int i = 0; i <= 4; ++i)
            p->drawLine(x - 2 + i, y - 4 + i, x - 2 + i, y + 4 - i);
        break;
    }
    case DBGrid::Mark::Edit:
        // An I-beam.
        p->drawLine(x, y - 4, x, y + 4);
        p->drawLine(x - 2, y - 5, x - 1, y - 5);
        p->drawLine(x + 1, y - 5, x + 2, y - 5);
        p->drawLine(x - 2, y + 5, x - 1, y + 5);
        p->drawLine(x + 1, y + 5, x + 2, y + 5);
        break;
    case DBGrid::Mark::Insert:
        // An asterisk.
        p->drawLine(x, y - 3, x, y + 3);
        p->drawLine(x - 3, y - 2, x + 3, y + 2);
        p->drawLine(x - 3, y + 2, x + 3, y - 2);
        break;
    case DBGrid::Mark::None:
        break;
    }
}
} // namespace

IndicatorHeader::IndicatorHeader(DBGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(1);
    setHighlightSections(false);
    setSectionsClickable(true);
    setFixedWidth(kIndicatorWidth);
}

QSize IndicatorHeader::sizeHint() const {
    return {kIndicatorWidth, defaultSectionSize()};
}

void IndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().color(QPalette::Light));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(palette().color(QPalette::Dark));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    if (logicalIndex == grid_->currentIndex().row())
        drawMark(painter, rect, grid_->indicatorMark(), palette().color(QPalette::ButtonText));
    painter->restore();
}

} // namespace kit
