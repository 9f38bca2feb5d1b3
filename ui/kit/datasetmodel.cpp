#include "datasetmodel.h"

#include "datasource.h"
#include "guard.h"

#include <QTimer>
#include <algorithm>
#include <exception>

namespace kit {

using store::State;

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

store::Dataset* DatasetModel::dataSet() const {
    return source_ ? source_->dataSet() : nullptr;
}

void DatasetModel::setDataSource(DataSource* source) {
    const bool changed = bindDataSource(this, source_, source, [this](DataSource* s) {
        connect(s, &DataSource::dataSetChanged, this, [this] { follow(Change::Rebind); });
        connect(s, &DataSource::rowsReset, this, [this] { follow(Change::Reread); });
        connect(s, &DataSource::stateChanged, this, [this] { follow(Change::Current); });
        connect(s, &DataSource::currentChanged, this, [this] { follow(Change::Current); });
        connect(s, &DataSource::fieldChanged, this, [this] { follow(Change::Current); });
    });
    if (changed)
        follow(Change::Rebind);
}

void DatasetModel::setHeld(bool held) {
    if (held == held_)
        return;
    held_ = held;
    if (held) {
        beginResetModel();
        rows_ = 0;
        recNo_ = -1;
        state_ = State::Inactive;
        endResetModel();
    } else {
        follow(Change::Rebind);
    }
}

void DatasetModel::setFields(const QStringList& fields) {
    beginResetModel();
    fields_ = fields;
    endResetModel();
}

// Brings the cached row count, current row and state in line with the
// dataset. A record added or dropped in insertion and a deleted record become
// a row insertion or removal; a changed number of rows otherwise resets.
// Rows are addressed by position, so re-read rows are changed data.
void DatasetModel::follow(Change change) {
    if (held_)
        return;
    store::Dataset* ds = dataSet();
    const bool active = ds && ds->active();
    const int count = active ? std::max(0, ds->recordCount()) : 0;
    const State state = active ? ds->state() : State::Inactive;
    const int recNo = active ? ds->recNo() : -1;

    const int oldRows = rows_;
    const int oldRecNo = recNo_;
    const int oldInsertRow = insertRow_;
    const State oldState = state_;
    // Views asking for the current row while rows come and go get the new one.
    state_ = state;
    recNo_ = recNo;
    if (state == State::Insert)
        insertRow_ = recNo;

    bool reset = false;
    if (change == Change::Rebind || active != (oldState != State::Inactive)) {
        reset = true;
    } else if (count == oldRows + 1 && state == State::Insert && oldState != State::Insert) {
        const int row = std::clamp(recNo, 0, oldRows);
        // Until the insertion is announced, rows keep their old places.
        pendingRow_ = row;
        pendingDelta_ = 1;
        changing_ = true;
        beginInsertRows(QModelIndex(), row, row);
        rows_ = count;
        pendingRow_ = -1;
        endInsertRows();
        changing_ = false;
    } else if (count == oldRows - 1) {
        // The new record dropped, or the current one deleted.
        const int gone =
            std::clamp(oldState == State::Insert ? oldInsertRow : oldRecNo, 0, oldRows - 1);
        pendingRow_ = gone;
        pendingDelta_ = -1;
        changing_ = true;
        beginRemoveRows(QModelIndex(), gone, gone);
        rows_ = count;
        pendingRow_ = -1;
        endRemoveRows();
        changing_ = false;
    } else if (count != oldRows) {
        reset = true;
    }

    if (change == Change::Reread && !reset)
        emit rowsReread();
    if (reset) {
        changing_ = true;
        beginResetModel();
        rows_ = count;
        endResetModel();
        changing_ = false;
    } else if (rows_ > 0 && !fields_.isEmpty()) {
        const int last = int(fields_.size()) - 1;
        if (change == Change::Reread)
            emit dataChanged(index(0, 0), index(rows_ - 1, last));
        else if (recNo_ >= 0 && recNo_ < rows_)
            emit dataChanged(index(recNo_, 0), index(recNo_, last));
    }

    if (state != oldState)
        emit stateChanged();
    // Also when the number stayed: rows before it may have come or gone.
    emit currentRowChanged(recNo_);
}

int DatasetModel::datasetRow(int row) const {
    if (pendingRow_ < 0)
        return row;
    if (pendingDelta_ > 0)
        return row >= pendingRow_ ? row + 1 : row;
    if (row == pendingRow_)
        return -1;
    return row > pendingRow_ ? row - 1 : row;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= fields_.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
        return {};
    store::Dataset* ds = dataSet();
    if (!ds || !ds->active())
        return {};
    const int row = datasetRow(index.row());
    if (row < 0)
        return {};
    try {
        return ds->rowText(row, fields_.at(index.column()));
    } catch (...) {
        // Painting must not stop for an error box; it shows once painting is
        // done. A list of unreadable rows, read row by row for a screen
        // reader, gives one box for the user's action, not one a row.
        const std::exception_ptr error = std::current_exception();
        if (!reportPending_) {
            reportPending_ = true;
            QTimer::singleShot(0, this, [this, error] {
                reportPending_ = false;
                reportOncePerAction(error);
            });
        }
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < fields_.size())
        return fields_.at(section);
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (source_ && source_->canModify())
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace kit
