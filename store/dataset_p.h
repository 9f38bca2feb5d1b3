// Inside the datasets: the row sources behind a Query and a Table, and the
// state a Dataset keeps. Not for use outside store/.
#pragma once

#include "dataset.h"
#include "engine.h"

#include <QCache>
#include <QList>
#include <QPair>
#include <QVariantList>
#include <functional>
#include <memory>

namespace store {

// The stored rows a dataset shows, by position. A new record being inserted
// is the dataset's own and not counted here.
class RowSource {
public:
    virtual ~RowSource() = default;

    QStringList fields;
    QList<int> sizes;

    virtual qsizetype count() const = 0;
    // What count() would say about these, without counting every row.
    virtual bool empty() const { return count() == 0; }
    virtual qsizetype countAtLeast() const { return count(); }
    virtual QVariantList row(qsizetype pos) = 0; // one value per field
    virtual void reload() = 0;

    virtual bool canModify() const { return false; }
    // Editing a stored row: its lock, taken before the row is read afresh
    // and held until the edit ends (LockError while another program holds
    // it). A source that cannot be changed has none.
    virtual void lock(qsizetype) {}
    virtual void unlock() {}
    // The row as stored now, for editing; GoneError when it is gone.
    virtual QVariantList reread(qsizetype pos) { return row(pos); }
    // Writes return the record's position afterwards.
    virtual qsizetype update(qsizetype pos, const QVariantList& original,
                             const QVariantList& values, const QList<bool>& dirty);
    virtual qsizetype insert(const QVariantList& values, const QList<bool>& dirty);
    // Deletes the row (LockError while another program edits it), and lets
    // go of its lock when it was held.
    virtual void remove(qsizetype pos);
    // Reads the row again, what was cached of it dropped: false when another
    // program deleted it.
    virtual bool reloadRow(qsizetype) { return true; }

    // The first position whose field begins with text (key folding), or -1.
    virtual qsizetype find(int field, const QString& text);

    // A row's identity that survives other rows moving, and its position now.
    virtual qint64 identity(qsizetype pos) const { return pos; }
    virtual qsizetype positionOf(qint64, qsizetype hint) const { return hint; }
};

// The row being edited was deleted by another program.
class GoneError : public ConflictError {
public:
    using ConflictError::ConflictError;
};

// A row read through a cache of rows. A row gone meanwhile reads blank. A
// row the engine cannot read (a damaged page) is reported once and then
// reads blank too, so that drawing a list again does not bring the same
// error box back every time; a lock passes, so that is reported each time.
QVariantList cachedRow(QCache<qint64, QVariantList>& cache, qint64 id, qsizetype fieldCount,
                       const std::function<QVariantList()>& fetch);

std::unique_ptr<RowSource> openQueryRows(const QString& directory, const QString& sql,
                                         const QList<QPair<QString, QString>>& params,
                                         std::shared_ptr<const SearchPlan> plan);
std::unique_ptr<RowSource> openTableRows(const QString& directory, const QString& table,
                                         const QString& index);
// Begins counting a table on a worker thread, for the entry view and "*" to
// take up (table.cpp); nothing when its count is kept or being taken.
void countTableAhead(const QString& directory, const QString& table);

// Does the key of a text begin with the key of a prefix, on a letter boundary?
bool keyHasPrefix(const QByteArray& key, const QByteArray& prefixKey);

struct Dataset::Impl {
    QString databaseName;
    State state = State::Inactive;
    std::unique_ptr<RowSource> rows;
    qsizetype current = -1;

    // The record in Edit or Insert.
    QVariantList buffer;
    QVariantList original;
    QList<bool> dirty;
    qsizetype insertPos = -1;    // its row in Insert
    qsizetype beforeInsert = -1; // the current row before insert()/append()

    // Query settings.
    QString sql;
    QList<QPair<QString, QString>> params;
    std::shared_ptr<const SearchPlan> searchPlan;
    // Table settings.
    QString tableName;
    QString indexName;

    qsizetype count() const;
    bool isNewRow(qsizetype row) const { return state == State::Insert && row == insertPos; }
    qsizetype storedRow(qsizetype row) const {
        return state == State::Insert && row > insertPos ? row - 1 : row;
    }
    QVariantList values(qsizetype row) const;
};

} // namespace store
