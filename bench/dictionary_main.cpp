// sarvelik-bench-dictionary: how fast the data command writes and reads
// StarDict and dictd dictionaries.
//
//   sarvelik-bench-dictionary [--words N] [--dir DIR] [--seed N]
//
// Makes a table of N made-up words in DIR (kept for the next run), then, for
// each format, exports it (sarvelik-data export TABLE OUT) and imports the
// export into a new file (sarvelik-data import NEW OUT), each timed whole.
// An import into a new file ends by building our own meaning index; that
// part is timed again apart (dropped and built anew on the imported file),
// and a second import goes into a new file made without the index, so the
// import's rate is given with and without it. Also checks that the imports
// took every word, so a short run is a test of the tools.
#include "store/error.h"
#include "store/schema.h"
#include "tools/datacommand.h"
#include "tools/formats/dictd.h"
#include "tools/formats/stardict.h"
#include "wordfile.h"
#include "wordgen.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// Seconds of processor time this process has had: on a shared machine the
// wall clock says more about the neighbours than about the work.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Timed {
    double wall = -1;
    double cpu = -1;
};

// The reader alone, every word read and dropped: the format's own part.
template <typename Reader> Timed readOnly(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    Reader reader(path);
    formats::Word w;
    while (reader.next(w)) {
    }
    return {double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpu};
}

double runTimed(const QStringList& args, QString& output) {
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const double cpu = cpuSeconds();
    const int code =
        tools::runDataCommand(QStringList{"sarvelik-data", "--quiet"} + args, out, err);
    output = QString::fromUtf8(out.data() + err.data());
    return code == 0 ? cpuSeconds() - cpu : -1;
}

// The meaning index of file, dropped and built again: what the import spent on it.
double meaningIndexSeconds(const QString& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK)
        return -1;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    store::dropMeaningIndex(db);
    const double cpu = cpuSeconds();
    store::createMeaningIndex(db);
    const double seconds = cpuSeconds() - cpu;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return seconds;
}

// A new, empty word table without the meaning index, which an import then
// leaves out: the import's own part, measured whole.
bool createWithoutMeaningIndex(const QString& file) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK;
    try {
        if (ok) {
            store::createWordTable(db);
            store::dropMeaningIndex(db);
        }
    } catch (const store::Error&) {
        ok = false;
    }
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qint64 words = 1000000;
    QString dir = QStringLiteral("bench-dictionary");
    std::uint64_t seed = 1;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--words"))
            words = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toULongLong();
        else {
            std::fprintf(stderr,
                         "usage: sarvelik-bench-dictionary [--words N] [--dir DIR] [--seed N]\n");
            return 2;
        }
    }
    QDir().mkpath(dir);
    const QString sourceDir =
        QDir(dir).filePath(QStringLiteral("table-%1-%2").arg(words).arg(seed));
    const QString table = QDir(sourceDir).filePath(QLatin1String(store::kTableFile));
    if (!QFile::exists(table)) {
        bench::WordGenerator gen(seed);
        qint64 made = 0;
        const bench::WrittenTable t = bench::writeWordTable(sourceDir, [&](bench::WordRecord& r) {
            if (made == words)
                return false;
            gen.next(r);
            ++made;
            return true;
        });
        std::printf("made %s: %lld words in %.1f s\n", qPrintable(table), t.words, t.seconds);
    }

    std::printf("Processor seconds of this process (user + system), and words per such second.\n");
    std::printf("%-9s %9s %9s %10s %9s %10s %9s %9s %10s %9s %10s\n", "format", "words", "export s",
                "export/s", "import s", "import/s", "meaning s", "without s", "without/s", "read s",
                "read/s");
    bool ok = true;
    const auto importAll = [&](const QString& file, const QString& from) {
        QString said;
        const double seconds = runTimed({"import", file, from}, said);
        if (seconds < 0 || !said.contains(QStringLiteral("%1 words added").arg(words))) {
            std::fprintf(stderr, "import of %s: %s", qPrintable(from), qPrintable(said));
            ok = false;
        }
        return seconds;
    };
    for (const QString& suffix : {QStringLiteral("ifo"), QStringLiteral("index")}) {
        const bool stardict = suffix == QLatin1String("ifo");
        // Each format in its own files: both would write export-N.dict.dz.
        const QString out = QDir(dir).filePath(QStringLiteral("export-%1-%2.%3")
                                                   .arg(words)
                                                   .arg(stardict ? "stardict" : "dictd", suffix));
        const QString back =
            QDir(dir).filePath(QStringLiteral("import-%1-%2.db").arg(words).arg(suffix));
        const QString bare =
            QDir(dir).filePath(QStringLiteral("import-%1-%2-bare.db").arg(words).arg(suffix));
        QFile::remove(back);
        QFile::remove(bare);
        QString said;
        const double exportSeconds = runTimed({"export", "--force", table, out}, said);
        if (exportSeconds < 0) {
            std::fprintf(stderr, "%s", qPrintable(said));
            return 1;
        }
        const double importSeconds = importAll(back, out);
        const double indexSeconds = meaningIndexSeconds(back);
        double withoutSeconds = -1;
        if (createWithoutMeaningIndex(bare))
            withoutSeconds = importAll(bare, out);
        const Timed read =
            stardict ? readOnly<formats::StarDictReader>(out) : readOnly<formats::DictdReader>(out);
        std::printf("%-9s %9lld %9.2f %10.0f %9.2f %10.0f %9.2f %9.2f %10.0f %9.2f %10.0f\n",
                    stardict ? "StarDict" : "dictd", words, exportSeconds,
                    double(words) / exportSeconds, importSeconds, double(words) / importSeconds,
                    indexSeconds, withoutSeconds, double(words) / withoutSeconds, read.cpu,
                    double(words) / read.cpu);
        std::fflush(stdout);
        QFile::remove(back);
        QFile::remove(bare);
    }
    return ok ? 0 : 1;
}
