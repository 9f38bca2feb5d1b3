#include "wordtable.h"

#include "progress.h"
#include "store/engine.h"
#include "store/error.h"
#include "store/paradox/paradoxreader.h"
#include "store/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <climits>
#include <memory>
#include <sqlite3.h>

using store::Error;

namespace tools {
namespace {

const QStringList kFields = {QStringLiteral("Kelime"), QStringLiteral("Anlam1"),
                             QStringLiteral("Anlam2")};

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct Finalize {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

QString engineMessage(sqlite3* db) {
    QString text = QString::fromUtf8(sqlite3_errmsg(db));
    // The engine's text blames the file, which may well be writable.
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_DIRECTORY)
        text += QStringLiteral(" (the folder is read-only: the database engine writes a journal "
                               "file beside the table while it changes it)");
    return text;
}

// The engine takes "file:" names as URIs; an absolute path never is one.
Db openDb(const QString& path, int flags) {
    sqlite3* raw = nullptr;
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // One thread only, so the connection needs no mutex of its own.
    const int rc = sqlite3_open_v2(name.constData(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("%1: %2").arg(
            path, raw ? engineMessage(raw) : QString::fromUtf8(sqlite3_errstr(rc))));
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 2000);
    return db;
}

Statement prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw Error(engineMessage(db));
    return Statement(st);
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Error(engineMessage(db));
}

QString columnText(sqlite3_stmt* st, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

// What a file holds of the word table, as far as import and export need it.
struct Shape {
    QStringList problems;
    QHash<QString, int> sizes; // declared size of each field present, 0 for none
};

// The table's type as declared ("VARCHAR(40)") gives a field's size.
int declaredSize(const QString& type) {
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const QRegularExpressionMatch m = size.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Table and field names are case-blind in the engine, so the look-ups are.
Shape tableShape(sqlite3* db) {
    Shape shape;
    Statement table = prepare(db, QStringLiteral("SELECT type FROM sqlite_schema "
                                                 "WHERE name = ?1 COLLATE NOCASE"));
    sqlite3_bind_text(table.get(), 1, store::kTableName, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(table.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw Error(engineMessage(db));
    if (rc == SQLITE_DONE) {
        shape.problems << QStringLiteral("table %1 is missing").arg(store::kTableName);
        return shape;
    }
    if (columnText(table.get(), 0) != QLatin1String("table")) {
        shape.problems << QStringLiteral("%1 is a %2, not a table")
                              .arg(store::kTableName, columnText(table.get(), 0));
        return shape;
    }
    Statement info = prepare(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    sqlite3_bind_text(info.get(), 1, store::kTableName, -1, SQLITE_STATIC);
    QHash<QString, int> found;
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        found.insert(columnText(info.get(), 0).toLower(), declaredSize(columnText(info.get(), 1)));
    for (const QString& field : kFields) {
        const auto it = found.constFind(field.toLower());
        if (it == found.cend())
            shape.problems << QStringLiteral("field %1 is missing").arg(field);
        else
            shape.sizes.insert(field, *it);
    }
    return shape;
}

// The file's name before each message of the engine about it.
template <typename F> auto inFile(const QString& file, F&& work) {
    try {
        return work();
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1: %2").arg(file, e.message()));
    }
}

Shape requireShape(const QString& file, sqlite3* db) {
    Shape shape = inFile(file, [&] { return tableShape(db); });
    if (!shape.problems.isEmpty())
        throw Error(QStringLiteral("%1: not a word table: %2")
                        .arg(file, shape.problems.join(QStringLiteral("; "))));
    return shape;
}

// Checks one field's text against the table; an empty string when it may go in.
QString fieldFault(size_t i, const QString& text, const Shape& shape) {
    if (i == 0 && text.trimmed().isEmpty())
        return QStringLiteral("an empty headword");
    const int size = shape.sizes.value(kFields[i]);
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
    for (size_t i = 0; i < record.fields.size(); ++i) {
        utf8.resetState();
        const QString text = utf8.decode(record.fields[i]);
        if (utf8.hasError())
            return QStringLiteral("%1 is not valid UTF-8").arg(kFields[i]);
        if (QString fault = fieldFault(i, text, shape); !fault.isEmpty())
            return fault;
    }
    return {};
}

qint64 countWords(sqlite3* db) {
    Statement count = prepare(
        db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(store::kTableName)));
    if (sqlite3_step(count.get()) != SQLITE_ROW)
        throw Error(engineMessage(db));
    return sqlite3_column_int64(count.get(), 0);
}

// The word table of an import, opened with a transaction begun, the file
// made first if it did not exist. Nothing is kept unless commit() is
// reached: going away before that rolls back and removes a file made here.
class ImportTarget {
public:
    ImportTarget(const QString& file, ImportResult& result) : m_file(file), m_result(result) {
        if (!QFileInfo::exists(file)) {
            createWordFile(file);
            result.created = true;
        }
        try {
            open();
        } catch (...) {
            discard();
            throw;
        }
    }
    ~ImportTarget() { discard(); }
    ImportTarget(const ImportTarget&) = delete;
    ImportTarget& operator=(const ImportTarget&) = delete;

    const Shape& shape() const { return m_shape; }
    sqlite3_stmt* statement() const { return m_insert.get(); }

    // Writes the row bound to statement(); where names the source record in
    // the message when the table refuses it.
    void insert(const QString& where) {
        if (const int rc = sqlite3_step(m_insert.get()); rc != SQLITE_DONE) {
            // A constraint the table was given by hand is the record's fault.
            if ((rc & 0xff) == SQLITE_CONSTRAINT)
                throw Error(QStringLiteral("%1: %2").arg(where, engineMessage(m_db.get())));
            throw Error(QStringLiteral("%1: %2").arg(m_file, engineMessage(m_db.get())));
        }
        sqlite3_reset(m_insert.get());
        ++m_result.added;
        progressStep();
    }

    void commit() {
        m_insert.reset();
        inFile(m_file, [&] {
            for (const QString& sql : std::as_const(m_deferred))
                exec(m_db.get(), sql.toUtf8().constData());
            if (m_rebuildMeaningIndex)
                store::createMeaningIndex(m_db.get());
        });
        if (sqlite3_exec(m_db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("%1: %2").arg(m_file, engineMessage(m_db.get())));
        m_inTransaction = false;
        m_keep = true;
        m_result.total = countWords(m_db.get());
    }

private:
    void open() {
        m_db = openDb(m_file, SQLITE_OPEN_READWRITE);
        if (sqlite3_db_readonly(m_db.get(), "main") == 1)
            throw Error(QStringLiteral("%1: the file is read-only").arg(m_file));
        m_shape = requireShape(m_file, m_db.get());
        // A large cache keeps the index pages of a big import in memory.
        exec(m_db.get(), "PRAGMA cache_size = -65536");
        if (sqlite3_exec(m_db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("%1: %2").arg(m_file, engineMessage(m_db.get())));
        m_inTransaction = true;
        inFile(m_file, [&] { deferIndexes(); });
        m_insert = inFile(m_file, [&] {
            return prepare(m_db.get(), QStringLiteral("INSERT INTO %1 (Kelime, Anlam1, Anlam2) "
                                                      "VALUES (?1, ?2, ?3)")
                                           .arg(QLatin1String(store::kTableName)));
        });
    }

    // Into an empty table, building the indexes once after the rows are in
    // is several times faster than keeping them up to date row by row (the
    // sort key is the cost). Same transaction, same statements: a reader
    // never sees the table without them.
    void deferIndexes() {
        if (countWords(m_db.get()) != 0)
            return;
        Statement list = prepare(m_db.get(), QStringLiteral("SELECT name, sql FROM sqlite_schema "
                                                            "WHERE type = 'index' AND "
                                                            "tbl_name = ?1 COLLATE NOCASE AND "
                                                            "sql IS NOT NULL"));
        sqlite3_bind_text(list.get(), 1, store::kTableName, -1, SQLITE_STATIC);
        QStringList names;
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            names << columnText(list.get(), 0);
            m_deferred << columnText(list.get(), 1);
        }
        list.reset();
        for (const QString& name : std::as_const(names))
            exec(m_db.get(), QStringLiteral("DROP INDEX %1")
                                 .arg(store::quoteIdentifier(name))
                                 .toUtf8()
                                 .constData());
        // The meaning index likewise: filled in one pass it is built in
        // memory and written once, instead of a trigger's insert a row.
        if (store::hasMeaningIndex(m_db.get())) {
            store::dropMeaningIndex(m_db.get());
            m_rebuildMeaningIndex = true;
        }
    }

    void discard() noexcept {
        m_insert.reset();
        if (m_inTransaction)
            sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_inTransaction = false;
        m_db.reset();
        // A file made here and left unfilled would look like a success later.
        if (m_result.created && !m_keep)
            QFile::remove(m_file);
    }

    QString m_file;
    ImportResult& m_result;
    Db m_db;
    Shape m_shape;
    Statement m_insert;
    QStringList m_deferred; // CREATE INDEX statements to run again at commit
    bool m_rebuildMeaningIndex = false;
    bool m_inTransaction = false;
    bool m_keep = false;
};

QByteArrayView columnBytes(sqlite3_stmt* st, int column) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return QByteArrayView(text, text ? sqlite3_column_bytes(st, column) : 0);
}

void writeOut(QIODevice& out, QByteArray& buffer) {
    if (out.write(buffer) != buffer.size())
        throw Error(out.errorString());
    buffer.clear();
}

// Where sirala stands; adds to the report.
void checkIndex(sqlite3* db, CheckReport& report) {
    Statement index = prepare(db, QStringLiteral("SELECT tbl_name, sql FROM sqlite_schema "
                                                 "WHERE type = 'index' AND name = ?1 "
                                                 "COLLATE NOCASE"));
    sqlite3_bind_text(index.get(), 1, store::kIndexName, -1, SQLITE_STATIC);
    if (sqlite3_step(index.get()) != SQLITE_ROW) {
        report.problems << QStringLiteral("index %1 is missing").arg(store::kIndexName);
        return;
    }
    const QString table = columnText(index.get(), 0);
    if (table.compare(QLatin1String(store::kTableName), Qt::CaseInsensitive) != 0) {
        report.problems << QStringLiteral("index %1 belongs to table %2, not to %3")
                               .arg(store::kIndexName, table, store::kTableName);
        return;
    }
    const QString sql = columnText(index.get(), 1);
    Statement list = prepare(db, QStringLiteral("SELECT partial FROM pragma_index_list(?1) "
                                                "WHERE name = ?2 COLLATE NOCASE"));
    sqlite3_bind_text(list.get(), 1, store::kTableName, -1, SQLITE_STATIC);
    sqlite3_bind_text(list.get(), 2, store::kIndexName, -1, SQLITE_STATIC);
    if (sqlite3_step(list.get()) == SQLITE_ROW && sqlite3_column_int(list.get(), 0) != 0) {
        report.problems
            << QStringLiteral("index %1 is partial, so it leaves words out").arg(store::kIndexName);
        return;
    }
    if (store::isSortKeyIndexSql(sql))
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
    const auto exists = [&] {
        return Error(QStringLiteral("%1: the file exists; it is left as it is").arg(path));
    };
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw exists();
    // Made under a name of its own and renamed only when whole: a run killed
    // half-way must not leave a file without the table where one is looked
    // for, which a later import would refuse. Not a QTemporaryFile, whose
    // file only its owner could read.
    QFile file;
    for (int attempt = 0;; ++attempt) {
        file.setFileName(QStringLiteral("%1.%2.new")
                             .arg(path)
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (attempt == 9 || !QFileInfo::exists(file.fileName()))
            throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    const QString made = file.fileName();
    file.close();
    auto removeFile = qScopeGuard([&] { QFile::remove(made); });
    {
        Db db = openDb(made, SQLITE_OPEN_READWRITE);
        try {
            store::createWordTable(db.get());
        } catch (const Error& e) {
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
    QByteArray contents;
    QByteArrayView text;
    if (const uchar* mapped = input.size() > 0 ? input.map(0, input.size()) : nullptr) {
        text = QByteArrayView(reinterpret_cast<const char*>(mapped), input.size());
    } else {
        contents = input.readAll();
        if (input.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("%1: %2").arg(source, input.errorString()));
        text = contents;
    }

    ImportResult result;
    ImportTarget target(file, result);
    sqlite3_stmt* insert = target.statement();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    WordReader reader(text, format);
    SourceRecord record;
    while (reader.next(record)) {
        ++result.read;
        QString fault = record.error;
        if (fault.isEmpty())
            fault = recordFault(record, target.shape(), utf8);
        if (!fault.isEmpty()) {
            if (result.errors.size() < kMaxReportedErrors)
                result.errors.append({record.line, fault, {}});
            ++result.errorCount;
            continue;
        }
        if (result.errorCount > 0)
            continue; // nothing goes in now, but the rest is still checked
        for (int i = 0; i < 3; ++i) {
            const QByteArray& field =
                size_t(i) < record.fields.size() ? record.fields[size_t(i)] : QByteArray();
            sqlite3_bind_text(insert, i + 1, field.isEmpty() ? "" : field.constData(),
                              int(field.size()), SQLITE_STATIC);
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
    sqlite3_stmt* insert = target.statement();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    ForeignRecord record;
    SourceRecord checked;
    checked.fields.resize(3);
    while (next(record)) {
        const int number = int(qMin<qint64>(++result.read, INT_MAX));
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
        for (int i = 0; i < 3; ++i) {
            const QByteArray& field = record.fields[size_t(i)];
            sqlite3_bind_text(insert, i + 1, field.isEmpty() ? "" : field.constData(),
                              int(field.size()), SQLITE_STATIC);
        }
        target.insert(record.where);
    }
    if (result.errorCount == 0)
        target.commit();
    return result;
}

qint64 forEachWord(const QString& file, const TakeWord& take) {
    if (!QFileInfo::exists(file))
        throw Error(QStringLiteral("%1: no such file").arg(file));
    Db db = openDb(file, SQLITE_OPEN_READONLY);
    requireShape(file, db.get());
    // Mapped, the walk in the program's order reads its pages without a
    // system call each.
    sqlite3_exec(db.get(), "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    progressTotal(inFile(file, [&] { return countWords(db.get()); }));
    Statement select = inFile(file, [&] {
        return prepare(db.get(), QStringLiteral("SELECT Kelime, Anlam1, Anlam2 FROM %1 ORDER BY %2")
                                     .arg(QLatin1String(store::kTableName), store::orderBySql()));
    });
    qint64 count = 0;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        take(columnBytes(select.get(), 0), columnBytes(select.get(), 1),
             columnBytes(select.get(), 2));
        ++count;
        progressStep();
    }
    if (rc != SQLITE_DONE)
        throw Error(QStringLiteral("%1: %2").arg(file, engineMessage(db.get())));
    return count;
}

bool isLegacyTable(const QString& path) {
    QFile file(path);
    // Opening a directory succeeds, and reading it gives nothing.
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) &&
           paradox::looksLikeParadoxTable(file.read(2048));
}

ImportResult importLegacyWords(const QString& file, const QString& source, int codePage) {
    ImportResult result;
    try {
        // Opening checks the header and the whole chain of data blocks, so
        // most damage shows before a file is made.
        paradox::ParadoxReader reader;
        reader.open(source, codePage);
        result.codePage = reader.codePage();
        result.claimed = reader.headerRecordCount();
        progressTotal(result.claimed);

        ImportTarget target(file, result);
        sqlite3_stmt* insert = target.statement();
        paradox::LegacyWord word;
        while (reader.next(word)) {
            const int record = int(qMin<qint64>(++result.read, INT_MAX));
            const QString* fields[3] = {&word.kelime, &word.anlam1, &word.anlam2};
            QString fault;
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
            // The engine takes UTF-16 as it is and stores it as UTF-8.
            for (int i = 0; i < 3; ++i)
                sqlite3_bind_text16(insert, i + 1,
                                    fields[i]->isNull() ? static_cast<const void*>(u"")
                                                        : fields[i]->constData(),
                                    int(fields[i]->size() * 2), SQLITE_STATIC);
            target.insert(QStringLiteral("%1: record %2").arg(source).arg(record));
        }
        if (result.errorCount == 0)
            target.commit();
    } catch (const paradox::Error& e) {
        throw Error(e.message());
    }
    return result;
}

qint64 exportWords(const QString& file, QIODevice& out, Format format) {
    if (!QFileInfo::exists(file))
        throw Error(QStringLiteral("%1: no such file").arg(file));
    Db db = openDb(file, SQLITE_OPEN_READONLY);
    requireShape(file, db.get());
    Statement select = inFile(file, [&] {
        return prepare(db.get(), QStringLiteral("SELECT Kelime, Anlam1, Anlam2 FROM %1 ORDER BY %2")
                                     .arg(QLatin1String(store::kTableName), store::orderBySql()));
    });
    QByteArray buffer = headerLine(format);
    buffer.reserve(1 << 17);
    qint64 count = 0;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        appendRecord(buffer, format,
                     {columnBytes(select.get(), 0), columnBytes(select.get(), 1),
                      columnBytes(select.get(), 2)});
        ++count;
        progressStep();
        if (buffer.size() >= (1 << 16))
            writeOut(out, buffer);
    }
    if (rc != SQLITE_DONE)
        throw Error(QStringLiteral("%1: %2").arg(file, engineMessage(db.get())));
    writeOut(out, buffer);
    return count;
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
        Db db = openDb(file, SQLITE_OPEN_READONLY);
        const Shape shape = tableShape(db.get());
        report.problems << shape.problems;
        if (!shape.problems.isEmpty())
            return report;
        checkIndex(db.get(), report);

        Statement check = prepare(db.get(), QStringLiteral("PRAGMA quick_check"));
        QStringList faults;
        int rc;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
            const QString line = columnText(check.get(), 0);
            if (line != QLatin1String("ok"))
                faults << line;
        }
        if (rc != SQLITE_DONE)
            faults << engineMessage(db.get());
        for (const QString& fault : std::as_const(faults).first(qMin(faults.size(), 10)))
            report.problems << QStringLiteral("damaged: %1").arg(fault);
        if (faults.size() > 10)
            report.problems << QStringLiteral("damaged: %1 more faults").arg(faults.size() - 10);

        report.wordCount = countWords(db.get());
    } catch (const Error& e) {
        report.problems << e.message();
    }
    if (!info.isWritable())
        report.notes << QStringLiteral("the file is read-only: words can be looked up, but "
                                       "not changed");
    report.usable = report.problems.isEmpty();
    return report;
}

} // namespace tools
