/*
 * Passes one dataset's signals on as the source's own, so a control's connections outlast a change
 * of dataset. Calls run the other way: state questions and edit() go to the dataset, and
 * updateRecord() runs the callbacks controls registered through addLink(). bindDataSource() moves
 * a control from one source to another, and changesText() tells typing from mere key presses.
 */
#include "datasource.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <array>

namespace kit {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource() = default;

void DataSource::setDataSet(store::Dataset* dataset) {
    if (dataset_ == dataset)
        return;
    // Left connected, the old dataset would go on sending through this source beside the new one.
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    if (dataset) {
        connect(dataset, &store::Dataset::stateChanged, this, &DataSource::stateChanged);
        connect(dataset, &store::Dataset::rowsReset, this, &DataSource::rowsReset);
        connect(dataset, &store::Dataset::currentChanged, this, &DataSource::currentChanged);
        connect(dataset, &store::Dataset::fieldChanged, this, &DataSource::fieldChanged);
        connect(dataset, &store::Dataset::located, this, &DataSource::located);
        // Qt clears QPointers before it sends destroyed, so listeners already get null from
        // dataSet().
        connect(dataset, &QObject::destroyed, this, &DataSource::dataSetChanged);
    }
    emit dataSetChanged();
}

store::State DataSource::state() const {
    return dataset_ ? dataset_->state() : store::State::Inactive;
}

bool DataSource::editing() const {
    const store::State s = state();
    return s == store::State::Edit || s == store::State::Insert;
}

bool DataSource::canModify() const {
    // Without a dataset active() is false, so the pointer is followed only when set.
    return active() && dataset_->canModify();
}

bool DataSource::edit() {
    if (!active())
        return false;
    // Tested before AutoEdit: a record already in Edit or Insert may be changed even with AutoEdit
    // off.
    if (editing())
        return true;
    if (!autoEdit_ || !dataset_->canModify())
        return false;
    dataset_->edit();
    return editing();
}

void DataSource::updateRecord() {
    // A control's write may make another control re-read the record, so walk
    // a copy.
    const auto links = links_;
    for (const Link& link : links)
        link.updateData();
}

void DataSource::addLink(QObject* control, std::function<void()> updateData) {
    // Registering again replaces the entry and its destroyed connection instead of doubling them.
    removeLink(control);
    links_.push_back({control, std::move(updateData)});
    connect(control, &QObject::destroyed, this, [this, control] { removeLink(control); });
}

void DataSource::removeLink(QObject* control) {
    std::erase_if(links_, [control](const Link& l) { return l.control == control; });
    disconnect(control, &QObject::destroyed, this, nullptr);
}

bool bindDataSource(QObject* control, QPointer<DataSource>& held, DataSource* source,
                    const std::function<void(DataSource*)>& join) {
    if (held == source)
        return false;
    if (held) {
        held->removeLink(control);
        QObject::disconnect(held, nullptr, control, nullptr);
    }
    // Set before join runs, so whatever join calls already finds the new source.
    held = source;
    if (source)
        join(source);
    return true;
}

bool changesText(const QKeyEvent* event) {
    static const std::array<QKeySequence::StandardKey, 12> editing = {
        QKeySequence::Cut,
        QKeySequence::Paste,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::InsertParagraphSeparator,
        QKeySequence::InsertLineSeparator,
    };
    for (QKeySequence::StandardKey k : editing) {
        if (event->matches(k))
            return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Must follow the shortcut loop: Ctrl+V was accepted there as Paste, while Ctrl+C matches
    // nothing and ends here.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return false; // a shortcut, not a character (Ctrl+Alt is AltGr on some keyboards)
    const QString text = event->text();
    // all_of holds for an empty string, so keys without text, such as the arrows, need the first
    // test. Escape's control character fails isPrint(), which also rejects private-use characters,
    // hence their own test.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint() || c.category() == QChar::Other_PrivateUse;
    });
}

} // namespace kit
