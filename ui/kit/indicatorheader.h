// The grid's indicator column: a narrow plain raised cell per row, with the
// mark of the dataset's state in the current row (a triangle while browsing,
// an I-beam while editing, an asterisk on a new record).
#pragma once

#include <QHeaderView>

namespace kit {

class DBGrid;

class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(DBGrid* grid);

    // Qt's own hint asks the model about two hundred rows after every reset,
    // a good part of a search keystroke; the column's size is fixed anyway.
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    DBGrid* grid_;
};

} // namespace kit
