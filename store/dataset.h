// Datasets: the two views the windows work through, over one shared
// connection to the word table per data directory.
//
// A dataset is a cursor over an ordered set of records with a current record
// and a state. Rows are addressed by position 0 .. recordCount()-1; the grid
// asks for the few rows it shows, so nothing here reads every record.
//
// Finishing rule: first(), prior(), next(), last(), moveBy(), moveTo(),
// insert(), append(), refresh() and locate() first finish a record that is
// being edited or inserted: post() if a field was changed, else cancel().
// first/prior/next/last/moveBy then count from where the finished record
// stands; moveTo(row) goes to the record that stood at that row before.
//
// Order: both views list by store::orderBySql() (Turkish alphabet, case
// ignored, then Kelime, then rowid).
//
// Errors: an operation on a closed dataset throws DatasetError "Name: Cannot
// perform this operation on a closed dataset"; the read-only questions
// (state, recordCount, recNo, bof, eof, canModify, modified, fieldNames,
// fieldSize) answer for a closed dataset instead (Inactive, 0, -1, true,
// true, false, false, none, 0). Engine failures throw Error, BusyError (the
// word table locked by another program beyond a short wait), LockError (the
// record being edited by another program) or ConflictError; the dataset
// then keeps its state.
#pragma once

#include "error.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace store {

class Database;
struct SearchPlan;

enum class State { Inactive, Browse, Edit, Insert };

// Used by both views: component name, database name (the data directory),
// activation, navigation, field access and change notification.
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(const QString& name, QObject* parent = nullptr);
    ~Dataset() override;

    // The component name that prefixes this dataset's own errors ("Table1").
    QString name() const { return objectName(); }

    // The data directory. Changing it while active throws.
    void setDatabaseName(const QString& directory);
    QString databaseName() const;

    // Opening runs the statement or opens the table; a failure throws and
    // leaves the dataset inactive. Closing drops an unposted record.
    void setActive(bool active);
    bool active() const { return state() != State::Inactive; }
    void open() { setActive(true); }
    void close() { setActive(false); }

    State state() const;
    bool canModify() const; // false for a query and a read-only table
    bool modified() const;  // a field of the record in Edit/Insert changed

    // Rows. recordCount() is the number of rows the grid shows (in Insert
    // state it includes the new row); -1 when the engine cannot count.
    int recordCount() const;
    int recNo() const; // position of the current record, -1 when there is none
    bool bof() const;  // at the start (on the first record, or empty)
    bool eof() const;  // at the end (on the last record, or empty)
    bool isEmpty() const;

    void first();
    void prior();
    void next();
    void last();
    void moveBy(int distance);
    void moveTo(int row);

    // Field names of the record, in table order, and the declared size in
    // characters of a field (VARCHAR(40) gives 40; 0 when none is declared:
    // the grid then uses a display width of 20 characters and sets no limit
    // on its cell editor). The engine does not enforce the size.
    QStringList fieldNames() const;
    int fieldSize(const QString& field) const;

    // The current record's field as text ("" for NULL). Throws a
    // DatasetError on a closed dataset or an unknown field.
    QString fieldText(const QString& field) const;
    // The field of the record at a row, for drawing the grid.
    QString rowText(int row, const QString& field) const;

    // Sets a field of the current record; the dataset must be in Edit or
    // Insert (the data source's automatic editing calls edit() first). Only
    // a different text counts as a change; an empty text is written as NULL.
    void setFieldText(const QString& field, const QString& text);

    void insert(); // new blank record before the current one
    void append(); // new blank record after the last one
    // Browse -> Edit (an empty table: a new record). Locks the record for
    // writing until post() or cancel() (store/recordlock.h): LockError, and
    // nothing changes, while another program edits it. Then reads it afresh:
    // if another program deleted it, ConflictError, and the rows are read
    // again as refresh() reads them, the record in its place current.
    void edit();
    // Writes; the record then stands at its place in the order and stays
    // current, its lock released. An edited record is written only if the
    // row still holds what edit() read, else ConflictError and the record
    // stays in Edit with what was typed. A word of the entry view whose
    // headword is blank is refused (Error), the record staying in Edit or
    // Insert; a word already stored without one may still have its other
    // fields changed.
    void post();
    // Drops the changes, or the new record (the record current before
    // insert()/append() is current again), and releases the lock. If another
    // program deleted the edited record meanwhile, the rows are read again
    // as refresh() reads them.
    void cancel();
    // Deletes the current record (in Insert: cancel); the next one becomes
    // current, or the new last. A record already gone is no error; one that
    // another program is editing is refused (LockError).
    void remove();
    void refresh(); // reads the rows again; the current record stays current

    // Finds the first record in this dataset's order whose field begins with
    // text, case ignored the Turkish way. Found: it becomes current. Not
    // found: nothing moves.
    bool locate(const QString& field, const QString& text);

    // Finishes an unfinished record by the rule above.
    void checkBrowseMode();

signals:
    void stateChanged(); // state() changed
    // A new set of rows (open, close, refresh): re-read everything. Changes
    // of one record come as stateChanged and currentChanged, in that order,
    // with recordCount() already updated: insert()/append() add one row at
    // recNo(); cancelling the new record and remove() take one row away;
    // post() may move the record to another row (the rows between shift by
    // one), the count staying the same.
    void rowsReset();
    void currentChanged(); // the current record or its row changed
    void fieldChanged();   // a field of the current record changed
    // locate() found a record (after currentChanged when it moved there): a
    // list shows it in its middle row.
    void located();

protected:
    struct Impl;
    std::unique_ptr<Impl> d;
    virtual void openCursor() = 0; // sets the row source, or throws

private:
    void go(qsizetype row);
    void beginInsert(qsizetype row);
    void reloadRows();
};

// The search view: a read-only result of one select statement, fixed when it
// runs. User text reaches the statement only through bound parameters.
//
// The statement is one SELECT over the word table. How its rows are kept:
// - first column rowid (SELECT rowid, ... or SELECT rowid FROM ...) and the
//   other columns plain columns of the same table: only the rowids are kept,
//   and the fields are read by rowid as they are shown. With rowid alone the
//   fields are all the table's columns. Use this form for large results
//   (store/search.h builds it). Rows this program changes or deletes later
//   keep the values they had; rows other programs change show the change,
//   rows they delete show blank.
// - any other select: every row is kept whole in memory.
// recordCount() is the exact number of rows. locate() reads row by row.
// The whole table in its order (the plan's orderSql alone) is read as the
// entry view reads it, as far as it is asked for.
class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(const QString& name, QObject* parent = nullptr);
    ~Query() override;

    // Replacing the statement closes the query.
    void setSql(const QString& sql);
    QString sql() const;
    void clearSql(); // closes the query and empties the statement

    // Binds :name in the statement to text when it opens ("p" or ":p");
    // setSql() forgets the bindings. A parameter left unbound is NULL.
    void setParam(const QString& name, const QString& text);

    // The search that gives the statement's answer another way, for a
    // statement of rowids only (searchplan.h): its rowids are the rows.
    // setSql() forgets it.
    void setSearchPlan(std::shared_ptr<const SearchPlan> plan);

protected:
    void openCursor() override;
};

// The entry view: the word table through its index, for reading and writing,
// shared with other programs. A table the engine reports read-only is opened
// again read-only (canModify() false). Opening checks that the table and the
// index exist. It keeps the rowids in order (a few bytes a word), read from
// the index as far as they are asked for (the first rows at opening, the
// rest as they are shown and in idle time), and counts the rows when first
// asked; it reads the records shown through a small cache, and keeps its
// order itself across its own writes; changes by other programs show after
// refresh(), or as the order is read on past the rows read. A record being
// edited is locked against the other programs' edits and deletes; post()
// still checks that the row holds what edit() read, against programs that
// ignore the locks.
class Table : public Dataset {
    Q_OBJECT
public:
    explicit Table(const QString& name, QObject* parent = nullptr);
    ~Table() override;

    // The table's file name, whose base name names the table (default
    // "lekvor_tablo.DB"; the file opened is always the directory's
    // lekvor_tablo.DB), and the index (default "sirala"; "" checks none).
    void setTableName(const QString& fileName);
    void setIndexName(const QString& index);
    bool readOnly() const; // open read-only

protected:
    void openCursor() override;
};

} // namespace store
