/*
 * Moves words between SQLite word tables and text, caller-supplied records or old table files, and
 * creates, upgrades and checks such tables. The imports share one course: an ImportTarget opens
 * the file and begins a transaction, records are checked against the table's shape and inserted
 * one by one, and commit() runs only if no record had a fault. After the first fault nothing more
 * is inserted, but the rest is still checked so that the caller gets a full count. Reading and
 * exporting open the file read-only and walk it in the program's sort order. Failures are thrown
 * as Error, except in the check, which gathers them in its report.
 */
#include "wordtable.h"

#include "progress.h"
#include "store/connection.h"
#include "store/error.h"
#include "store/oldtable/oldtablereader.h"
#include "store/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringDecoder>
#include <climits>
#include <optional>
#include <sqlite3.h>

using store::Error;

namespace tools {
namespace {

using store::Connection;
using store::Statement;

const QStringList kFields = {QStringLiteral("Kelime"), QStringLiteral("Anlam1"),
                             QStringLiteral("Anlam2")};

// What a file holds of the word table, as far as import and export need it.
struct Shape {
    // Empty when the table can be used; requireShape() turns anything here into an error.
    QStringList problems;
    QHash<QString, int> sizes; // declared size of each field present, 0 for none
};

// Table and field names are case-blind in the engine, so the look-ups are.
Shape tableShape(Connection& db) {
    Shape shape;
    Statement table = db.prepareOnce(QStringLiteral("SELECT type FROM sqlite_schema "
                                                    "WHERE name = ?1 COLLATE NOCASE"));
    table.bind(1, QLatin1String(store::kTableName));
    if (!table.step()) {
        shape.problems << QStringLiteral("table %1 is missing").arg(store::kTableName);
        return shape;
    }
    // A view can carry the table's name as well, and is turned down here.
    if (table.text(0) != QLatin1String("table")) {
        shape.problems
            << QStringLiteral("%1 is a %2, not a table").arg(store::kTableName, table.text(0));
        return shape;
    }
    Statement info = db.prepareOnce(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    info.bind(1, QLatin1String(store::kTableName));
    QHash<QString, int> found;
    // Both sides of the look-up are lower-cased, so a column declared as KELIME is found for
    // Kelime; the sizes are then stored under the spelling in kFields, which fieldFault() looks
    // up.
    while (info.step())
        found.insert(info.text(0).toLower(), store::declaredSize(info.text(1)));
    for (const QString& field : kFields) {
        const auto it = found.constFind(field.toLower());
        if (it == found.cend())
            shape.problems << QStringLiteral("field %1 is missing").arg(field);
        else
            shape.sizes.insert(field, *it);
    }
    return shape;
}

Shape requireShape(const QString& file, Connection& db) {
    Shape shape = tableShape(db);
    // Joins the problems, so one message names every missing field at once.
    if (!shape.problems.isEmpty())
        throw Error(QStringLiteral("%1: not a word table: %2")
                        .arg(file, shape.problems.join(QStringLiteral("; "))));
    return shape;
}

// The schema's own steps work on the bare handle; their failures get the
// file line here.
template <typename F> void onFile(const Connection& db, F&& work) {
    try {
        work(db.handle());
    } catch (const Error& e) {
        throw db.error(e.message());
    }
}

// Checks one field's text against the table; an empty string when it may go in.
QString fieldFault(size_t i, const QString& text, const Shape& shape) {
    // Only the headword must have text; blanks alone do not count, but the text itself is not
    // trimmed. The meanings may be empty.
    if (i == 0 && text.trimmed().isEmpty())
        return QStringLiteral("an empty headword");
    const int size = shape.sizes.value(kFields[i]);
    // A size of 0 means no limit. text.size() counts UTF-16 units, which is never less than the
    // number of characters, so the costly conversion is made only when the units exceed the limit.
    // With a limit of 50, a text of 51 units that holds one surrogate pair has 50 characters and
    // passes.
    if (size > 0 && text.size() > size) {
        const qsizetype length = text.toUcs4().size();
        if (length > size)
            return QStringLiteral("%1 is %2 characters long; the table holds at most %3")
                .arg(kFields[i])
                .arg(length)
                .arg(size);
    }
    return {};
}

// Checks one record against the table; an empty string when it may go in.
QString recordFault(const SourceRecord& record, const Shape& shape, QStringDecoder& utf8) {
    // Needs at most three fields, since i also picks the name in kFields; WordReader::next() gives
    // a record with any other count an error, and importRecords() sizes its record to three.
    for (size_t i = 0; i < record.fields.size(); ++i) {
        // One decoder serves the whole import, so without this an error in one field would be
        // reported for those after it.
        utf8.resetState();
        const QString text = utf8.decode(record.fields[i]);
        if (utf8.hasError())
            return QStringLiteral("%1 is not valid UTF-8").arg(kFields[i]);
        if (QString fault = fieldFault(i, text, shape); !fault.isEmpty())
            return fault;
    }
    return {};
}

qint64 countWords(Connection& db) {
    Statement count = db.prepareOnce(
        QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(store::kTableName)));
    return count.step() ? count.int64(0) : 0;
}

// The word table of an import, opened with a transaction begun, the file
// made first if it did not exist. Nothing is kept unless commit() is
// reached: going away before that rolls back and removes a file made here.
class ImportTarget {
public:
    // Keeps a reference to result, so the caller's result must outlive this object. created is set
    // only once createWordFile() has returned; if that throws, there is nothing here to remove.
    ImportTarget(const QString& file, ImportResult& result) : file_(file), result_(result) {
        if (!QFileInfo::exists(file)) {
            createWordFile(file);
            result.created = true;
        }
        try {
            open();
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the rollback
            // and the removal of a new file have to be done here.
            discard();
            throw;
        }
    }
    ~ImportTarget() { discard(); }
    ImportTarget(const ImportTarget&) = delete;
    ImportTarget& operator=(const ImportTarget&) = delete;

    const Shape& shape() const { return shape_; }
    // The reference holds until commit(), which destroys the statement.
    Statement& statement() { return *insert_; }

    // Writes the row bound to statement(); where names the source record in
    // the message when the table refuses it.
    void insert(const QString& where) {
        if (const int rc = sqlite3_step(insert_->handle()); rc != SQLITE_DONE) {
            // A constraint the table was given by hand is the record's fault.
            if ((rc & 0xff) == SQLITE_CONSTRAINT)
                throw Error(QStringLiteral("%1: %2").arg(where, db_->message()));
            db_->fail();
        }
        // Makes the statement ready for the next row. This is the statement's own reset();
        // insert_.reset() in commit() and discard() destroys it instead.
        insert_->reset();
        ++result_.added;
        progressStep();
    }

    void commit() {
        // The order matters: the insert statement goes first, the indexes are made while the
        // transaction is still open, and the flags change only after COMMIT has succeeded. If an
        // index cannot be built, for instance, discard() still sees an open transaction and undoes
        // the rows as well.
        insert_.reset();
        for (const QString& sql : std::as_const(deferred_))
            db_->exec(sql);
        if (rebuildMeaningIndex_)
            onFile(*db_, store::createMeaningIndex);
        db_->exec(QStringLiteral("COMMIT"));
        inTransaction_ = false;
        keep_ = true;
        result_.total = countWords(*db_);
    }

private:
    void open() {
        db_.emplace(file_);
        if (db_->readOnly())
            throw Error(QStringLiteral("%1: the file is read-only").arg(file_));
        // Checked before the transaction begins, so a file with the wrong fields is refused before
        // anything in it is changed.
        shape_ = requireShape(file_, *db_);
        // A large cache keeps the index pages of a big import in memory.
        db_->exec(QStringLiteral("PRAGMA cache_size = -65536"));
        // Takes the write lock at once, so no other connection can add words between the
        // empty-table test in deferIndexes() and the inserts.
        db_->exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Set only after BEGIN has succeeded, so that discard() never rolls back a transaction
        // that was not begun.
        inTransaction_ = true;
        deferIndexes();
        // Prepared after the indexes are dropped, so it is compiled for the schema it will run on.
        insert_.emplace(db_->prepareOnce(QStringLiteral("INSERT INTO %1 (Kelime, Anlam1, Anlam2) "
                                                        "VALUES (?1, ?2, ?3)")
                                             .arg(QLatin1String(store::kTableName))));
    }

    // Into an empty table, building the indexes once after the rows are in
    // is several times faster than keeping them up to date row by row (the
    // sort key is the cost). Same transaction, same statements: a reader
    // never sees the table without them.
    void deferIndexes() {
        // With words already in the table the indexes stay and are kept up to date by each insert.
        if (countWords(*db_) != 0)
            return;
        QStringList names;
        {
            // The names and statements are gathered first and the query ends with this block, so
            // no read of sqlite_schema is open while the indexes are dropped. Indexes without SQL
            // are those SQLite makes itself for UNIQUE and PRIMARY KEY; they cannot be dropped and
            // are left alone.
            Statement list = db_->prepareOnce(
                QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND "
                               "tbl_name = ?1 COLLATE NOCASE AND sql IS NOT NULL"));
            list.bind(1, QLatin1String(store::kTableName));
            while (list.step()) {
                names << list.text(0);
                deferred_ << list.text(1);
            }
        }
        for (const QString& name : std::as_const(names))
            db_->exec(QStringLiteral("DROP INDEX %1").arg(store::quoteIdentifier(name)));
        // The meaning index likewise: filled in one pass it is built in
        // memory and written once, instead of a trigger's insert a row.
        if (store::hasMeaningIndex(db_->handle())) {
            onFile(*db_, store::dropMeaningIndex);
            rebuildMeaningIndex_ = true;
        }
    }

    // Runs after a successful commit too, where it only closes the file. The statement goes before
    // its connection, and the connection before the file is removed, as some platforms refuse to
    // delete an open file. The rollback uses the bare call because nothing may be thrown from
    // here; its result is ignored.
    void discard() noexcept {
        insert_.reset();
        if (inTransaction_)
            sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        inTransaction_ = false;
        db_.reset();
        // A file made here and left unfilled would look like a success later.
        if (result_.created && !keep_)
            QFile::remove(file_);
    }

    QString file_;
    ImportResult& result_;
    // Declared before insert_, so that members destroyed in reverse order let go of the statement
    // first.
    std::optional<Connection> db_;
    Shape shape_;
    std::optional<Statement> insert_;
    QStringList deferred_; // CREATE INDEX statements to run again at commit
    bool rebuildMeaningIndex_ = false;
    bool inTransaction_ = false;
    bool keep_ = false;
};

void writeOut(QIODevice& out, QByteArray& buffer) {
    // A short write counts as a failure, so a full disk cannot pass for a finished export.
    if (out.write(buffer) != buffer.size())
        throw Error(out.errorString());
    buffer.clear();
}

// Where sirala stands; adds to the report.
void checkIndex(Connection& db, CheckReport& report) {
    Statement index = db.prepareOnce(QStringLiteral("SELECT tbl_name, sql FROM sqlite_schema "
                                                    "WHERE type = 'index' AND name = ?1 "
                                                    "COLLATE NOCASE"));
    index.bind(1, QLatin1String(store::kIndexName));
    if (!index.step()) {
        report.problems << QStringLiteral("index %1 is missing").arg(store::kIndexName);
        return;
    }
    const QString table = index.text(0);
    if (table.compare(QLatin1String(store::kTableName), Qt::CaseInsensitive) != 0) {
        report.problems << QStringLiteral("index %1 belongs to table %2, not to %3")
                               .arg(store::kIndexName, table, store::kTableName);
        return;
    }
    const QString sql = index.text(1);
    Statement list = db.prepareOnce(QStringLiteral("SELECT partial FROM pragma_index_list(?1) "
                                                   "WHERE name = ?2 COLLATE NOCASE"));
    list.bind(1, QLatin1String(store::kTableName));
    list.bind(2, QLatin1String(store::kIndexName));
    if (list.step() && list.int64(0) != 0) {
        report.problems
            << QStringLiteral("index %1 is partial, so it leaves words out").arg(store::kIndexName);
        return;
    }
    if (store::isEarlierSortKeyIndexSql(sql))
        report.problems << QStringLiteral("index %1 was made by an earlier version of the "
                                          "program, whose sort key tells â, î and û from a, i "
                                          "and u; \"sarvelik-data upgrade\" makes it again")
                               .arg(store::kIndexName);
    else if (store::isSortKeyIndexSql(sql))
        report.notes << QStringLiteral("index %1 is the sort-key index: Turkish alphabetical "
                                       "order and fast prefix search")
                            .arg(store::kIndexName);
    else
        report.notes << QStringLiteral("index %1 is a plain index (%2), not the sort-key index: "
                                       "the program can use the table, but sorts and searches "
                                       "it slowly; export it and import it into a new file to "
                                       "get the sort-key index")
                            .arg(store::kIndexName, sql);
}

} // namespace

void createWordFile(const QString& path) {
    // Builds the same error for the test up front and for a name taken while the table was being
    // made.
    const auto exists = [&] {
        return Error(QStringLiteral("%1: the file exists; it is left as it is").arg(path));
    };
    // exists() follows links and is false for one whose target is gone, so links are asked about
    // separately.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw exists();
    // Made under a name of its own and renamed only when whole: a run killed
    // half-way must not leave a file without the table where one is looked
    // for, which a later import would refuse. Not a QTemporaryFile, whose
    // file only its owner could read.
    QFile file;
    for (int attempt = 0;; ++attempt) {
        // The number is written as eight hex digits: for the path words.db and the number 42 the
        // name is words.db.0000002a.new.
        file.setFileName(QStringLiteral("%1.%2.new")
                             .arg(path)
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        // Tries again only when the name was taken, ten attempts in all; another cause, such as a
        // folder that cannot be written, is reported at once.
        if (attempt == 9 || !QFileInfo::exists(file.fileName()))
            throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    const QString made = file.fileName();
    // Leaves an empty file, which SQLite opens as an empty database.
    file.close();
    // Removes the half-made file on every way out by exception, until the rename has succeeded.
    auto removeFile = qScopeGuard([&] { QFile::remove(made); });
    {
        // The block closes the connection before the file is renamed.
        Connection db(made);
        try {
            store::createWordTable(db.handle());
        } catch (const Error& e) {
            // Names the path the caller asked for instead of the temporary one.
            throw Error(QStringLiteral("%1: %2").arg(path, e.message()));
        }
    }
    // Renaming refuses a name that is taken, so a file made meanwhile stays.
    if (!QFile::rename(made, path)) {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            throw exists();
        throw Error(QStringLiteral("%1: cannot rename %2 to it").arg(path, made));
    }
    removeFile.dismiss();
}

ImportResult importWords(const QString& file, const QString& source, Format format) {
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: %2").arg(source, input.errorString()));
    // Declared out here because text may point into it until the import is done. A mapping
    // likewise lasts only while input lives, which is until this function returns.
    QByteArray contents;
    QByteArrayView text;
    // An empty source cannot be mapped; it, and a file whose mapping fails, is read into memory
    // instead.
    if (const uchar* mapped = input.size() > 0 ? input.map(0, input.size()) : nullptr) {
        text = QByteArrayView(reinterpret_cast<const char*>(mapped), input.size());
    } else {
        contents = input.readAll();
        if (input.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("%1: %2").arg(source, input.errorString()));
        text = contents;
    }
    return importWordText(file, text, source, format);
}

ImportResult importWordText(const QString& file, QByteArrayView text, const QString& source,
                            Format format) {
    ImportResult result;
    // Declared after result, which it refers to, and therefore destroyed before it. Leaving
    // without commit() rolls back the rows that went in before the first fault.
    ImportTarget target(file, result);
    Statement& insert = target.statement();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    WordReader reader(text, format);
    SourceRecord record;
    while (reader.next(record)) {
        ++result.read;
        QString fault = record.error;
        if (fault.isEmpty())
            fault = recordFault(record, target.shape(), utf8);
        if (!fault.isEmpty()) {
            // The list is capped, while errorCount goes on counting.
            if (result.errors.size() < kMaxReportedErrors)
                result.errors.append({record.line, fault, {}});
            ++result.errorCount;
            continue;
        }
        if (result.errorCount > 0)
            continue; // nothing goes in now, but the rest is still checked
        // Binds all three parameters for each row, as SQLite keeps bindings across a reset. A
        // record with two fields gets an empty QByteArray for the third, not the previous word's
        // Anlam2.
        for (int i = 0; i < 3; ++i) {
            const QByteArray& field =
                size_t(i) < record.fields.size() ? record.fields[size_t(i)] : QByteArray();
            insert.bindText(i + 1, QByteArrayView(field));
        }
        target.insert(QStringLiteral("%1:%2").arg(source, QString::number(record.line)));
    }
    if (result.errorCount == 0)
        target.commit();
    return result;
}

ImportResult importRecords(const QString& file, const NextRecord& next) {
    ImportResult result;
    ImportTarget target(file, result);
    Statement& insert = target.statement();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    ForeignRecord record;
    SourceRecord checked;
    checked.fields.resize(3);
    while (next(record)) {
        // Error entries take an int while the count is 64-bit, so record 3000000000 would be
        // reported as 2147483647 and not as a negative number.
        const int number = int(qMin<qint64>(++result.read, INT_MAX));
        // Copied into a SourceRecord so that recordFault() serves both kinds of import;
        // checked.line and checked.error are not used here.
        for (size_t i = 0; i < 3; ++i)
            checked.fields[i] = record.fields[i];
        const QString fault = recordFault(checked, target.shape(), utf8);
        if (!fault.isEmpty()) {
            if (result.errors.size() < kMaxReportedErrors)
                result.errors.append({number, fault, record.where});
            ++result.errorCount;
            continue;
        }
        if (result.errorCount > 0)
            continue;
        for (int i = 0; i < 3; ++i)
            insert.bindText(i + 1, QByteArrayView(record.fields[size_t(i)]));
        target.insert(record.where);
    }
    if (result.errorCount == 0)
        target.commit();
    return result;
}

qint64 forEachWord(const QString& file, const TakeWord& take) {
    if (!QFileInfo::exists(file))
        throw Error(QStringLiteral("%1: no such file").arg(file));
    Connection db(file, Connection::Mode::ReadOnly);
    requireShape(file, db);
    // Mapped, the walk in the program's order reads its pages without a
    // system call each.
    db.exec(QStringLiteral("PRAGMA mmap_size = 1073741824"));
    // Counted before the walk starts, so the progress line knows the total from the first word.
    progressTotal(countWords(db));
    Statement select =
        db.prepareOnce(QStringLiteral("SELECT Kelime, Anlam1, Anlam2 FROM %1 ORDER BY %2")
                           .arg(QLatin1String(store::kTableName), store::orderBySql()));
    qint64 count = 0;
    while (select.step()) {
        take(select.bytes(0), select.bytes(1), select.bytes(2));
        ++count;
        progressStep();
    }
    return count;
}

bool isLegacyTable(const QString& path) {
    // A file that cannot be opened gives false and no error.
    QFile file(path);
    // Opening a directory succeeds, and reading it gives nothing.
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) &&
           oldtable::looksLikeOldTable(file.read(2048));
}

ImportResult importLegacyWords(const QString& file, const QString& source, int codePage) {
    ImportResult result;
    // Opening checks the header and the whole chain of data blocks, so most
    // damage shows before a file is made.
    oldtable::OldTableReader reader;
    // Comes before the target, so a source that is refused here leaves the word file untouched and
    // creates none.
    reader.open(source, codePage);
    result.codePage = reader.codePage();
    result.claimed = reader.headerRecordCount();
    progressTotal(result.claimed);

    ImportTarget target(file, result);
    Statement& insert = target.statement();
    oldtable::LegacyWord word;
    while (reader.next(word)) {
        const int record = int(qMin<qint64>(++result.read, INT_MAX));
        const QString* fields[3] = {&word.kelime, &word.anlam1, &word.anlam2};
        QString fault;
        // The reader has already decoded the text, so fieldFault() is called directly without the
        // UTF-8 check; the loop ends at the first fault.
        for (size_t i = 0; i < 3 && fault.isEmpty(); ++i)
            fault = fieldFault(i, *fields[i], target.shape());
        if (!fault.isEmpty()) {
            if (result.errors.size() < kMaxReportedErrors)
                result.errors.append({record, fault, {}});
            ++result.errorCount;
            continue;
        }
        if (result.errorCount > 0)
            continue;
        for (int i = 0; i < 3; ++i)
            insert.bindText(i + 1, QStringView(*fields[i]));
        target.insert(QStringLiteral("%1: record %2").arg(source).arg(record));
    }
    if (result.errorCount == 0)
        target.commit();
    return result;
}

qint64 exportWords(const QString& file, QIODevice& out, Format format) {
    if (!QFileInfo::exists(file))
        throw Error(QStringLiteral("%1: no such file").arg(file));
    Connection db(file, Connection::Mode::ReadOnly);
    requireShape(file, db);
    Statement select =
        db.prepareOnce(QStringLiteral("SELECT Kelime, Anlam1, Anlam2 FROM %1 ORDER BY %2")
                           .arg(QLatin1String(store::kTableName), store::orderBySql()));
    // The heading is in the buffer from the start, so even a table without words gives a file that
    // names its fields. It is not part of the returned count.
    QByteArray buffer = headerLine(format);
    buffer.reserve(1 << 17);
    qint64 count = 0;
    while (select.step()) {
        appendRecord(buffer, format, {select.bytes(0), select.bytes(1), select.bytes(2)});
        ++count;
        progressStep();
        // Writes in pieces of 65536 bytes or a little more, so memory use does not grow with the
        // table; the call after the loop writes what is left.
        if (buffer.size() >= (1 << 16))
            writeOut(out, buffer);
    }
    writeOut(out, buffer);
    return count;
}

UpgradeResult upgradeWordFile(const QString& file) {
    if (!QFileInfo(file).isFile())
        throw Error(QStringLiteral("%1: no such file").arg(file));
    Connection db(file);
    requireShape(file, db);
    // Asked before any index is touched, to give a plain message instead of a failure half-way.
    if (db.readOnly())
        throw db.error(QStringLiteral("the file is read-only"));
    UpgradeResult result;
    onFile(db, [&](sqlite3* handle) { result.rebuilt = store::upgradeIndexes(handle); });
    result.words = countWords(db);
    return result;
}

CheckReport checkWordTable(const QString& file) {
    CheckReport report;
    const QFileInfo info(file);
    if (!info.exists()) {
        report.problems << QStringLiteral("no such file");
        return report;
    }
    if (!info.isFile()) {
        report.problems << QStringLiteral("not a file");
        return report;
    }
    try {
        Connection db(file, Connection::Mode::ReadOnly);
        const Shape shape = tableShape(db);
        report.problems << shape.problems;
        // Without the table and its fields the remaining checks have nothing to work on. Early
        // returns like this one leave usable at its default.
        if (!shape.problems.isEmpty())
            return report;
        checkIndex(db, report);
        if (store::hasEarlierMeaningIndex(db.handle()))
            report.problems << QStringLiteral("the meaning index %1 was made by an earlier "
                                              "version of the program, which keeps the "
                                              "circumflex; \"sarvelik-data upgrade\" makes it "
                                              "again")
                                   .arg(store::kMeaningIndexName);

        QStringList faults;
        // Heavy damage can make the check itself fail. Caught here, that becomes one more fault
        // beside those already listed, and the report goes on.
        try {
            Statement check = db.prepareOnce(QStringLiteral("PRAGMA quick_check"));
            while (check.step()) {
                // SQLite answers a sound file with the single row "ok" and otherwise gives a row
                // for each fault.
                if (check.text(0) != QLatin1String("ok"))
                    faults << check.text(0);
            }
        } catch (const Error&) {
            faults << db.message();
        }
        // With 25 faults the report shows ten of them and then "15 more faults".
        for (const QString& fault : std::as_const(faults).first(qMin(faults.size(), 10)))
            report.problems << QStringLiteral("damaged: %1").arg(fault);
        if (faults.size() > 10)
            report.problems << QStringLiteral("damaged: %1 more faults").arg(faults.size() - 10);

        report.wordCount = countWords(db);
    } catch (const Error& e) {
        report.problems << e.message();
    }
    // A note and not a problem, because looking words up still works; usable depends on problems
    // alone.
    if (!info.isWritable())
        report.notes << QStringLiteral("the file is read-only: words can be looked up, but "
                                       "not changed");
    report.usable = report.problems.isEmpty();
    return report;
}

} // namespace tools
