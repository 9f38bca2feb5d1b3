// The grid's delegate: draws the cells, with the highlight only on the
// current row (or cell) and only while the grid has the focus, and the lines
// between rows and columns; opens the cell editor, as long as the field
// allows; gives Enter, Escape and Ctrl+Delete in the cell editor to the grid.
#pragma once

#include <QStyledItemDelegate>

namespace kit {

class DBGrid;

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    DBGrid* grid_;
};

} // namespace kit
