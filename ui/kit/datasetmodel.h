// The rows of a dataset as a table model: one column per field, one row per
// record, read through Dataset::rowText only for the rows a view asks for,
// so a list over a million words reads just the screenful it shows.
//
// The model follows the dataset's signals. A new or dropped record in
// insertion and a deleted record become row insertions and removals, and
// rows read again are changed data, so a view keeps its scroll position; a
// new result or another number of rows resets.
//
// Over more than kWholeRows records the model shows a window of them: as
// many rows as the view asks for (setWindowRows), from a record the view
// moves it to (moveWindow). A table view keeps state for every row it is
// given (Qt's header holds one section a row and walks them all on every
// row added or removed), which at millions of words costs more than the
// store's side of any step. In a window, records coming, going or moving
// past are a change of layout that carries the view's current row and cell
// editor along with their records.
#pragma once

#include "store/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace kit {

class DataSource;

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DatasetModel(QObject* parent = nullptr);

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);
    store::Dataset* dataSet() const;

    QStringList fields() const { return fields_; }
    void setFields(const QStringList& fields);

    // Lists of more records than this are shown through a window.
    static constexpr int kWholeRows = 1000;

    // The dataset's current record as a row of the dataset, -1 when there is
    // none.
    int currentRow() const { return recNo_; }
    // The dataset's records, as last followed.
    int records() const { return records_; }
    bool windowed() const { return windowed_; }
    // The record shown in the model's first row.
    int windowStart() const { return base_; }
    // A model row's record, and a record's model row (-1 outside the window).
    int recordOf(int row) const { return row < 0 ? -1 : base_ + row; }
    int rowOf(int record) const;
    // The rows a window holds (the view's rows in sight, one cut included).
    void setWindowRows(int rows);
    // Moves the window to start at a record, as near as the records allow.
    void moveWindow(int first);
    store::State state() const { return state_; }
    // Rows are being added, removed or reset.
    bool changing() const { return changing_; }
    // Held, the model shows no rows and does not follow the dataset; let go,
    // it takes up the dataset as it is then (DBGrid::holdUntilShown).
    void setHeld(bool held);
    bool held() const { return held_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After the model has caught up with the dataset's current record.
    void currentRowChanged(int row);
    // After the model has caught up with the dataset's state.
    void stateChanged();
    // The dataset read its rows again and their number stayed; sent before
    // the rows are announced as changed.
    void rowsReread();

private:
    enum class Change {
        Current, // the state, the current record or its fields
        Reread,  // the rows were read again
        Rebind,  // another dataset, or none
    };
    void follow(Change change);
    // The dataset's row for a model row while an insertion or removal is
    // being announced.
    int datasetRow(int row) const;
    // In a window: the window starts at a record, over a number of records,
    // and every record held by a view (its current row, its cell editor)
    // becomes another by remap (-1: gone).
    void relayout(int first, int records, const std::function<int(int)>& remap);
    int windowRows() const;

    QPointer<DataSource> source_;
    QStringList fields_;
    int records_ = 0;
    int base_ = 0;
    int span_ = 1;
    bool windowed_ = false;
    int recNo_ = -1;
    int insertRow_ = -1;
    int pendingRow_ = -1;
    int pendingDelta_ = 0;
    bool changing_ = false;
    bool held_ = false;
    store::State state_ = store::State::Inactive;
    mutable bool reportPending_ = false;
};

} // namespace kit
