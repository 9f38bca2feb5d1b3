#include "dataset.h"

#include "dataset_p.h"
#include "schema.h"

namespace store {
namespace {

const QString kClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString kOpen = QStringLiteral("Cannot perform this operation on an open dataset");
const QString kReadOnly = QStringLiteral("Cannot modify a read-only dataset");
const QString kNotEditing = QStringLiteral("Dataset not in edit or insert mode");
const QString kEmpty = QStringLiteral("Cannot perform this operation on an empty dataset");
const QString kNoSql = QStringLiteral("No SQL statement available");

const QByteArray kMarkUtf8 = QString::fromUcs4(&kKeyMark, 1).toUtf8();

} // namespace

// --- row source defaults

qsizetype RowSource::update(qsizetype, const QVariantList&, const QVariantList&,
                            const QList<bool>&) {
    throw Error(kReadOnly);
}
qsizetype RowSource::insert(const QVariantList&, const QList<bool>&) {
    throw Error(kReadOnly);
}
void RowSource::remove(qsizetype) {
    throw Error(kReadOnly);
}

bool keyHasPrefix(const QByteArray& key, const QByteArray& prefixKey) {
    // "c" must not find "ç" (c + mark): the next letter may not be a mark.
    return key.startsWith(prefixKey) &&
           !QByteArrayView(key).sliced(prefixKey.size()).startsWith(kMarkUtf8);
}

qsizetype RowSource::find(int field, const QString& text) {
    const QByteArray prefix = sortKey(text);
    for (qsizetype pos = 0, n = count(); pos < n; ++pos) {
        const QVariant v = row(pos).value(field);
        if (!v.isNull() && keyHasPrefix(sortKey(valueText(v)), prefix))
            return pos;
    }
    return -1;
}

// --- Impl

qsizetype Dataset::Impl::count() const {
    if (!rows)
        return 0;
    return rows->count() + (state == State::Insert ? 1 : 0);
}

QVariantList Dataset::Impl::values(qsizetype row) const {
    if (isNewRow(row) || (state == State::Edit && row == current))
        return buffer;
    return rows->row(storedRow(row));
}

// --- Dataset

Dataset::Dataset(const QString& name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    setObjectName(name);
}

Dataset::~Dataset() = default;

void Dataset::setDatabaseName(const QString& directory) {
    if (active())
        throw DatasetError(name(), kOpen);
    d->databaseName = directory;
}

QString Dataset::databaseName() const {
    return d->databaseName;
}

void Dataset::setActive(bool on) {
    if (on == active())
        return;
    if (on) {
        openCursor(); // sets d->rows or throws
        d->state = State::Browse;
        d->current = d->rows->empty() ? -1 : 0;
    } else {
        // Closing drops an unposted record.
        d->rows.reset();
        d->state = State::Inactive;
        d->current = -1;
    }
    d->buffer.clear();
    d->original.clear();
    d->dirty.clear();
    emit stateChanged();
    emit rowsReset();
    emit currentChanged();
}

State Dataset::state() const {
    return d->state;
}

bool Dataset::canModify() const {
    return active() && d->rows->canModify();
}

bool Dataset::modified() const {
    return (d->state == State::Edit || d->state == State::Insert) && d->dirty.contains(true);
}

int Dataset::recordCount() const {
    return int(d->count());
}
int Dataset::recNo() const {
    return active() ? int(d->current) : -1;
}
// There is no row just when there is no current one; the end is found
// without counting the rows where the rows read so far go past the current.
bool Dataset::bof() const {
    return d->current <= 0;
}
bool Dataset::eof() const {
    if (d->current < 0)
        return true;
    const qsizetype own = d->state == State::Insert ? 1 : 0;
    if (d->current < d->rows->countAtLeast() + own - 1)
        return false;
    return d->current == d->count() - 1;
}
bool Dataset::isEmpty() const {
    return d->current < 0;
}

namespace {
void checkActive(const Dataset& ds) {
    if (!ds.active())
        throw DatasetError(ds.name(), kClosed);
}
} // namespace

void Dataset::go(qsizetype row) {
    const qsizetype n = d->count();
    if (n == 0)
        return;
    row = qBound<qsizetype>(0, row, n - 1);
    if (row != d->current) {
        d->current = row;
        emit currentChanged();
    }
}

void Dataset::first() {
    checkActive(*this);
    checkBrowseMode();
    go(0);
}

void Dataset::last() {
    checkActive(*this);
    checkBrowseMode();
    go(d->count() - 1);
}

void Dataset::prior() {
    moveBy(-1);
}
void Dataset::next() {
    moveBy(1);
}

void Dataset::moveBy(int distance) {
    checkActive(*this);
    checkBrowseMode(); // may move the record; the distance counts from its new place
    go(d->current + distance);
}

void Dataset::moveTo(int row) {
    checkActive(*this);
    qsizetype target = row;
    if (d->state != State::Browse) {
        // The row is given as the grid shows it now; finishing the record
        // may shift the rows, so follow the record that stands there.
        const bool toSelf = d->isNewRow(row) || (d->state == State::Edit && row == d->current);
        const qsizetype stored = d->storedRow(row);
        const bool known = stored >= 0 && stored < d->rows->count();
        const qint64 id = known ? d->rows->identity(stored) : 0;
        checkBrowseMode();
        if (toSelf)
            return;
        if (known) {
            const qsizetype at = d->rows->positionOf(id, stored);
            target = at >= 0 ? at : stored;
        }
    }
    go(target);
}

QStringList Dataset::fieldNames() const {
    return active() ? d->rows->fields : QStringList();
}

namespace {
int fieldIndex(const Dataset& ds, const QStringList& fields, const QString& field) {
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw DatasetError(ds.name(), QStringLiteral("Field '%1' not found").arg(field));
}
} // namespace

int Dataset::fieldSize(const QString& field) const {
    if (!active())
        return 0;
    return d->rows->sizes.value(fieldIndex(*this, d->rows->fields, field));
}

QString Dataset::fieldText(const QString& field) const {
    checkActive(*this);
    const int i = fieldIndex(*this, d->rows->fields, field);
    if (d->current < 0)
        return QString();
    return valueText(d->values(d->current).value(i));
}

QString Dataset::rowText(int row, const QString& field) const {
    checkActive(*this);
    const int i = fieldIndex(*this, d->rows->fields, field);
    if (row < 0 || row >= d->count())
        return QString();
    return valueText(d->values(row).value(i));
}

void Dataset::setFieldText(const QString& field, const QString& text) {
    checkActive(*this);
    if (d->state == State::Browse)
        throw DatasetError(name(), kNotEditing);
    const int i = fieldIndex(*this, d->rows->fields, field);
    if (valueText(d->buffer[i]) == text)
        return;
    // An empty field is stored blank (NULL), as the old table kept it.
    d->buffer[i] = text.isEmpty() ? QVariant() : QVariant(text);
    d->dirty[i] = true;
    emit fieldChanged();
}

namespace {
void checkCanModify(const Dataset& ds) {
    if (!ds.canModify())
        throw DatasetError(ds.name(), kReadOnly);
}
} // namespace

void Dataset::beginInsert(qsizetype row) {
    d->beforeInsert = d->current;
    d->insertPos = row;
    const qsizetype fields = d->rows->fields.size();
    d->buffer = QVariantList(fields);
    d->original = d->buffer;
    d->dirty = QList<bool>(fields, false);
    d->state = State::Insert;
    d->current = row;
    emit stateChanged();
    emit currentChanged();
}

void Dataset::insert() {
    checkActive(*this);
    checkCanModify(*this);
    checkBrowseMode();
    beginInsert(d->current < 0 ? 0 : d->current);
}

void Dataset::append() {
    checkActive(*this);
    checkCanModify(*this);
    checkBrowseMode();
    beginInsert(d->rows->count());
}

void Dataset::edit() {
    checkActive(*this);
    if (d->state != State::Browse)
        return;
    checkCanModify(*this);
    if (d->count() == 0) {
        beginInsert(0);
        return;
    }
    // Locked first, so that what is read stays so for every program that
    // honours the lock; post still checks it, for those that do not.
    d->rows->lock(d->current);
    QVariantList fresh;
    try {
        fresh = d->rows->reread(d->current);
    } catch (const GoneError&) {
        // The view was behind the table: it is read again, as refresh()
        // reads it, so that no row stands where the word was.
        d->rows->unlock();
        reloadRows();
        emit rowsReset();
        emit currentChanged();
        throw;
    } catch (...) {
        d->rows->unlock();
        throw;
    }
    d->buffer = fresh;
    d->original = fresh;
    d->dirty = QList<bool>(fresh.size(), false);
    d->state = State::Edit;
    emit stateChanged();
    emit fieldChanged();
}

void Dataset::post() {
    checkActive(*this);
    if (d->state == State::Browse)
        return;
    if (d->state == State::Edit && !modified()) {
        d->rows->unlock();
        d->state = State::Browse;
        emit stateChanged();
        return;
    }
    // A refused write throws here and leaves the record as it is, locked.
    const qsizetype at = d->state == State::Edit
                             ? d->rows->update(d->current, d->original, d->buffer, d->dirty)
                             : d->rows->insert(d->buffer, d->dirty);
    d->rows->unlock();
    d->state = State::Browse;
    d->current = at;
    d->buffer.clear();
    d->original.clear();
    d->dirty.clear();
    emit stateChanged();
    emit currentChanged();
}

void Dataset::cancel() {
    checkActive(*this);
    if (d->state == State::Browse)
        return;
    const bool wasInsert = d->state == State::Insert;
    d->state = State::Browse;
    d->buffer.clear();
    d->original.clear();
    d->dirty.clear();
    if (wasInsert) {
        d->current = qMin(d->beforeInsert, d->rows->count() - 1);
        emit stateChanged();
        emit currentChanged();
        return;
    }
    d->rows->unlock();
    // Shows what is stored now. A word another program deleted meanwhile
    // (one that ignores the locks) is not shown blank: the view is read
    // again, and shows the table as it is.
    const bool gone = !d->rows->reloadRow(d->current);
    if (gone)
        reloadRows();
    emit stateChanged();
    if (gone) {
        emit rowsReset();
        emit currentChanged();
    } else {
        emit fieldChanged();
    }
}

void Dataset::remove() {
    checkActive(*this);
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    checkCanModify(*this);
    if (d->count() == 0)
        throw DatasetError(name(), kEmpty);
    const qsizetype at = d->current;
    d->rows->remove(at);
    const bool wasEdit = d->state == State::Edit;
    d->state = State::Browse;
    d->buffer.clear();
    d->original.clear();
    d->dirty.clear();
    d->current = qMin(at, d->rows->count() - 1);
    if (wasEdit)
        emit stateChanged();
    emit currentChanged();
}

void Dataset::refresh() {
    checkActive(*this);
    checkBrowseMode();
    reloadRows();
    emit rowsReset();
    emit currentChanged();
}

void Dataset::reloadRows() {
    const qsizetype was = d->current;
    const qint64 id = was >= 0 ? d->rows->identity(was) : 0;
    d->rows->reload();
    const qsizetype n = d->rows->count();
    // The current record stays current; gone, the one now in its place.
    qsizetype at = was >= 0 ? d->rows->positionOf(id, was) : 0;
    if (at < 0)
        at = was;
    d->current = n == 0 ? -1 : qBound<qsizetype>(0, at, n - 1);
}

bool Dataset::locate(const QString& field, const QString& text) {
    checkActive(*this);
    checkBrowseMode();
    const qsizetype at = d->rows->find(fieldIndex(*this, d->rows->fields, field), text);
    if (at < 0)
        return false;
    go(at);
    emit located();
    return true;
}

void Dataset::checkBrowseMode() {
    checkActive(*this);
    if (d->state == State::Edit || d->state == State::Insert) {
        if (modified())
            post();
        else
            cancel();
    }
}

QVariantList cachedRow(QCache<qint64, QVariantList>& cache, qint64 id, qsizetype fieldCount,
                       const std::function<QVariantList()>& fetch) {
    if (const QVariantList* cached = cache.object(id))
        return *cached;
    QVariantList values;
    try {
        values = fetch();
    } catch (const BusyError&) {
        throw;
    } catch (const Error&) {
        cache.insert(id, new QVariantList(fieldCount));
        throw;
    }
    if (values.isEmpty())
        values = QVariantList(fieldCount);
    cache.insert(id, new QVariantList(values));
    return values;
}

// --- Query

Query::Query(const QString& name, QObject* parent) : Dataset(name, parent) {}
Query::~Query() = default;

void Query::setSql(const QString& sql) {
    close();
    d->sql = sql;
    d->params.clear();
    d->searchPlan.reset();
}

QString Query::sql() const {
    return d->sql;
}

void Query::clearSql() {
    setSql(QString());
}

void Query::setParam(const QString& name, const QString& text) {
    for (auto& p : d->params) {
        if (p.first == name) {
            p.second = text;
            return;
        }
    }
    d->params.append({name, text});
}

void Query::setSearchPlan(std::shared_ptr<const SearchPlan> plan) {
    close();
    d->searchPlan = std::move(plan);
}

void Query::openCursor() {
    if (d->sql.trimmed().isEmpty())
        throw DatasetError(name(), kNoSql);
    d->rows = openQueryRows(d->databaseName, d->sql, d->params, d->searchPlan);
}

// --- Table

Table::Table(const QString& name, QObject* parent) : Dataset(name, parent) {
    d->tableName = QLatin1String(kTableFile);
    d->indexName = QLatin1String(kIndexName);
}

Table::~Table() = default;

void Table::setTableName(const QString& fileName) {
    if (active())
        throw DatasetError(name(), kOpen);
    d->tableName = fileName;
}

void Table::setIndexName(const QString& index) {
    if (active())
        throw DatasetError(name(), kOpen);
    d->indexName = index;
}

bool Table::readOnly() const {
    return active() && !d->rows->canModify();
}

void Table::openCursor() {
    d->rows = openTableRows(d->databaseName, d->tableName, d->indexName);
}

} // namespace store
