#include "dbgrid.h"

#include "datasetmodel.h"
#include "datasource.h"
#include "guard.h"
#include "store/dataset.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWindow>
#include <algorithm>

namespace kit {

namespace {
// The indicator column's width, as the toolkit drew it.
constexpr int kIndicatorWidth = 11;
// A field that declares no size is shown this many characters wide.
constexpr int kDefaultDisplayChars = 20;

bool isEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

bool isCtrlDelete(const QKeyEvent* e) {
    return e->key() == Qt::Key_Delete &&
           (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
               Qt::ControlModifier;
}
} // namespace

// The cell editor: starts the record's editing before the first change, and
// drops the change when the record cannot be edited.
class CellEditor : public QLineEdit {
public:
    CellEditor(QWidget* parent, DataSource* source) : QLineEdit(parent), source_(source) {
        setFrame(false);
        setAcceptDrops(false);
    }

    // The key that opened the editor, handled as if typed into it.
    void type(QKeyEvent* event) { keyPressEvent(event); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (changesText(event) && !startEditing()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!event->commitString().isEmpty() && !startEditing()) {
            event->accept();
            return;
        }
        QLineEdit::inputMethodEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // The menu offers cut and paste only while the record is being edited.
        const bool locked = !(source_ && source_->editing());
        setReadOnly(locked);
        QLineEdit::contextMenuEvent(event);
        setReadOnly(false);
    }

private:
    bool startEditing() {
        if (!source_)
            return false;
        bool ok = false;
        guard([&] { ok = source_->edit(); });
        return ok;
    }

    QPointer<DataSource> source_;
};

// Draws the cells: the highlight only on the current row (or cell) and only
// while the grid has the focus, and the lines between rows and columns. Gives
// Enter and Escape in the cell editor to the grid.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new CellEditor(parent, grid_->source_);
        store::Dataset* ds = grid_->dataSet();
        if (ds && ds->active()) {
            const int size = ds->fieldSize(grid_->fieldOfColumn(index.column()));
            if (size > 0)
                editor->setMaxLength(size);
        }
        grid_->editor_ = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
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

    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {
        // The grid writes the record itself (DBGrid::updateData).
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const DBGrid::Options o = grid_->options();
        const bool shown = grid_->focusInside() || (o & DBGrid::dgAlwaysShowSelection);
        const QModelIndex current = grid_->currentIndex();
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
        const QRect r = option.rect;
        if (o & DBGrid::dgRowLines)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (o & DBGrid::dgColLines)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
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

private:
    DBGrid* grid_;
};

// The indicator column: a plain raised cell per row, with the mark of the
// dataset's state in the current row.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(DBGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(1);
        setHighlightSections(false);
        setSectionsClickable(true);
        setFixedWidth(kIndicatorWidth);
    }

    // Qt's own hint asks the model about two hundred rows after every reset,
    // a good part of a search keystroke; the column's size is fixed anyway.
    QSize sizeHint() const override { return {kIndicatorWidth, defaultSectionSize()}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->save();
        painter->fillRect(rect, palette().button());
        painter->setPen(palette().color(QPalette::Light));
        painter->drawLine(rect.topLeft(), rect.topRight());
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->setPen(palette().color(QPalette::Dark));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        if (logicalIndex == grid_->currentIndex().row())
            drawMark(painter, rect, grid_->indicatorMark());
        painter->restore();
    }

private:
    void drawMark(QPainter* p, const QRect& rect, DBGrid::Mark mark) const {
        const QColor ink = palette().color(QPalette::ButtonText);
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

    DBGrid* grid_;
};

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), model_(new DatasetModel(this)),
      options_(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
               dgTabs | dgConfirmDelete | dgCancelOnExit) {
    setVerticalHeader(new IndicatorHeader(this));
    setItemDelegate(new GridDelegate(this));
    setModel(model_);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    // The highlight is the current row's, drawn by the grid itself.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A column wider than the grid (a 40-character field in a narrow list)
    // gets a scroll bar that shows the rest of it; by whole columns there
    // would be nowhere to scroll to.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);

    connect(model_, &DatasetModel::currentRowChanged, this, &DBGrid::followCurrent);
    connect(model_, &DatasetModel::stateChanged, this, &DBGrid::followState);
    // Rows read again keep the current one at its place in view.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &DBGrid::keepPlaceInView);
    connect(model_, &DatasetModel::rowsReread, this, &DBGrid::keepPlaceInView);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyMetrics(false);
        followCurrent();
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        QMetaObject::invokeMethod(this, &DBGrid::keepCurrentInView, Qt::QueuedConnection);
    });
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusChanged);

    applyOptions();
    applyMetrics(true);
}

DBGrid::~DBGrid() {
    if (source_)
        source_->removeLink(this);
}

void DBGrid::setDataSource(DataSource* source) {
    if (source_ == source)
        return;
    if (source_) {
        source_->removeLink(this);
        disconnect(source_, nullptr, this, nullptr);
    }
    source_ = source;
    if (source) {
        source->addLink(this, [this] { updateData(); });
        connect(source, &DataSource::located, this, &DBGrid::centreCurrent);
    }
    model_->setDataSource(source);
    updateEditTriggers();
}

store::Dataset* DBGrid::dataSet() const {
    return model_->dataSet();
}

template <class F> void DBGrid::act(F&& operation) {
    ownMove_ = true;
    guard([&] {
        if (source_)
            source_->updateRecord();
        closeCellEditor();
        operation();
    });
    ownMove_ = false;
}

QStringList DBGrid::columns() const {
    return model_->fields();
}

void DBGrid::setColumns(const QStringList& fields) {
    model_->setFields(fields);
    autoWidths_.clear();
    applyMetrics(true);
}

QString DBGrid::fieldOfColumn(int column) const {
    const QStringList f = model_->fields();
    return column >= 0 && column < f.size() ? f.at(column) : QString();
}

void DBGrid::setOptions(Options options) {
    options_ = options;
    applyOptions();
}

void DBGrid::applyOptions() {
    verticalHeader()->setVisible(options_ & dgIndicator);
    horizontalHeader()->setVisible(options_ & dgTitles);
    horizontalHeader()->setSectionResizeMode((options_ & dgColumnResize) ? QHeaderView::Interactive
                                                                         : QHeaderView::Fixed);
    setSelectionBehavior((options_ & dgRowSelect) ? QAbstractItemView::SelectRows
                                                  : QAbstractItemView::SelectItems);
    setTabKeyNavigation(options_ & dgTabs);
    updateEditTriggers();
    applyMetrics(true);
    viewport()->update();
}

// Row height from the font, as the toolkit sized its rows: the text height
// plus 3, plus the row line; column widths from the fields' display widths.
void DBGrid::applyMetrics(bool force) {
    const QFontMetrics fm(font());
    const int rowHeight = fm.height() + 3 + ((options_ & dgRowLines) ? 1 : 0);
    verticalHeader()->setMinimumSectionSize(1);
    // Setting it walks every row's section, even to the same height.
    if (verticalHeader()->defaultSectionSize() != rowHeight)
        verticalHeader()->setDefaultSectionSize(rowHeight);

    zeroWidth_ = fm.horizontalAdvance(QLatin1Char('0'));
    store::Dataset* ds = dataSet();
    const QStringList fields = model_->fields();
    if (force)
        autoWidths_.clear();
    while (autoWidths_.size() < fields.size())
        autoWidths_.append(-1);
    for (int c = 0; c < fields.size(); ++c) {
        int chars = kDefaultDisplayChars;
        if (ds && ds->active()) {
            int size = 0;
            try {
                size = ds->fieldSize(fields.at(c));
            } catch (...) {
                size = 0; // a field the result lacks is shown at the default width
            }
            if (size > 0)
                chars = size;
        }
        const int width = chars * zeroWidth_ + 4;
        // A width the user set by hand stays until the field's own changes.
        if (autoWidths_[c] != width) {
            autoWidths_[c] = width;
            setColumnWidth(c, width);
        }
    }
}

void DBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyMetrics(true);
}

bool DBGrid::canChangeRecords() const {
    return (options_ & dgEditing) && source_ && source_->canModify();
}

bool DBGrid::canEditCells() const {
    return canChangeRecords() && !(options_ & dgRowSelect);
}

void DBGrid::updateEditTriggers() {
    setEditTriggers(canEditCells()
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                        : QAbstractItemView::NoEditTriggers);
}

DBGrid::Mark DBGrid::indicatorMark() const {
    if (model_->currentRow() < 0)
        return Mark::None;
    switch (model_->state()) {
    case store::State::Edit:
        return Mark::Edit;
    case store::State::Insert:
        return Mark::Insert;
    case store::State::Browse:
        return Mark::Browse;
    case store::State::Inactive:
        break;
    }
    return Mark::None;
}

int DBGrid::visibleRowCount() const {
    const int h = verticalHeader()->defaultSectionSize();
    return std::max(1, viewport()->height() / std::max(1, h));
}

int DBGrid::topRow() const {
    // At the end of the list the view shows the last row whole and cuts the
    // one at the top; the first whole row counts.
    const int row = rowAt(0);
    if (row < 0)
        return 0;
    return rowViewportPosition(row) < 0 && row + 1 < model_->rowCount() ? row + 1 : row;
}

bool DBGrid::editorMode() const {
    return editor_ != nullptr;
}

bool DBGrid::editorModified() const {
    return editor_ && editor_->isModified();
}

QWidget* DBGrid::cellEditor() const {
    return editor_;
}

bool DBGrid::focusInside() const {
    const QWidget* f = QApplication::focusWidget();
    return f && (f == this || isAncestorOf(f));
}

// The dataset moved: the grid's current row follows, placed as the move asked
// (kept at its place in view after a page move or a re-read, else just
// brought into view).
void DBGrid::followCurrent() {
    const int row = model_->currentRow();
    ++syncing_;
    if (editor_ && row != currentIndex().row())
        closeCellEditor();
    if (row < 0) {
        selectionModel()->clear();
        keepOffset_ = -1;
        lastRow_ = -1;
    } else {
        const int column = std::max(0, currentIndex().column());
        const QModelIndex index = model_->index(row, std::min(column, model_->columnCount() - 1));
        if (index.isValid() && currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        placeRow(row);
    }
    --syncing_;
    verticalHeader()->viewport()->update();
    viewport()->update();
}

// Where the current row shows after the dataset moved: at the place in view
// a page move or a re-read asked to keep; in the middle row after a jump
// made elsewhere (a locate, the navigator's First or Last), as near as the
// rows allow; else brought into view with as little scrolling as it takes.
void DBGrid::placeRow(int row) {
    // Rows may have just come or gone; the scroll range must know.
    executeDelayedItemsLayout();
    const int visible = visibleRowCount();
    if (keepOffset_ >= 0) {
        const int offset = std::min(keepOffset_, visible - 1);
        keepOffset_ = -1;
        verticalScrollBar()->setValue(std::max(0, row - offset));
    } else if (!ownMove_ && lastRow_ >= 0 && std::abs(row - lastRow_) > 1) {
        verticalScrollBar()->setValue(std::max(0, row - (visible - 1) / 2));
    }
    lastRow_ = row;
    const QModelIndex index = model_->index(row, std::max(0, currentIndex().column()));
    if (index.isValid())
        scrollTo(index, QAbstractItemView::EnsureVisible);
}

void DBGrid::centreCurrent() {
    const int row = model_->currentRow();
    if (row < 0)
        return;
    executeDelayedItemsLayout();
    // The scroll bar's range stops a row near either end short of the middle.
    verticalScrollBar()->setValue(std::max(0, row - (visibleRowCount() - 1) / 2));
}

void DBGrid::keepPlaceInView() {
    const int row = currentIndex().row();
    if (keepOffset_ < 0 && row >= 0)
        keepOffset_ = row - topRow();
}

void DBGrid::followState() {
    updateEditTriggers();
    if (model_->state() != store::State::Inactive)
        applyMetrics(false);
    // A post or cancel ends the editing: the cell shows what the record holds.
    if (editor_ && !(source_ && source_->editing()))
        reloadCellEditor();
    verticalHeader()->viewport()->update();
}

// After the user scrolled: the current record moves to the nearest row in
// view, as the toolkit's grid never showed a current row out of view.
void DBGrid::keepCurrentInView() {
    const int row = model_->currentRow();
    if (syncing_ || row < 0 || !source_)
        return;
    const int top = topRow();
    const int bottom = std::min(model_->rowCount() - 1, top + visibleRowCount() - 1);
    const int target = std::clamp(row, top, std::max(top, bottom));
    if (target == row)
        return;
    keepOffset_ = target - top;
    act([&] { dataSet()->moveTo(target); });
    keepOffset_ = -1;
}

void DBGrid::wheelEvent(QWheelEvent* event) {
    QTableView::wheelEvent(event);
    QMetaObject::invokeMethod(this, &DBGrid::keepCurrentInView, Qt::QueuedConnection);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    viewport()->update();
    // While rows come and go the view moves its current row by itself; the
    // dataset has already moved.
    if (syncing_ || model_->changing() || !current.isValid() ||
        current.row() == model_->currentRow() || !dataSet())
        return;
    const int row = current.row();
    act([&] { dataSet()->moveTo(row); });
    // A refused move (a record that cannot be posted) leaves the grid where
    // the dataset stands, once the view is done with this change.
    if (model_->currentRow() != row)
        QMetaObject::invokeMethod(this, &DBGrid::followCurrent, Qt::QueuedConnection);
}

void DBGrid::priorRow() {
    store::Dataset* ds = dataSet();
    // Up from a new last record nothing was typed into drops it.
    if (ds->state() == store::State::Insert && !ds->modified() && !editorModified() && ds->eof()) {
        closeCellEditor();
        guard([ds] { ds->cancel(); });
        return;
    }
    act([ds] { ds->prior(); });
}

void DBGrid::nextRow() {
    store::Dataset* ds = dataSet();
    if (ds->state() == store::State::Insert && !ds->modified() && !editorModified()) {
        if (ds->eof())
            return;
        closeCellEditor();
        guard([ds] { ds->cancel(); });
        return;
    }
    const bool last = ds->isEmpty() || ds->recNo() >= ds->recordCount() - 1;
    if (!last)
        act([ds] { ds->next(); });
    else if (canChangeRecords())
        act([ds] { ds->append(); });
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    store::Dataset* ds = dataSet();
    if (!ds || !ds->active()) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool rowSelect = options_ & dgRowSelect;
    const bool oneColumn = model_->columnCount() <= 1;
    keepOffset_ = -1;

    switch (event->key()) {
    case Qt::Key_Up:
        if (ctrl)
            act([&] { ds->moveTo(topRow()); });
        else if (plain)
            priorRow();
        break;
    case Qt::Key_Down:
        if (ctrl)
            act([&] {
                ds->moveTo(std::min(model_->rowCount() - 1, topRow() + visibleRowCount() - 1));
            });
        else if (plain)
            nextRow();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (rowSelect && plain) {
            if (event->key() == Qt::Key_Left)
                priorRow();
            else
                nextRow();
        } else {
            QTableView::keyPressEvent(event);
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl || ((rowSelect || oneColumn) && plain)) {
            if (event->key() == Qt::Key_Home)
                act([ds] { ds->first(); });
            else
                act([ds] { ds->last(); });
        } else {
            QTableView::keyPressEvent(event);
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (plain) {
            const int rows = visibleRowCount();
            keepOffset_ = std::max(0, model_->currentRow() - topRow());
            if (event->key() == Qt::Key_PageUp)
                act([&] { ds->moveBy(-rows); });
            else
                act([&] { ds->moveBy(rows); });
            keepOffset_ = -1;
        }
        break;
    case Qt::Key_Insert:
        if (plain && canChangeRecords())
            act([ds] { ds->insert(); });
        break;
    case Qt::Key_Delete:
        if (ctrl)
            deleteKey();
        break;
    case Qt::Key_F2:
        if (plain && canEditCells())
            openCellEditor(nullptr);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (canEditCells())
            enterKey();
        else
            event->ignore(); // the window's default button
        return;
    case Qt::Key_Escape:
        escapeKey();
        break;
    default:
        if (canEditCells() && !ctrl && changesText(event) && event->key() != Qt::Key_Backspace &&
            event->key() != Qt::Key_Delete)
            openCellEditor(event);
        else
            QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DBGrid::keyboardSearch(const QString&) {
    // Typing never jumps to a row: it edits the cell or does nothing.
}

void DBGrid::openCellEditor(QKeyEvent* typed) {
    if (editor_) {
        if (typed)
            editor_->type(typed);
        return;
    }
    store::Dataset* ds = dataSet();
    if (!ds || !canEditCells())
        return;
    // Editing starts before the editor opens: in an empty table, where it
    // makes the new record to type into, and for a typed character, so that
    // a record that cannot be edited now (another program is editing it)
    // gets its error box and no editor.
    const bool empty = !currentIndex().isValid() && ds->isEmpty();
    if ((empty || typed) && !source_->editing()) {
        bool ok = false;
        guard([&] { ok = source_->edit(); });
        if (!ok)
            return;
    }
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !edit(index, QAbstractItemView::AllEditTriggers, nullptr))
        return;
    if (editor_ && typed)
        editor_->type(typed);
}

void DBGrid::closeCellEditor() {
    if (!editor_)
        return;
    QWidget* editor = editor_;
    editor_ = nullptr;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::reloadCellEditor() {
    if (!editor_)
        return;
    editor_->setModified(false);
    itemDelegate()->setEditorData(editor_, currentIndex());
}

void DBGrid::updateData() {
    if (!editor_ || !editor_->isModified() || !source_ || !source_->editing())
        return;
    const QModelIndex index = currentIndex();
    dataSet()->setFieldText(fieldOfColumn(index.column()), editor_->text());
    if (editor_)
        editor_->setModified(false);
}

void DBGrid::enterKey() {
    if (!editor_) {
        openCellEditor(nullptr);
        return;
    }
    guard([this] {
        updateData();
        closeCellEditor();
    });
}

void DBGrid::escapeKey() {
    if (editor_ && editor_->isModified()) {
        reloadCellEditor(); // the cell's change is dropped, the record keeps editing
        closeCellEditor();
        return;
    }
    closeCellEditor();
    if (source_ && source_->editing())
        guard([this] { dataSet()->cancel(); });
}

void DBGrid::deleteKey() {
    store::Dataset* ds = dataSet();
    if (!ds || !ds->active() || !canChangeRecords() || ds->isEmpty())
        return;
    // "Cancel" leaves an open cell editor open, with what was typed in it.
    if ((options_ & dgConfirmDelete) && !confirmDelete())
        return;
    const bool hadEditor = editorMode();
    closeCellEditor();
    // The editor had the focus, but the window was not active while the
    // question showed: the grid would not take it back by itself.
    if (hadEditor)
        setFocus(Qt::OtherFocusReason);
    guard([ds] { ds->remove(); });
}

void DBGrid::commitData(QWidget* editor) {
    if (editor == editor_)
        guard([this] { updateData(); });
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == editor_)
        editor_ = nullptr;
    QTableView::closeEditor(editor, hint);
}

void DBGrid::focusChanged(QWidget* old, QWidget* now) {
    const bool wasIn = old && (old == this || isAncestorOf(old));
    const bool isIn = now && (now == this || isAncestorOf(now));
    if (wasIn == isIn)
        return;
    viewport()->update(); // the highlight shows only with the focus
    // Only a move to another control of this window is leaving the grid;
    // hiding the window or switching to another is not.
    if (wasIn && now && now->window() == window())
        leaveGrid();
}

void DBGrid::leaveGrid() {
    store::Dataset* ds = dataSet();
    if (!ds || !ds->active())
        return;
    bool failed = true;
    guard([&] {
        if ((options_ & dgCancelOnExit) && ds->state() == store::State::Insert && !ds->modified() &&
            !editorModified()) {
            closeCellEditor();
            ds->cancel();
        } else {
            updateData();
            closeCellEditor();
        }
        failed = false;
    });
    if (failed)
        setFocus(Qt::OtherFocusReason);
}

namespace {

// Keeps a box's whole frame, title bar included, in the middle of the screen
// while it is sized and shown. Left to itself the toolkit centres the client
// area and guesses the title bar's height. The frame is taken from a window
// of the program already shown until the box's own is known.
class FrameCentring : public QObject {
public:
    explicit FrameCentring(QWidget* box) : QObject(box) {
        if (QWidget* active = QApplication::activeWindow(); active && active->windowHandle())
            frame_ = active->windowHandle()->frameMargins();
        box->installEventFilter(this);
        place(box);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show) {
            auto* box = static_cast<QWidget*>(watched);
            if (box->isVisible() && box->windowHandle()) {
                if (const QMargins own = box->windowHandle()->frameMargins(); !own.isNull())
                    frame_ = own;
            }
            place(box);
        }
        return false;
    }

private:
    // Once for each size and frame, so that a window manager that keeps a
    // window elsewhere is not argued with.
    void place(QWidget* box) {
        if (box->size() == placedSize_ && frame_ == placedFrame_)
            return;
        placedSize_ = box->size();
        placedFrame_ = frame_;
        const QWidget* active = QApplication::activeWindow();
        const QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QSize outer = box->size().grownBy(frame_);
        const QRect area = screen->geometry();
        const QPoint frameAt(area.x() + (area.width() - outer.width()) / 2,
                             area.y() + (area.height() - outer.height()) / 2);
        // Placed by its client area: a move() of a window not yet shown
        // places that too, whatever the frame.
        box->setGeometry(QRect(frameAt + QPoint(frame_.left(), frame_.top()), box->size()));
    }

    QMargins frame_;
    QSize placedSize_;
    QMargins placedFrame_{-1, -1, -1, -1};
};

} // namespace

bool confirmDelete() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                    QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    new FrameCentring(&box);
    QPointer<QWidget> active = QApplication::activeWindow();
    const bool ok = box.exec() == QMessageBox::Ok;
    // The window asked from goes on with the focus where it was; not every
    // window system hands the activation back to it by itself.
    if (active && active->isVisible() &&
        (QApplication::activeWindow() == nullptr || QApplication::activeWindow() == &box))
        active->activateWindow();
    return ok;
}

} // namespace kit
