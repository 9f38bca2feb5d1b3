/*
 * Lets the grid's cells be drawn and edited while the record stays the grid's own business.
 * Creating an editor stores it in the grid's editor_, and the key filter acts only on that widget,
 * handing the keys it takes to the same grid methods that the grid's key table runs. Nothing is
 * written back through the model, and painting works out the highlight from the grid's current
 * index.
 */
#include "griddelegate.h"

#include "celleditor.h"
#include "datasource.h"
#include "dbgrid.h"
#include "store/dataset.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace kit {

namespace {
bool isEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Shift is left out of the test, as in the grid's key table: Ctrl+Shift+Delete matches,
// Ctrl+Alt+Delete does not.
bool isCtrlDelete(const QKeyEvent* e) {
    return e->key() == Qt::Key_Delete &&
           (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
               Qt::ControlModifier;
}
} // namespace

GridDelegate::GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
    auto* editor = new CellEditor(parent, grid_->source_);
    store::Dataset* ds = grid_->dataSet();
    if (ds && ds->active()) {
        // A size of zero or less sets no limit, so the line edit keeps its default maximum length.
        const int size = ds->fieldSize(grid_->fieldOfColumn(index.column()));
        if (size > 0)
            editor->setMaxLength(size);
    }
    // Must be set here: enterKey() and escapeKey() look at editor_ to tell whether a cell is being
    // edited.
    grid_->editor_ = editor;
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Text being typed survives a repaint of the rows; the grid reloads it
    // itself when the record changes under it.
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // The same text again keeps the selection the editor opened with.
    if (line->isModified() || line->text() == text)
        return;
    line->setText(text);
    line->setModified(false);
}

void GridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // The grid writes the record itself (DBGrid::updateData).
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const DBGrid::Options o = grid_->options();
    const bool shown = grid_->focusInside() || (o & DBGrid::dgAlwaysShowSelection);
    const QModelIndex current = grid_->currentIndex();
    // With the current cell at row 3, column 1, dgRowSelect highlights every cell of row 3;
    // without it, only column 1.
    const bool selected = shown && index.row() == current.row() &&
                          ((o & DBGrid::dgRowSelect) || index.column() == current.column());
    opt.state.setFlag(QStyle::State_Selected, selected);
    opt.state.setFlag(QStyle::State_HasFocus, selected && grid_->hasFocus());
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    if (!(o & (DBGrid::dgRowLines | DBGrid::dgColLines)))
        return;
    const QColor line(
        static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &opt, widget)));
    painter->save();
    painter->setPen(line);
    // QRect's bottom and right lie inside the cell: with top 20 and height 18 the row line is
    // drawn at y = 37, over what the style painted.
    const QRect r = option.rect;
    if (o & DBGrid::dgRowLines)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (o & DBGrid::dgColLines)
        painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

// The base class filter is never called, so its own handling of Tab, Enter and loss of focus,
// which commits and closes editors, does not run. Returning true keeps the key from the line edit.
bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() != QEvent::KeyPress || object != grid_->editor_.data())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (isEnter(key)) {
        grid_->enterKey();
        return true;
    }
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        grid_->escapeKey();
        return true;
    }
    // The line edit's own Ctrl+Delete would erase the word; in the grid
    // it deletes the record, with the editor open or not.
    if (isCtrlDelete(key)) {
        grid_->deleteKey();
        return true;
    }
    return false;
}

} // namespace kit
