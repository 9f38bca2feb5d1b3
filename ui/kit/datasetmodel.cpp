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
        records_ = 0;
        base_ = 0;
        windowed_ = false;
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

    const int oldRows = records_;
    const int oldRecNo = recNo_;
    const int oldInsertRow = insertRow_;
    const State oldState = state_;
    // Views asking for the current row while rows come and go get the new one.
    state_ = state;
    recNo_ = recNo;
    if (state == State::Insert)
        insertRow_ = recNo;

    const bool windowed = count > kWholeRows;
    bool reset = false;
    if (change == Change::Rebind || active != (oldState != State::Inactive) ||
        windowed != windowed_) {
        reset = true;
    } else if (count == oldRows + 1 && state == State::Insert && oldState != State::Insert) {
        const int row = std::clamp(recNo, 0, oldRows);
        if (windowed_) {
            relayout(base_, count, [row](int r) { return r >= row ? r + 1 : r; });
        } else {
            // Until the insertion is announced, rows keep their old places.
            pendingRow_ = row;
            pendingDelta_ = 1;
            changing_ = true;
            beginInsertRows(QModelIndex(), row, row);
            records_ = count;
            pendingRow_ = -1;
            endInsertRows();
            changing_ = false;
        }
    } else if (count == oldRows - 1) {
        // The new record dropped, or the current one deleted.
        const int gone =
            std::clamp(oldState == State::Insert ? oldInsertRow : oldRecNo, 0, oldRows - 1);
        if (windowed_) {
            relayout(base_, count, [gone](int r) { return r == gone ? -1 : r > gone ? r - 1 : r; });
        } else {
            pendingRow_ = gone;
            pendingDelta_ = -1;
            changing_ = true;
            beginRemoveRows(QModelIndex(), gone, gone);
            records_ = count;
            pendingRow_ = -1;
            endRemoveRows();
            changing_ = false;
        }
    } else if (count != oldRows) {
        reset = true;
    }

    if (change == Change::Reread && !reset)
        emit rowsReread();
    if (reset) {
        changing_ = true;
        beginResetModel();
        records_ = count;
        windowed_ = windowed;
        base_ = windowed ? std::clamp(base_, 0, count - windowRows()) : 0;
        endResetModel();
        changing_ = false;
    } else if (rowCount() > 0 && !fields_.isEmpty()) {
        const int last = int(fields_.size()) - 1;
        const int current = rowOf(recNo_);
        if (change == Change::Reread)
            emit dataChanged(index(0, 0), index(rowCount() - 1, last));
        else if (current >= 0)
            emit dataChanged(index(current, 0), index(current, last));
    }

    if (state != oldState)
        emit stateChanged();
    // Also when the number stayed: rows before it may have come or gone.
    emit currentRowChanged(recNo_);
}

int DatasetModel::windowRows() const {
    return windowed_ ? std::min(span_, records_) : records_;
}

int DatasetModel::rowOf(int record) const {
    const int row = record - base_;
    return record >= 0 && row < windowRows() ? row : -1;
}

void DatasetModel::setWindowRows(int rows) {
    rows = std::clamp(rows, 1, kWholeRows);
    if (rows == span_)
        return;
    if (!windowed_) {
        span_ = rows;
        return;
    }
    // Rows come or go at the window's end; the window then stays within the
    // records.
    const int old = windowRows();
    // The view moves its current row off rows that go; the record stays.
    changing_ = true;
    if (rows > old) {
        beginInsertRows(QModelIndex(), old, rows - 1);
        span_ = rows;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), rows, old - 1);
        span_ = rows;
        endRemoveRows();
    }
    changing_ = false;
    if (base_ > records_ - rows)
        moveWindow(records_ - rows);
}

void DatasetModel::moveWindow(int first) {
    if (!windowed_)
        return;
    first = std::clamp(first, 0, records_ - windowRows());
    if (first != base_)
        relayout(first, records_, [](int r) { return r; });
}

void DatasetModel::relayout(int first, int records, const std::function<int(int)>& remap) {
    changing_ = true;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int oldBase = base_;
    records_ = records;
    base_ = std::clamp(first, 0, records_ - windowRows());
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
        const int row = rowOf(remap(oldBase + i.row()));
        to << (row >= 0 ? index(row, i.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    changing_ = false;
}

int DatasetModel::datasetRow(int row) const {
    if (windowed_)
        return base_ + row;
    if (pendingRow_ < 0)
        return row;
    if (pendingDelta_ > 0)
        return row >= pendingRow_ ? row + 1 : row;
    if (row == pendingRow_)
        return -1;
    return row > pendingRow_ ? row - 1 : row;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : windowRows();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= windowRows() || index.column() >= fields_.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
        return {};
    store::Dataset* ds = dataSet();
    if (!ds || !ds->active())
        return {};
    const int row = datasetRow(index.row());
    // A window grown at the end of the records has rows past them for a moment.
    if (row < 0 || (windowed_ && row >= records_))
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
