#include "dbmemo.h"

#include "datasource.h"
#include "guard.h"

#include <QApplication>
#include <QKeyEvent>

namespace kit {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    followState();
}

DBMemo::~DBMemo() {
    if (source_)
        source_->removeLink(this);
}

void DBMemo::setDataSource(DataSource* source) {
    const bool changed = bindDataSource(this, source_, source, [this](DataSource* s) {
        const auto reload = [this] { guard([this] { load(); }); };
        connect(s, &DataSource::dataSetChanged, this, reload);
        connect(s, &DataSource::rowsReset, this, reload);
        connect(s, &DataSource::currentChanged, this, reload);
        connect(s, &DataSource::fieldChanged, this, reload);
        connect(s, &DataSource::stateChanged, this, [this] {
            // A post or cancel ends the editing: show what the record now holds.
            if (!source_->editing())
                guard([this] { load(); });
            followState();
        });
        s->addLink(this, [this] { updateData(); });
    });
    if (!changed)
        return;
    guard([this] { load(); });
    followState();
}

void DBMemo::setDataField(const QString& field) {
    field_ = field;
    guard([this] { load(); });
}

bool DBMemo::modified() const {
    return document()->isModified();
}

void DBMemo::load() {
    QString text;
    if (source_ && source_->active() && !field_.isEmpty())
        text = source_->dataSet()->fieldText(field_);
    // Our own write comes back as a field change; keep the caret where it is.
    if (text != toPlainText())
        setPlainText(text);
    document()->setModified(false);
}

void DBMemo::reset() {
    load();
}

void DBMemo::updateData() {
    if (!modified() || !source_ || !source_->editing() || field_.isEmpty())
        return;
    source_->dataSet()->setFieldText(field_, toPlainText());
    document()->setModified(false);
}

// Read-only whenever the record is not being edited, as the record can only
// change through the data source; the caret and selection stay.
void DBMemo::followState() {
    const bool editable = source_ && source_->editing() && !field_.isEmpty();
    setReadOnly(!editable);
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool DBMemo::startEditing() {
    if (!source_ || field_.isEmpty())
        return false;
    bool ok = false;
    guard([&] { ok = source_->edit(); });
    followState();
    return ok;
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        guard([this] { reset(); });
        event->ignore(); // the window's own Escape still closes it
        return;
    }
    if (changesText(event) && !(source_ && source_->editing()) && !startEditing()) {
        event->accept(); // dropped: the record cannot change; Enter stays here too
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // A read-only box passes Enter on, which would press the window's
    // default button; a memo keeps Enter for itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // Only a move to another control of this window writes the text; hiding
    // the window or a popup keeps it pending.
    QWidget* to = QApplication::focusWidget();
    if (!to || to->window() != window() || to == this)
        return;
    bool failed = true;
    guard([&] {
        updateData();
        failed = false;
    });
    if (failed)
        setFocus(Qt::OtherFocusReason);
}

} // namespace kit
