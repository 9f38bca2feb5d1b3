// The dictionaries the data command writes, read by programs we did not
// write, and theirs read by ours: sdcv on a StarDict export, a dictd server
// on 127.0.0.1 with dict asking it, Debian's FreeDict Turkish-English
// database, and dictionaries made by tabfile (stardict-tools) and dictfmt.
// Each test skips, naming the package, where its program is not installed;
// scripts/test installs them all.
#include "dictionary_fixture.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fixture;

namespace {

// The words every reader must find: Turkish letters and capitals, whose
// places in the readers' index orders differ from Turkish alphabetical order.
const QByteArray kWords = "Kelime\tAnlam1\tAnlam2\n"
                          "Çorba\tsıvı yemek\\nsıcak içilir\tsoup\n"
                          "ılık\tne sıcak ne soğuk\tlukewarm\n"
                          "İstanbul\tşehir\tcity\n"
                          "Irmak\tnehir\triver\n"
                          "Işık\tnur\tlight\n"
                          "Iğdır\til\tprovince\n"
                          "Irak\tülke\tcountry\n"
                          "İstanbullu\tİstanbul'da doğan\t\n"
                          "şeker\ttatlı\tsugar\n"
                          "abla\tbüyük kız kardeş\t\n";

// How a Turkish user spells them, and the headword each must find: the
// readers fold I to i, where Turkish pairs I with ı and İ with i. Irak and
// İstanbullu stand near enough to be listed among similar words, so that a
// word found only by similarity does not pass for one found.
const QList<QStringList> kSpellings = {
    {"Işık", "Işık"},         {"ışık", "Işık"},         {"IŞIK", "Işık"},
    {"ılık", "ılık"},         {"ILIK", "ılık"},         {"Irmak", "Irmak"},
    {"ırmak", "Irmak"},       {"IRMAK", "Irmak"},       {"İstanbul", "İstanbul"},
    {"istanbul", "İstanbul"}, {"İSTANBUL", "İstanbul"}, {"Iğdır", "Iğdır"},
    {"ığdır", "Iğdır"},       {"IĞDIR", "Iğdır"}};

// A code of -1 means that the program did not start, crashed or ran out of time, so a test for
// code 0 covers these cases too.
struct Output {
    int code = -1;
    QString text;
};

Output runTool(const QString& program, const QStringList& args, const QString& input = {},
               const QString& workDir = {}) {
    QProcess p;
    // Errors and normal output come back as one text, so a failed check prints whatever the
    // program complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    if (!input.isEmpty())
        p.write(input.toUtf8());
    // Closing the input gives the program an end of file. Without it, one that reads standard
    // input to its end, as dictfmt does here, would wait until the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        // After 30 seconds the process is killed and waited for, so that no QProcess is destroyed
        // while its program still runs.
        p.kill();
        p.waitForFinished(5000);
        return {-1, QStringLiteral("timed out")};
    }
    // An exit code means something only after a normal exit, so a crash is given as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll())};
}

QString findTool(const char* name, const QStringList& dirs = {}) {
    // The search path comes first, and the extra folders are tried only when it has nothing. They
    // are for programs kept outside a user's usual path, such as dictd in /usr/sbin. An empty
    // result makes the caller skip its test.
    QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (found.isEmpty() && !dirs.isEmpty())
        found = QStandardPaths::findExecutable(QString::fromLatin1(name), dirs);
    return found;
}

// A port of 127.0.0.1 that nothing listens on just now.
int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to choose a free port. bind makes the choice, and getsockname reads
    // back which one it was, in network byte order, hence ntohs.
    a.sin_port = 0;
    socklen_t length = sizeof a;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    // The socket never listens and is closed before the number is returned, because dictd must be
    // able to bind the same port itself.
    close(s);
    return port;
}

} // namespace

// All tests share one directory and one word table, made once by initTestCase. Each works in a
// subfolder or under file names of its own, so that what one leaves there does not disturb the
// next.
class TestReaders : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Set by initTestCase. The sdcv and dictd tests export from it, and nothing here writes to it
    // later.
    QString table_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase();
    void sdcvFindsEveryWord();
    void dictdServesEveryWord_data();
    void dictdServesEveryWord();
    void freeDictTurkishEnglishImportsWhole();
    void tabfileDictionaryImportsExactly();
    void dictfmtDatabaseImportsExactly_data();
    void dictfmtDatabaseImportsExactly();
};

void TestReaders::initTestCase() {
    QVERIFY(dir_.isValid());
    // dictd leaves root for its own user, who must still read the files.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    writeFile(path("words.tsv"), kWords);
    table_ = path("words.db");
    // The import is itself a tool under test, but a failure here stops the whole class: Qt runs no
    // test function after a failed initTestCase, so the others need not check that the table
    // exists.
    const Run run = dataCommand({"import", table_, path("words.tsv")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
}

void TestReaders::sdcvFindsEveryWord() {
    const QString sdcv = findTool("sdcv");
    if (sdcv.isEmpty())
        QSKIP("sdcv is not installed (Debian package sdcv)");
    // sdcv is given the folder "sdcv" with -2, and the export goes into "dic" below it.
    QVERIFY(QDir(dir_.path()).mkpath("sdcv/dic"));
    const Run run =
        dataCommand({"export", "--name", "Sarvelik", table_, path("sdcv/dic/sozluk.ifo")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // Keeps sdcv's cache and settings inside the temporary directory, so that the user's own files
    // neither change nor influence the result. The variables stay set for the programs started by
    // later tests as well.
    qputenv("XDG_CACHE_HOME", path("cache").toUtf8());
    qputenv("HOME", dir_.path().toUtf8());
    const auto lookUp = [&](const QString& typed) {
        return runTool(sdcv,
                       {"-2", path("sdcv"), "-n", "-e", "--utf8-input", "--utf8-output", typed});
    };
    // The article is Anlam1 and then Anlam2, each starting a line, with "\\n" in the TSV turned
    // into a real break: Çorba gives three lines. An empty Anlam2 adds nothing, so abla has only
    // one.
    const QList<QStringList> words = {{"Çorba", "sıvı yemek\nsıcak içilir\nsoup"},
                                      {"ılık", "ne sıcak ne soğuk\nlukewarm"},
                                      {"İstanbul", "şehir\ncity"},
                                      {"Irmak", "nehir\nriver"},
                                      {"şeker", "tatlı\nsugar"},
                                      {"abla", "büyük kız kardeş"}};
    for (const QStringList& w : words) {
        const Output out = lookUp(w[0]);
        QVERIFY2(out.code == 0, qPrintable(w[0] + ": " + out.text));
        QVERIFY2(out.text.contains("-->" + w[0] + "\n"), qPrintable(out.text));
        QVERIFY2(out.text.contains(w[1]), qPrintable(out.text));
    }
    // As sdcv looks up by default: the word itself, then its own lower-case,
    // capitalised and capital forms, and only then similar words.
    for (const QStringList& w : kSpellings) {
        const Output out =
            runTool(sdcv, {"-2", path("sdcv"), "-n", "--utf8-input", "--utf8-output", w[0]});
        // Finding exactly one item is what separates a hit from a guess: a similarity search for
        // "ırmak" could also list Irak, so the headword alone among the output would not be
        // enough.
        QVERIFY2(out.code == 0 && out.text.contains("Found 1 items") &&
                     out.text.contains("-->" + w[1] + "\n"),
                 qPrintable(w[0] + ": " + out.text));
        // Byte for byte (-e), through the synonyms, where sdcv's own rule of
        // case, which folds I to i, would not lead to the headword.
        if (w[0] != "IRMAK" && w[0] != "İSTANBUL") {
            const Output exact = lookUp(w[0]);
            QVERIFY2(exact.text.contains("-->" + w[1] + "\n"),
                     qPrintable(w[0] + ": " + exact.text));
        }
    }
    const Output none = runTool(
        sdcv, {"-2", path("sdcv"), "-n", "-e", "--utf8-input", "--utf8-output", "yokböyle"});
    // A word that is not in the dictionary must come back empty, or the checks above could pass
    // with a reader that answers anything.
    QVERIFY2(none.text.contains("Nothing similar"), qPrintable(none.text));
}

void TestReaders::dictdServesEveryWord_data() {
    // The extra arguments are added to dictd's command line. The order in which the server
    // searches the index depends on its locale, so the same exported index has to work with both.
    QTest::addColumn<QStringList>("locale");
    // Debian's service gives no --locale, so dictd searches in "C".
    QTest::newRow("as Debian's service runs it") << QStringList{};
    QTest::newRow("--locale C.UTF-8") << QStringList{"--locale", "C.UTF-8"};
}

void TestReaders::dictdServesEveryWord() {
    QFETCH(QStringList, locale);
    const QString dictd = findTool("dictd", {"/usr/sbin", "/sbin"});
    const QString dict = findTool("dict");
    if (dictd.isEmpty() || dict.isEmpty())
        QSKIP("dictd or dict is not installed (Debian packages dictd, dict)");
    QVERIFY(QDir(dir_.path()).mkpath("dictd"));
    const QString index = path("dictd/sozluk.index");
    // --force is needed because the test runs once per locale in the same directory, and the
    // second run finds the files exported by the first.
    const Run run = dataCommand({"export", "--force", "--name", "Sarvelik sözlüğü", table_, index});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const QString dictzip = findTool("dictzip");
    // dictzip is an extra check of the compressed file and not a condition: without it the test
    // goes on, since dictd reads the same file below.
    if (!dictzip.isEmpty()) {
        const Output test = runTool(dictzip, {"-t", path("dictd/sozluk.dict.dz")});
        QVERIFY2(test.code == 0, qPrintable(test.text));
    }

    const int port = freePort();
    QVERIFY(port > 0);
    // The port is filled in first, and the two paths then go in together in a single arg call.
    // Replaced one by one, a path containing something like %3 would be taken for the next place
    // marker.
    writeFile(path("dictd/dictd.conf"),
              QStringLiteral("global {\n  listen_to 127.0.0.1\n  port %1\n}\n"
                             "access {\n  allow 127.0.0.1\n}\n"
                             "database sarvelik {\n  data %2\n  index %3\n}\n")
                  .arg(port)
                  .arg(path("dictd/sozluk.dict.dz"), index)
                  .toUtf8());
    // The server leaves root for its own user, who must be able to write its log.
    const QString log = path("dictd/dictd.log");
    writeFile(log, {});
    QFile::setPermissions(log, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // "-d nodetach" keeps dictd in the foreground as a child of this process. If it went into the
    // background, the QProcess would see it end and could no longer stop it.
    server.start(dictd, QStringList{"-c", path("dictd/dictd.conf"), "-d", "nodetach", "-L", log,
                                    "-p", QString::number(port), "--listen-to", "127.0.0.1"} +
                            locale);
    QVERIFY2(server.waitForStarted(10000), qPrintable(server.errorString()));
    // A failed QVERIFY2 returns from the test at once, so the server is stopped by a guard and not
    // by code at the end. It is asked to end first, and killed if it has not done so within 5
    // seconds.
    auto stop = qScopeGuard([&] {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    });
    // Puts the server's own output and its log into the failure messages, since dict alone cannot
    // tell why the server refused something.
    const auto said = [&] { return QString::fromUtf8(server.readAll() + fileBytes(log)); };
    const QStringList at = {"-h", "127.0.0.1", "-p", QString::number(port)};
    Output list;
    // A started process is not yet a listening one, so dict asks for the list of databases until
    // it gets an answer. The pauses add up to 100 times 100 ms, or 10 seconds. If the server has
    // ended, the loop stops early and its log is shown without further waiting.
    for (int tries = 0; tries < 100; ++tries) {
        list = runTool(dict, at + QStringList{"-D"});
        if (list.code == 0 || server.state() != QProcess::Running)
            break;
        QTest::qWait(100);
    }
    QVERIFY2(list.code == 0, qPrintable(list.text + said()));
    QVERIFY2(list.text.contains("sarvelik") && list.text.contains("Sarvelik sözlüğü"),
             qPrintable(list.text));

    // As typed, and as dictd's own lower-casing takes it (İ and I to i).
    const QList<QStringList> words = {
        {"Çorba", "Çorba\n  1. sıvı yemek\n     sıcak içilir\n  2. soup"},
        {"çorba", "Çorba\n  1. sıvı yemek"},
        {"ılık", "ılık\n  1. ne sıcak ne soğuk\n  2. lukewarm"},
        {"İstanbul", "İstanbul\n  1. şehir\n  2. city"},
        {"irmak", "Irmak\n  1. nehir"},
        {"şeker", "şeker\n  1. tatlı\n  2. sugar"},
        {"abla", "abla\n  büyük kız kardeş"}};
    // Inside a lambda a failed check leaves only the lambda, so the loops go on and report every
    // word that fails. The article need only be a part of the output; for kSpellings the headword
    // and "1." are enough, as all its headwords have two meanings.
    const auto define = [&](const QString& typed, const QString& article) {
        const Output out = runTool(dict, at + QStringList{"-d", "sarvelik", typed});
        QVERIFY2(out.code == 0 && out.text.contains("1 definition found") &&
                     out.text.contains(article),
                 qPrintable(typed + ": " + out.text + said()));
    };
    for (const QStringList& w : words)
        define(w[0], w[1]);
    // As a Turkish user spells them.
    for (const QStringList& w : kSpellings)
        define(w[0], w[1] + "\n  1. ");
    const Output none = runTool(dict, at + QStringList{"-d", "sarvelik", "yokböyle"});
    QVERIFY2(none.code != 0 && !none.text.contains("definition found"), qPrintable(none.text));
}

void TestReaders::freeDictTurkishEnglishImportsWhole() {
    const QString index = QStringLiteral("/usr/share/dictd/freedict-tur-eng.index");
    if (!QFile::exists(index))
        QSKIP("FreeDict's Turkish-English database is not installed (Debian package "
              "dict-freedict-tur-eng)");
    // The expected number is counted from the index itself, so the test holds for whatever edition
    // of the database is installed. The lines that describe the database, such as those starting
    // with "00-database-", are no words and are left out.
    qint64 entries = 0;
    for (const QByteArray& line : fileBytes(index).split('\n')) {
        if (!line.isEmpty() && !line.startsWith("00-database-") && !line.startsWith("00database"))
            ++entries;
    }
    // Guards against an index that was read wrongly or is nearly empty, with which the comparisons
    // below would prove little.
    QVERIFY(entries > 1000);
    const QString table = path("freedict.db");
    const Run run = dataCommand({"import", table, index});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("%1 words added").arg(entries)), qPrintable(run.out));
    const QByteArray tsv = tsvOf(table);
    // The extra line is the header. Counting line breaks works because a break within a meaning is
    // written as the two characters \n, so each real one ends a row.
    QCOMPARE(tsv.count('\n'), entries + 1);
    // The headword as the article writes it, the pronunciation kept.
    QVERIFY(tsv.contains("\nAfrika\t/afrikˈa/\\nAfrica\t\n"));
    // The leading "\n" ties the match to the start of a row, so abajur must be the whole headword.
    // The pronunciation and the translation are both in Anlam1, and the tab before the final break
    // shows an empty Anlam2.
    QVERIFY(tsv.contains("\nabajur\t/abaʒˈʊr/\\nlamp‐shade\t\n"));
}

void TestReaders::tabfileDictionaryImportsExactly() {
    const QString tabfile = findTool("tabfile", {"/usr/lib/stardict-tools"});
    if (tabfile.isEmpty())
        QSKIP("tabfile is not installed (Debian package stardict-tools)");
    QVERIFY(QDir(dir_.path()).mkpath("tabfile"));
    // tabfile's own escapes: \n for a line break.
    writeFile(path("tabfile/sozluk.txt"), "Çorba\tsıvı yemek\\nsıcak içilir\n"
                                          "ılık\tne sıcak ne soğuk\n"
                                          "İstanbul\tşehir\n"
                                          "Irmak\tnehir\n"
                                          "şeker\ttatlı\n");
    // Run in the folder of its source, where the .ifo file and its companions are then expected.
    // The file is checked as well as the exit code, so that a run which wrote nothing is not
    // blamed on the import.
    const Output made = runTool(tabfile, {path("tabfile/sozluk.txt")}, {}, path("tabfile"));
    QVERIFY2(made.code == 0 && QFile::exists(path("tabfile/sozluk.ifo")), qPrintable(made.text));
    const QString table = path("tabfile.db");
    const Run run = dataCommand({"import", table, path("tabfile/sozluk.ifo")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // The whole definition goes into Anlam1 and Anlam2 stays empty. The rows come out in another
    // order than in the source: Irmak now stands before İstanbul.
    QCOMPARE(tsvOf(table), QByteArray("Kelime\tAnlam1\tAnlam2\n"
                                      "Çorba\tsıvı yemek\\nsıcak içilir\t\n"
                                      "ılık\tne sıcak ne soğuk\t\n"
                                      "Irmak\tnehir\t\n"
                                      "İstanbul\tşehir\t\n"
                                      "şeker\ttatlı\t\n"));
}

void TestReaders::dictfmtDatabaseImportsExactly_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("utf8") << QStringList{"--utf8"};
    // Both rows must give the same table. These options change how dictfmt writes the headwords in
    // its index, yet T-shirt has to arrive with its capital and its hyphen either way.
    QTest::newRow("utf8, allchars, headwords kept")
        << QStringList{"--utf8", "--allchars", "--index-keep-orig"};
}

void TestReaders::dictfmtDatabaseImportsExactly() {
    QFETCH(QStringList, options);
    const QString dictfmt = findTool("dictfmt");
    const QString dictzip = findTool("dictzip");
    if (dictfmt.isEmpty() || dictzip.isEmpty())
        QSKIP("dictfmt or dictzip is not installed (Debian packages dictfmt, dictzip)");
    // A directory for each row, so that a file made by the first cannot stand in for one the
    // second failed to make.
    QTemporaryDir dir;
    // -p: "%h headword", "%d", then the definition; the first %h is the header.
    const QString source = QStringLiteral("%h\nDeneme sözlüğü\n"
                                          "%h Çorba\n%d\nsıvı yemek\nsıcak içilir\n"
                                          "%h ılık\n%d\nne sıcak ne soğuk\n"
                                          "%h İstanbul\n%d\n1. şehir\n2. city\n"
                                          "%h T-shirt\n%d\ngömlek\n");
    // The source is passed through standard input, and dictfmt writes deneme.index and deneme.dict
    // into the working directory.
    const Output made = runTool(
        dictfmt, QStringList{"-p"} + options + QStringList{"-s", "Deneme", "-u", "yok", "deneme"},
        source, dir.path());
    QVERIFY2(made.code == 0, qPrintable(made.text));
    // Compresses deneme.dict to deneme.dict.dz, so the import has to find the compressed text
    // beside the index it is given.
    const Output zipped = runTool(dictzip, {dir.filePath("deneme.dict")});
    QVERIFY2(zipped.code == 0 && QFile::exists(dir.filePath("deneme.dict.dz")),
             qPrintable(zipped.text));
    const QString table = dir.filePath("dictfmt.db");
    const Run run = dataCommand({"import", table, dir.filePath("deneme.index")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // Four, because the first %h in the source is the header of the database and must not be taken
    // for a word.
    QVERIFY2(run.out.contains("4 words added"), qPrintable(run.out));
    // Numbered lines are taken apart: "1. şehir" and "2. city" become Anlam1 and Anlam2. The two
    // plain lines of Çorba are one meaning, with the break kept as \n.
    QCOMPARE(tsvOf(table), QByteArray("Kelime\tAnlam1\tAnlam2\n"
                                      "Çorba\tsıvı yemek\\nsıcak içilir\t\n"
                                      "ılık\tne sıcak ne soğuk\t\n"
                                      "İstanbul\tşehir\tcity\n"
                                      "T-shirt\tgömlek\t\n"));
}

QTEST_GUILESS_MAIN(TestReaders)
#include "tst_tools_readers.moc"
