// Fuzz target of the search statements: any bytes are a text typed or
// pasted into the search box (UTF-8, broken sequences replaced; an input
// that begins with 0xFF is UTF-16 instead, so lone surrogates get through),
// lower-cased as the window does. For both modes the rows of the statement
// the store builds must be exactly, and in the same order, the rows of a
// plain full scan with the same LIKE rule: none lost to the key range or the
// trigram index, none added. The statement runs twice: as built, always
// through the index it names, and through setSearchStatement() and the
// search view, as the window runs it.
//
// Built with clang's -fsanitize=fuzzer this is a libFuzzer target; built
// with FUZZ_STANDALONE it is a bounded mutation runner (runner.h).
#include "searchtable.h"
#include "store/dataset.h"
#include "store/engine.h"
#include "store/error.h"
#include "store/search.h"
#include "store/textrules.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

using fuzztable::Rows;

struct Fixture {
    QTemporaryDir dir;
    fuzztable::SearchTable table{dir.path()};
    store::Query query{QStringLiteral("Query1")};

    Fixture() { query.setDatabaseName(dir.path()); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The search view as the window opens it; its rows as the fixture's rowids
// (the view shows fields, and every row of the fixture differs).
Rows throughView(Fixture& f, const store::SearchStatement& statement) {
    Rows r;
    try {
        store::setSearchStatement(f.query, statement);
        f.query.open();
        for (int row = 0, n = f.query.recordCount(); row < n; ++row) {
            QStringList fields;
            for (const char* name : {"Kelime", "Anlam1", "Anlam2"})
                fields << f.query.rowText(row, QLatin1String(name));
            r.ids << f.table.rowid(fields);
        }
    } catch (const store::Error& e) {
        r.error = e.message();
    }
    f.query.close();
    return r;
}

bool runOne(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    const QString text = store::asciiLower(fuzztable::typedText(data, size));

    bool ok = true;
    for (const store::SearchMode mode : {store::ByWord, store::ByMeaning}) {
        const store::SearchStatement statement = store::searchStatement(text, mode);
        const Rows expected = f.table.reference(text, mode);
        const Rows built = fuzztable::select(f.table.db(), statement.sql, statement.params);
        const Rows viewed = throughView(f, statement);
        // No text may make the statement fail (it is a bound value).
        if (built == expected && viewed == expected && expected.error.isEmpty())
            continue;
        ok = false;
        std::fprintf(stderr,
                     "mode %d, text %s\n  statement: %s\n  reference: %s\n  built:     "
                     "%s\n  view:      %s\n",
                     mode, text.left(200).toUtf8().toPercentEncoding(" %*_'\"").constData(),
                     qPrintable(statement.sql.left(400)), qPrintable(fuzztable::describe(expected)),
                     qPrintable(fuzztable::describe(built)),
                     qPrintable(fuzztable::describe(viewed)));
    }
    return ok;
}

} // namespace

#ifndef FUZZ_STANDALONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!runOne(data, size))
        __builtin_trap();
    return 0;
}

#else

#include "runner.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return fuzz::runnerMain(argc, argv,
                            {"fuzz_search", QStringLiteral(FUZZ_CORPUS "/search"),
                             QStringLiteral(FUZZ_CORPUS "/search.dict"), 4096,
                             [](const QByteArray& input) {
                                 // An exact-size copy, so that reading past the end is caught.
                                 std::vector<uint8_t> exact(input.begin(), input.end());
                                 return runOne(exact.data(), exact.size());
                             }});
}

#endif
