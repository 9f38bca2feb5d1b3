// The data source: joins one dataset to the data-bound controls of a window
// (the grid, the memos, the navigator bar).
//
// Controls listen to the dataset through it, so a window can point its
// controls at another dataset in one place. With AutoEdit on, a control that
// is about to change a field asks edit(), which puts the dataset into editing
// first; with it off, or on a dataset that cannot be changed, the control
// leaves the field alone.
//
// Before anything posts or leaves the current record, updateRecord() makes
// every bound control write the text it holds but has not written yet (an
// open cell editor, a memo being typed into) into the record.
#pragma once

#include "store/dataset.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QKeyEvent;

namespace kit {

class DataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoEdit READ autoEdit WRITE setAutoEdit)

public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    store::Dataset* dataSet() const { return dataset_; }
    void setDataSet(store::Dataset* dataset);

    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }

    // Inactive when there is no dataset.
    store::State state() const;
    bool active() const { return state() != store::State::Inactive; }
    bool editing() const; // Edit or Insert
    bool canModify() const;

    // A bound control is about to change a field of the current record.
    // Starts editing when AutoEdit allows; returns whether the record may now
    // be changed. Throws what Dataset::edit() throws.
    bool edit();

    // Makes every bound control write its pending text into the record.
    // Throws what writing a field throws; call it inside the guard.
    void updateRecord();

    // A bound control registers how it writes its pending text. The entry
    // goes away with the control.
    void addLink(QObject* control, std::function<void()> updateData);
    void removeLink(QObject* control);

signals:
    void dataSetChanged(); // another dataset, or none
    void stateChanged();
    void rowsReset();
    void currentChanged();
    void fieldChanged();
    void located();

private:
    struct Link {
        QObject* control;
        std::function<void()> updateData;
    };

    QPointer<store::Dataset> dataset_;
    bool autoEdit_ = true;
    std::vector<Link> links_;
};

// Points a data-bound control at another data source, or none, the one way
// every control does it: the old source's signals to the control and the
// control's link there go, `held` takes the new source, and `join` connects
// its signals to the control. Returns false, doing nothing, when the source
// is the one held.
bool bindDataSource(QObject* control, QPointer<DataSource>& held, DataSource* source,
                    const std::function<void(DataSource*)>& join);

// Whether a key pressed in a text control would change its text: printable
// characters, Enter, Backspace, Delete and the cut, paste, undo and delete
// shortcuts. Moving the caret, selecting and copying do not.
bool changesText(const QKeyEvent* event);

} // namespace kit
