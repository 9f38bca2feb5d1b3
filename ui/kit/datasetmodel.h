// The rows of a dataset as a table model: one column per field, one row per
// record, read through Dataset::rowText only for the rows a view asks for,
// so a list over a million words reads just the screenful it shows.
//
// The model follows the dataset's signals. A new or dropped record in
// insertion and a deleted record become row insertions and removals, and
// rows read again are changed data, so a view keeps its scroll position; a
// new result or another number of rows resets.
#pragma once

#include "store/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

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

    // The dataset's current record as a row, -1 when there is none.
    int currentRow() const { return recNo_; }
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

    QPointer<DataSource> source_;
    QStringList fields_;
    int rows_ = 0;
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
