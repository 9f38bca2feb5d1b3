#include "celleditor.h"

#include "datasource.h"
#include "guard.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace kit {

CellEditor::CellEditor(QWidget* parent, DataSource* source) : QLineEdit(parent), source_(source) {
    setFrame(false);
    setAcceptDrops(false);
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
    if (changesText(event) && !startEditing()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CellEditor::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() && !startEditing()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void CellEditor::contextMenuEvent(QContextMenuEvent* event) {
    const bool locked = !(source_ && source_->editing());
    setReadOnly(locked);
    QLineEdit::contextMenuEvent(event);
    setReadOnly(false);
}

bool CellEditor::startEditing() {
    if (!source_)
        return false;
    bool ok = false;
    guard([&] { ok = source_->edit(); });
    return ok;
}

} // namespace kit
