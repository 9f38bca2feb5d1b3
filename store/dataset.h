// Datasets: the two views the windows work through, over one shared
// connection to the word table.
//
// A dataset is a cursor over an ordered set of records with a current record
// and a state. Rows are addressed by position 0 .. recordCount()-1; the grid
// asks for the few rows it shows, so nothing here reads every record.
//
// Finishing rule: first(), prior(), next(), last(), moveBy(), moveTo(),
// insert(), append(), refresh() and locate() first finish a record that is
// being edited or inserted: post() if a field was changed, else cancel().
#pragma once

#include "error.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace store {

class Database;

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
    bool canModify() const;   // false for a query and a read-only table
    bool modified() const;    // a field of the record in Edit/Insert changed

    // Rows. recordCount() is the number of rows the grid shows (in Insert
    // state it includes the new row); -1 when the engine cannot count.
    int recordCount() const;
    int recNo() const; // position of the current record, -1 when there is none
    bool bof() const;  // at the start (on the first record, or empty)
    bool eof() const;  // at the end (on the last record, or empty)
    bool isEmpty() const { return recordCount() == 0; }

    void first();
    void prior();
    void next();
    void last();
    void moveBy(int distance);
    void moveTo(int row);

    // Field names of the record, in table order, and the declared size in
    // characters of a field (VARCHAR(40) gives 40; 0 when none is declared).
    QStringList fieldNames() const;
    int fieldSize(const QString& field) const;

    // The current record's field as text ("" for NULL). Throws a
    // DatasetError on a closed dataset or an unknown field.
    QString fieldText(const QString& field) const;
    // The field of the record at a row, for drawing the grid.
    QString rowText(int row, const QString& field) const;

    // Sets a field of the current record; the dataset must be in Edit or
    // Insert (the data source's automatic editing calls edit() first).
    void setFieldText(const QString& field, const QString& text);

    void insert(); // new blank record before the current one
    void append(); // new blank record after the last one
    void edit();   // Browse -> Edit (an empty table: a new record)
    void post();   // write; the record then stands at its place and stays current
    void cancel(); // drop changes or the new record
    void remove(); // delete the current record (in Insert: cancel)
    void refresh();

    // Finds the first record in this dataset's order whose field begins with
    // text, case ignored the Turkish way. Found: it becomes current. Not
    // found: nothing moves.
    bool locate(const QString& field, const QString& text);

    // Finishes an unfinished record by the rule above.
    void checkBrowseMode();

signals:
    void stateChanged();   // state() changed
    void rowsReset();      // the set or order of rows changed: re-read all rows
    void currentChanged(); // another record became current
    void fieldChanged();   // a field of the current record changed

protected:
    struct Impl;
    std::unique_ptr<Impl> d;
    virtual void openCursor() = 0; // fills the row source for the current state
};

// The search view: a read-only result of one select statement, fixed when it
// runs. User text reaches the statement only through bound parameters.
class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(const QString& name, QObject* parent = nullptr);
    ~Query() override;

    // Replacing the statement closes the query.
    void setSql(const QString& sql);
    QString sql() const;
    void clearSql(); // closes the query and empties the statement

    // Binds :name in the statement to text.
    void setParam(const QString& name, const QString& text);

protected:
    void openCursor() override;
};

// The entry view: the word table through its index, for reading and writing,
// shared with other programs. A table the engine reports read-only is opened
// again read-only (canModify() false).
class Table : public Dataset {
    Q_OBJECT
public:
    explicit Table(const QString& name, QObject* parent = nullptr);
    ~Table() override;

    void setTableName(const QString& fileName); // "lekvor_tablo.DB"
    void setIndexName(const QString& index);    // "sirala"
    bool readOnly() const;

protected:
    void openCursor() override;
};

} // namespace store
