// The grid's keys: the table of what each key does, and the moves and
// commands it runs. The grid itself is in dbgrid.cpp.
#include "celleditor.h"
#include "confirmdelete.h"
#include "datasetmodel.h"
#include "datasource.h"
#include "dbgrid.h"
#include "guard.h"
#include "store/dataset.h"

#include <QKeyEvent>
#include <algorithm>
#include <iterator>

namespace kit {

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

void DBGrid::toTopRow() {
    act([this] { dataSet()->moveTo(topRow()); });
}

void DBGrid::toBottomRow() {
    act([this] {
        dataSet()->moveTo(std::min(model_->records() - 1, topRow() + visibleRowCount() - 1));
    });
}

void DBGrid::toFirstRow() {
    act([this] { dataSet()->first(); });
}

void DBGrid::toLastRow() {
    act([this] { dataSet()->last(); });
}

// A page keeps the current row at its place in view.
void DBGrid::movePage(int direction) {
    const int rows = visibleRowCount();
    keepOffset_ = std::max(0, model_->currentRow() - topRow());
    act([&] { dataSet()->moveBy(direction * rows); });
    keepOffset_ = -1;
}

void DBGrid::pageUp() {
    movePage(-1);
}

void DBGrid::pageDown() {
    movePage(1);
}

void DBGrid::insertRow() {
    act([this] { dataSet()->insert(); });
}

void DBGrid::editCell() {
    openCellEditor(nullptr);
}

bool DBGrid::selectsRows() const {
    return options_ & dgRowSelect;
}

// Home and End have no cell to go to: they go to the first and last record.
bool DBGrid::wholeRows() const {
    return selectsRows() || model_->columnCount() <= 1;
}

namespace {
// The modifiers a key is pressed with, Shift aside: none, Ctrl alone, or any.
enum class Held { Plain, Ctrl, Any };

bool fits(Held held, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers mods =
        modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (held) {
    case Held::Plain:
        return mods == Qt::NoModifier;
    case Held::Ctrl:
        return mods == Qt::ControlModifier;
    case Held::Any:
        break;
    }
    return true;
}

// What a key of the grid's own does when none of its ways fits: nothing, but
// the grid keeps it; the view's own move between cells; or nothing here, so
// that the window has it (Enter: its default button).
enum class Otherwise { Kept, View, Window };

// One way of a key: the modifiers, a condition (none: always) and the action.
struct KeyWay {
    Held held;
    bool (DBGrid::*when)() const;
    void (DBGrid::*run)();
};
constexpr bool (DBGrid::*always)() const = nullptr;

struct GridKey {
    int key;
    Otherwise otherwise;
    KeyWay ways[2];
};
} // namespace

void DBGrid::keyPressEvent(QKeyEvent* event) {
    store::Dataset* ds = dataSet();
    if (!ds || !ds->active()) {
        event->ignore();
        return;
    }
    using enum Qt::Key;
    using enum Held;
    using enum Otherwise;
    using G = DBGrid;
    // The grid's own keys; the first way that fits acts.
    static const GridKey keys[] = {
        {Key_Up, Kept, {{Ctrl, always, &G::toTopRow}, {Plain, always, &G::priorRow}}},
        {Key_Down, Kept, {{Ctrl, always, &G::toBottomRow}, {Plain, always, &G::nextRow}}},
        {Key_Left, View, {{Plain, &G::selectsRows, &G::priorRow}}},
        {Key_Right, View, {{Plain, &G::selectsRows, &G::nextRow}}},
        {Key_Home, View, {{Ctrl, always, &G::toFirstRow}, {Plain, &G::wholeRows, &G::toFirstRow}}},
        {Key_End, View, {{Ctrl, always, &G::toLastRow}, {Plain, &G::wholeRows, &G::toLastRow}}},
        {Key_PageUp, Kept, {{Plain, always, &G::pageUp}}},
        {Key_PageDown, Kept, {{Plain, always, &G::pageDown}}},
        {Key_Insert, Kept, {{Plain, &G::canChangeRecords, &G::insertRow}}},
        {Key_Delete, Kept, {{Ctrl, always, &G::deleteKey}}},
        {Key_F2, Kept, {{Plain, &G::canEditCells, &G::editCell}}},
        {Key_Return, Window, {{Any, &G::canEditCells, &G::enterKey}}},
        {Key_Enter, Window, {{Any, &G::canEditCells, &G::enterKey}}},
        {Key_Escape, Kept, {{Any, always, &G::escapeKey}}},
    };
    keepOffset_ = -1;
    const auto key = std::find_if(std::begin(keys), std::end(keys),
                                  [event](const GridKey& k) { return k.key == event->key(); });
    if (key == std::end(keys)) {
        // Typing opens the cell editor with the key typed.
        const bool ctrl = fits(Ctrl, event->modifiers());
        if (canEditCells() && !ctrl && changesText(event) && event->key() != Qt::Key_Backspace)
            openCellEditor(event);
        else
            QTableView::keyPressEvent(event);
        return;
    }
    for (const KeyWay& way : key->ways) {
        if (way.run && fits(way.held, event->modifiers()) && (!way.when || (this->*way.when)())) {
            (this->*way.run)();
            event->accept();
            return;
        }
    }
    switch (key->otherwise) {
    case Otherwise::Kept:
        event->accept();
        break;
    case Otherwise::View:
        QTableView::keyPressEvent(event);
        event->accept();
        break;
    case Otherwise::Window:
        event->ignore();
        break;
    }
}

void DBGrid::keyboardSearch(const QString&) {
    // Typing never jumps to a row: it edits the cell or does nothing.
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

} // namespace kit
