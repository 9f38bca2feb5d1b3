#include "dbgrid.h"

#include "celleditor.h"
#include "datasetmodel.h"
#include "datasource.h"
#include "griddelegate.h"
#include "guard.h"
#include "indicatorheader.h"
#include "store/dataset.h"

#include <QApplication>
#include <QScrollBar>
#include <algorithm>

namespace kit {

namespace {
// A field that declares no size is shown this many characters wide.
constexpr int kDefaultDisplayChars = 20;
} // namespace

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
        // Back from a window to all the rows: the view scrolls by its rows
        // again, from the top until the current one is placed.
        if (wasWindowed_ && !model_->windowed()) {
            verticalHeader()->setOffset(0);
            verticalScrollBar()->setValue(0);
        }
        // Into a window: it starts where the view stood.
        if (!wasWindowed_ && model_->windowed())
            top_ = verticalScrollBar()->value();
        wasWindowed_ = model_->windowed();
        applyMetrics(false);
        fitWindow();
        followCurrent();
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        QMetaObject::invokeMethod(this, &DBGrid::keepCurrentInView, Qt::QueuedConnection);
    });
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusChanged);

    applyOptions();
    applyMetrics(true);
}

void DBGrid::holdUntilShown() {
    if (!shown_)
        model_->setHeld(true);
}

void DBGrid::showEvent(QShowEvent* event) {
    shown_ = true;
    model_->setHeld(false);
    QTableView::showEvent(event);
}

DBGrid::~DBGrid() {
    if (source_)
        source_->removeLink(this);
}

void DBGrid::setDataSource(DataSource* source) {
    const bool changed = bindDataSource(this, source_, source, [this](DataSource* s) {
        s->addLink(this, [this] { updateData(); });
        connect(s, &DataSource::located, this, &DBGrid::centreCurrent);
    });
    if (!changed)
        return;
    model_->setDataSource(source);
    updateEditTriggers();
}

store::Dataset* DBGrid::dataSet() const {
    return model_->dataSet();
}

void DBGrid::act(const std::function<void()>& operation) {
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
    if (verticalHeader()->defaultSectionSize() != rowHeight) {
        verticalHeader()->setDefaultSectionSize(rowHeight);
        fitWindow();
    }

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
    if (model_->windowed())
        return top_;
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
    if (editor_ && row != model_->recordOf(currentIndex().row()))
        closeCellEditor();
    if (row < 0) {
        selectionModel()->clear();
        keepOffset_ = -1;
        lastRow_ = -1;
    } else {
        // A window moves to the record before the view can have its row.
        if (model_->windowed())
            placeRow(row);
        const int column = currentIndex().isValid() ? currentIndex().column() : column_;
        const QModelIndex index =
            model_->index(model_->rowOf(row), std::min(column, model_->columnCount() - 1));
        if (index.isValid() && currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (!model_->windowed())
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
    if (holdPlace_) {
        lastRow_ = row;
        return;
    }
    // Rows may have just come or gone; the scroll range must know.
    executeDelayedItemsLayout();
    const int visible = visibleRowCount();
    if (keepOffset_ >= 0) {
        const int offset = std::min(keepOffset_, visible - 1);
        keepOffset_ = -1;
        setTopRow(std::max(0, row - offset));
    } else if (!ownMove_ && lastRow_ >= 0 && std::abs(row - lastRow_) > 1) {
        setTopRow(std::max(0, row - (visible - 1) / 2));
    }
    lastRow_ = row;
    ensureRowVisible(row);
}

void DBGrid::setTopRow(int top) {
    if (model_->windowed())
        applyTop(top);
    else
        verticalScrollBar()->setValue(top);
}

void DBGrid::ensureRowVisible(int row) {
    if (model_->windowed()) {
        const int visible = visibleRowCount();
        if (row < top_)
            applyTop(row);
        else if (row > top_ + visible - 1)
            applyTop(row - visible + 1);
        else
            applyTop(top_);
    }
    // The view brings the current column into sight (and, over all the
    // rows, the row).
    const QModelIndex index =
        model_->index(model_->rowOf(row), std::max(0, currentIndex().column()));
    if (index.isValid())
        scrollTo(index, QAbstractItemView::EnsureVisible);
}

// The window over the rows in sight, one cut at the bottom included.
void DBGrid::fitWindow() {
    const int rows = visibleRowCount() + 1;
    if (model_->windowed())
        keepEditedText(std::min(model_->windowStart(), model_->records() - rows), rows);
    model_->setWindowRows(rows);
}

// The view drops a cell editor whose row leaves it: before a window moves or
// shrinks, the editor's text goes into the record, and the view stays where
// it is being put.
void DBGrid::keepEditedText(int first, int rows) {
    if (!editor_)
        return;
    const int edited = model_->recordOf(currentIndex().row());
    if (edited >= first && edited < first + rows)
        return;
    ++holdPlace_;
    guard([this] { updateData(); });
    --holdPlace_;
    closeCellEditor();
}

void DBGrid::applyTop(int top) {
    if (!model_->windowed())
        return;
    ++placing_;
    const int records = model_->records();
    top_ = std::clamp(top, 0, std::max(0, records - visibleRowCount()));
    // At the end the window starts a row early: the last row ends at the
    // bottom and the top one is cut, as the view shows the end of its rows.
    const int first = std::min(top_, records - model_->rowCount());
    keepEditedText(first, model_->rowCount());
    model_->moveWindow(first);
    verticalHeader()->setOffset(model_->windowStart() < top_
                                    ? std::max(0, verticalHeader()->length() - viewport()->height())
                                    : 0);
    syncScrollBar();
    const int row = model_->rowOf(model_->currentRow());
    if (row >= 0 && currentIndex().row() != row) {
        ++syncing_;
        const int column = currentIndex().isValid() ? currentIndex().column() : column_;
        selectionModel()->setCurrentIndex(
            model_->index(row, std::clamp(column, 0, std::max(0, model_->columnCount() - 1))),
            QItemSelectionModel::NoUpdate);
        --syncing_;
    }
    updateEditorGeometries();
    viewport()->update();
    verticalHeader()->viewport()->update();
    --placing_;
}

// In a window the scroll bar counts records: its value is the record at the
// top.
void DBGrid::syncScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = visibleRowCount();
    ++placing_;
    bar->setRange(0, std::max(0, model_->records() - visible));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    bar->setValue(top_);
    --placing_;
}

void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!model_->windowed() || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // The view scrolls the columns; the window's place is the rows'.
    ++placing_;
    QTableView::scrollTo(index, hint);
    --placing_;
    // The view following its current row while rows come and go moves no
    // window: the grid places the record once the model is done.
    if (placing_ || model_->changing()) {
        syncScrollBar();
        return;
    }
    const int row = model_->recordOf(index.row());
    const int visible = visibleRowCount();
    int top = top_;
    switch (hint) {
    case EnsureVisible:
        top = row < top_ ? row : row > top_ + visible - 1 ? row - visible + 1 : top_;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - visible + 1;
        break;
    case PositionAtCenter:
        top = row - (visible - 1) / 2;
        break;
    }
    applyTop(top);
}

void DBGrid::scrollContentsBy(int dx, int dy) {
    if (!model_->windowed()) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    if (dx)
        QTableView::scrollContentsBy(dx, 0);
    if (dy && !placing_)
        applyTop(verticalScrollBar()->value());
}

void DBGrid::updateGeometries() {
    fitWindow();
    if (!model_->windowed()) {
        QTableView::updateGeometries();
        return;
    }
    // The view sets the scroll bar for the window's rows; it is set again
    // for the records.
    ++placing_;
    QTableView::updateGeometries();
    --placing_;
    if (placing_)
        syncScrollBar();
    else
        applyTop(top_);
}

void DBGrid::centreCurrent() {
    const int row = model_->currentRow();
    if (row < 0)
        return;
    executeDelayedItemsLayout();
    // The scroll bar's range stops a row near either end short of the middle.
    setTopRow(std::max(0, row - (visibleRowCount() - 1) / 2));
}

void DBGrid::keepPlaceInView() {
    const int row = model_->recordOf(currentIndex().row());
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
    const int bottom = std::min(model_->records() - 1, top + visibleRowCount() - 1);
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
    if (current.isValid())
        column_ = current.column();
    verticalHeader()->viewport()->update();
    viewport()->update();
    // While rows come and go the view moves its current row by itself; the
    // dataset has already moved.
    if (syncing_ || model_->changing() || !current.isValid() ||
        model_->recordOf(current.row()) == model_->currentRow() || !dataSet())
        return;
    const int row = model_->recordOf(current.row());
    act([&] { dataSet()->moveTo(row); });
    // A refused move (a record that cannot be posted) leaves the grid where
    // the dataset stands, once the view is done with this change.
    if (model_->currentRow() != row)
        QMetaObject::invokeMethod(this, &DBGrid::followCurrent, Qt::QueuedConnection);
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

} // namespace kit
