/*
 * Carries out the commands of the data tool: a handler takes an Invocation, calls the functions
 * that work on the word table, and turns their results into messages and an exit code. Import goes
 * one of four ways by its source (standard input, dictionary, old table, word list) and export one
 * of three by its output (standard output, dictionary, plain file). Faults found in a source come
 * back in an ImportResult and are listed here, while a store::Error passes through to the caller,
 * except in migrate, which reports it itself.
 */
#include "commands.h"

#include "datacommand.h"
#include "dictionaryio.h"
#include "formats/formaterror.h"
#include "migrate.h"
#include "progress.h"
#include "store/error.h"
#include "store/oldtable/oldtablereader.h"
#include "store/schema.h"
#include "wordtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tools {

// Writes text as it stands; printLine() is the one that adds a line break.
void Console::print(const QString& text) {
    if (ProgressLine* p = ProgressLine::active())
        p->clear();
    out_.write(text.toUtf8());
}

void Console::error(const QString& text) {
    if (ProgressLine* p = ProgressLine::active())
        p->clear();
    err_.write((text + QLatin1Char('\n')).toUtf8());
}

// Goes through error(), which clears the progress line and adds the line break.
void Console::fail(const QString& text) {
    error(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), text));
}

// With command "import" the second line reads: Try "sarvelik-data import --help". The returned
// Usage lets a handler report the fault and leave in one return statement.
int Console::usage(const QString& text, const QString& command) {
    fail(text);
    error(!command.isEmpty()
              ? QStringLiteral("Try \"%1 %2 --help\".").arg(QLatin1String(kProgram), command)
              : QStringLiteral("Try \"%1 --help\".").arg(QLatin1String(kProgram)));
    return Usage;
}

namespace {

QString words(qint64 count) {
    return count == 1 ? QStringLiteral("1 word") : QStringLiteral("%1 words").arg(count);
}

// "-" names standard input or output, as is usual.
bool isStandardStream(const QString& path) {
    return path == QLatin1String("-");
}

// The faults of a source that kept it out, and the closing line.
int reportFaults(Console& console, const QString& file, const QString& source,
                 const ImportResult& result, bool byRecord) {
    // A fault's own place wins over its number. With where empty, number 12 in list.tsv reads
    // "list.tsv:12: ...", or "list.tsv: record 12: ..." when byRecord is set.
    for (const SourceError& e : result.errors)
        console.error(
            !e.where.isEmpty() ? QStringLiteral("%1: %2: %3").arg(source, e.where, e.message)
            : byRecord ? QStringLiteral("%1: record %2: %3").arg(source).arg(e.line).arg(e.message)
                       : QStringLiteral("%1:%2: %3").arg(source).arg(e.line).arg(e.message));
    // errorCount may be higher than the number of faults kept: 25 counted and 20 kept gives "5
    // more faults not shown".
    if (result.errorCount > result.errors.size())
        console.error(QStringLiteral("%1: %2 more faults not shown")
                          .arg(source, QString::number(result.errorCount - result.errors.size())));
    console.error(
        QStringLiteral("%1: nothing imported (%2 %3 in %4)")
            .arg(file, QString::number(result.errorCount),
                 result.errorCount == 1 ? QStringLiteral("fault") : QStringLiteral("faults"),
                 source));
    return Failure;
}

QString headerNote(const QString& source, qint64 claimed, qint64 read) {
    return QStringLiteral("note: the header of %1 claims %2 records; its data blocks hold %3, "
                          "and those were read")
        .arg(source)
        .arg(claimed)
        .arg(read);
}

QString plural(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// What a dictionary's reader left out or added, a line each when it did.
struct CountLine {
    // A pointer to member, so that one loop can read a different counter for each row with
    // c.*line.count.
    qint64 formats::ReadCounts::*count;
    const char* text;
    const char* one;
    const char* many;
};
// The %1 in a text is filled by plural(), so it stands for number and noun together: 3 synonyms
// give "3 words of them from the synonyms". The rows are printed in this order.
const CountLine kCountLines[] = {
    {&formats::ReadCounts::synonyms, "  %1 of them from the synonyms", "word", "words"},
    {&formats::ReadCounts::spellings,
     "  not words: %1 that only spell their entry's headword in other capitals", "synonym",
     "synonyms"},
    {&formats::ReadCounts::noText,
     "  skipped: %1 with no text (only pictures, sounds or resources)", "entry", "entries"},
    {&formats::ReadCounts::partsLeftOut,
     "  left out: %1 (pictures, sounds, resources) of entries that had text too", "part", "parts"},
    {&formats::ReadCounts::metadata, "  not words: %1 of the database's metadata (00-database-*)",
     "entry", "entries"},
};

// A formats::Error ends the import with one message, while faults counted in the result are listed
// by reportFaults(). A store::Error is not caught here and goes on to the caller.
int importFromDictionary(Console& console, const QString& file, const QString& source,
                         Dictionary kind) {
    DictionaryImport imported;
    try {
        imported = importDictionary(file, source, kind);
    } catch (const formats::Error& e) {
        console.fail(e.message());
        console.error(QStringLiteral("%1: nothing imported").arg(file));
        return Failure;
    }
    const ImportResult& result = imported.result;
    if (ProgressLine* p = ProgressLine::active())
        p->clear();
    if (result.errorCount > 0)
        return reportFaults(console, file, source, result, false);
    const formats::ReadCounts& c = imported.counts;
    console.printLine(QStringLiteral("%1: %2 added%3 from the %4 %5, %6 in all")
                          .arg(file, words(result.added),
                               result.created ? QStringLiteral(" to a new word table") : QString(),
                               dictionaryName(kind), source, QString::number(result.total)));
    for (const CountLine& line : kCountLines) {
        if (const qint64 n = c.*line.count; n > 0)
            console.printLine(QLatin1String(line.text).arg(plural(n, line.one, line.many)));
    }
    return Success;
}

// Shared by word-list files and standard input, so both report alike; source is a path or the
// words "standard input".
int importedWords(Console& console, const QString& file, const QString& source,
                  const ImportResult& result) {
    if (result.errorCount > 0)
        return reportFaults(console, file, source, result, false);
    console.printLine(QStringLiteral("%1: %2 added%3, %4 in all")
                          .arg(file, words(result.added),
                               result.created ? QStringLiteral(" to a new word table") : QString(),
                               QString::number(result.total)));
    return Success;
}

// Only a word list comes through a stream: a dictionary and the old
// program's table are read from their files, which find the others beside.
int importFromInput(const Invocation& call) {
    Console& console = call.console;
    const QString& file = call.arguments[0];
    // Refused before readAll(), so the user need not end the input first to be told.
    if (call.options.codePage != 0)
        return call.usage(QStringLiteral("--codepage is for the old program's table, which is "
                                         "read from its files, not from standard input"));
    const QByteArray text = console.in().readAll();
    // readAll() returns what it got even when reading fails, so the error has to be asked for, or
    // part of a list would be imported as if it were whole. The cast gives null for a device that
    // is not a file, and the test is then skipped.
    if (const auto* f = qobject_cast<const QFileDevice*>(&console.in());
        f && f->error() != QFileDevice::NoError)
        throw store::Error(QStringLiteral("standard input: %1").arg(f->errorString()));
    const std::optional<Dictionary> kind = dictionaryByContent(text);
    // first() needs a length within the array, so qMin passes 10 for a 10-byte input instead of
    // 2048.
    if (kind || oldtable::looksLikeOldTable(text.first(qMin<qsizetype>(text.size(), 2048))))
        return call.usage(
            QStringLiteral("standard input holds %1, which is read from its files, not "
                           "from standard input; give the path of its %2")
                .arg(kind ? QStringLiteral("a %1").arg(dictionaryName(*kind))
                          : QStringLiteral("the old program's table"),
                     !kind                           ? QStringLiteral(".DB")
                     : *kind == Dictionary::StarDict ? QStringLiteral(".ifo")
                                                     : QStringLiteral(".index")));
    const QString source = QStringLiteral("standard input");
    return importedWords(
        console, file, source,
        importWordText(file, text, source, call.options.format.value_or(Format::Tsv)));
}

int exportToDictionary(Console& console, const QString& file, const QString& outPath,
                       Dictionary kind, const formats::DictionaryInfo& info, bool force) {
    // The order matters: the last file is the one the message below names as holding the articles.
    const QStringList files = dictionaryFiles(outPath, kind);
    // Not even --force may break another dictionary.
    if (const QString other = otherDictionaryBeside(outPath, kind); !other.isEmpty())
        throw store::Error(
            QStringLiteral("%1: holds the articles of the %2 %3; this %4 would write over "
                           "them, even with --force. Give it another name or folder.")
                .arg(files.constLast(),
                     dictionaryName(kind == Dictionary::StarDict ? Dictionary::Dictd
                                                                 : Dictionary::StarDict),
                     other, dictionaryName(kind)));
    // The canonical path resolves links and "..", so the table is recognised under another name
    // too.
    const QString table = QFileInfo(file).canonicalFilePath();
    for (const QString& path : files) {
        const QFileInfo outInfo(path);
        // canonicalFilePath() is empty for a file that does not exist, so without exists() two
        // missing files would compare equal.
        if (outInfo.exists() && outInfo.canonicalFilePath() == table)
            throw store::Error(QStringLiteral("%1: is the word table itself").arg(path));
        // exists() follows a link and is false when its target is gone; isSymLink() catches that
        // case. The whole list is tested before exportDictionary() is called.
        if ((outInfo.exists() || outInfo.isSymLink()) && !force)
            throw store::Error(
                QStringLiteral("%1: the file exists; give --force to replace it").arg(path));
    }
    const qint64 count = exportDictionary(file, outPath, kind, info);
    QStringList names;
    for (const QString& path : files)
        names << QFileInfo(path).fileName();
    console.printLine(
        QStringLiteral("%1: %2 written as a %3 (%4)")
            .arg(outPath, words(count), dictionaryName(kind), names.join(QStringLiteral(", "))));
    return Success;
}

} // namespace

int createCommand(const Invocation& call) {
    const QString& file = call.arguments[0];
    createWordFile(file);
    call.console.printLine(QStringLiteral("%1: made an empty word table").arg(file));
    return Success;
}

int importCommand(const Invocation& call) {
    Console& console = call.console;
    const QString& file = call.arguments[0];
    const QString& source = call.arguments[1];
    // Lives until the command returns; Console finds it through ProgressLine::active() and clears
    // it before writing.
    ProgressLine progress(!call.options.quiet);
    // Tested before the checks below, which would take "-" as a file's name.
    if (isStandardStream(source))
        return importFromInput(call);
    const int codePage = call.options.codePage;
    std::optional<Format> format = call.options.format;
    // The extension is asked for last, when the source is neither a dictionary nor an old table,
    // so an old table renamed words.tsv is still read as a table.
    if (const std::optional<Dictionary> kind = dictionaryBySource(source)) {
        if (codePage != 0 || format)
            return call.usage(QStringLiteral("%1 is a %2; --format and --codepage do not apply")
                                  .arg(source, dictionaryName(*kind)));
        return importFromDictionary(console, file, source, *kind);
    }
    // By content: old tables come under all kinds of names.
    if (isLegacyTable(source)) {
        // A codePage of 0 means none was given; result.codePage tells which one was used.
        const ImportResult result = importLegacyWords(file, source, codePage);
        if (result.errorCount > 0)
            return reportFaults(console, file, source, result, true);
        console.printLine(
            QStringLiteral(
                "%1: %2 added%3 from the old program's table %4 (code page %5), %6 in all")
                .arg(file, words(result.added),
                     result.created ? QStringLiteral(" to a new word table") : QString(), source)
                .arg(result.codePage)
                .arg(result.total));
        // A header that disagrees with the records read is worth a note, not a failure: the exit
        // code stays Success.
        if (result.claimed != result.read)
            console.printLine(headerNote(source, result.claimed, result.read));
        return Success;
    }
    if (codePage != 0)
        return call.usage(
            QStringLiteral("--codepage is for the old program's table; %1 is not one").arg(source));
    if (!format)
        format = formatByExtension(source);
    // Export falls back to TSV at this point, but import asks: a CSV read as TSV would put whole
    // lines into the headword field.
    if (!format)
        return call.usage(QStringLiteral("cannot tell the form of %1 by its name; "
                                         "give --format tsv or --format csv")
                              .arg(source));
    return importedWords(console, file, source, importWords(file, source, *format));
}

int exportCommand(const Invocation& call) {
    Console& console = call.console;
    const QStringList& args = call.arguments;
    const QString& file = args[0];
    std::optional<Format> format = call.options.format;
    const std::optional<formats::DictionaryInfo>& info = call.options.info;
    const bool force = call.options.force;
    // The size is tested first, so args[1] is not touched when OUT is left out.
    if (args.size() == 1 || isStandardStream(args[1])) {
        if (info)
            return call.usage(QStringLiteral("standard output takes TSV or CSV; a StarDict or "
                                             "dictd dictionary is written to files: give an OUT "
                                             "ending in .ifo or .index"));
        // The words are standard output; no progress line among them.
        exportWords(file, console.out(), format.value_or(Format::Tsv));
        return Success;
    }
    ProgressLine progress(!call.options.quiet);
    // A given --format rules out a dictionary: "--format tsv" with OUT words.ifo writes TSV to
    // words.ifo. If --name is given too, the next test refuses the call.
    const std::optional<Dictionary> kind = !format ? dictionaryByOutput(args[1]) : std::nullopt;
    if (info && !kind)
        return call.usage(QStringLiteral("--name, --description and --author are for an OUT "
                                         "ending in .ifo or .index"));
    if (kind)
        return exportToDictionary(console, file, args[1], *kind,
                                  info.value_or(formats::DictionaryInfo{}), force);
    const QString& outPath = args[1];
    if (!format)
        format = formatByExtension(outPath).value_or(Format::Tsv);
    const QFileInfo outInfo(outPath);
    // Tested before and apart from --force, which does not allow the table to be replaced by its
    // own export.
    if (outInfo.exists() && outInfo.canonicalFilePath() == QFileInfo(file).canonicalFilePath())
        throw store::Error(QStringLiteral("%1: is the word table itself").arg(outPath));
    if (outInfo.exists() && !force)
        throw store::Error(
            QStringLiteral("%1: the file exists; give --force to replace it").arg(outPath));
    // Written aside and renamed, so a failure leaves an existing OUT as it was.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly))
        throw store::Error(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    // If this throws, out stays uncommitted and its destructor drops the temporary file.
    const qint64 count = exportWords(file, out, *format);
    // commit() does the rename and also fails for write errors met earlier, so the success message
    // has to wait for it.
    if (!out.commit())
        throw store::Error(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    console.printLine(QStringLiteral("%1: %2 written").arg(outPath, words(count)));
    return Success;
}

// The problems are the command's findings, so they go to standard output with the rest; the exit
// code tells a script the verdict.
int checkCommand(const Invocation& call) {
    Console& console = call.console;
    const QString& file = call.arguments[0];
    const CheckReport report = checkWordTable(file);
    if (report.usable)
        console.printLine(
            QStringLiteral("%1: usable word table, %2").arg(file, words(report.wordCount)));
    else
        console.printLine(QStringLiteral("%1: not a usable word table").arg(file));
    for (const QString& problem : report.problems)
        console.printLine(QStringLiteral("  problem: %1").arg(problem));
    for (const QString& note : report.notes)
        console.printLine(QStringLiteral("  note: %1").arg(note));
    return report.usable ? Success : Failure;
}

int upgradeCommand(const Invocation& call) {
    const QString& file = call.arguments[0];
    const UpgradeResult result = upgradeWordFile(file);
    // An empty list means that no index had to be made again.
    if (result.rebuilt.isEmpty())
        call.console.printLine(QStringLiteral("%1: already up to date, %2; nothing changed")
                                   .arg(file, words(result.words)));
    else
        call.console.printLine(
            QStringLiteral("%1: made again %2; %3 as they were")
                .arg(file, result.rebuilt.join(QStringLiteral(" and ")), words(result.words)));
    return Success;
}

int migrateCommand(const Invocation& call) {
    Console& console = call.console;
    const QString& dir = call.arguments[0];
    ProgressLine progress(!call.options.quiet);
    MigrateResult result;
    // Caught here instead of in the caller, so that the "nothing changed" line can follow the
    // message.
    try {
        result = migrateDataDirectory(dir, call.options.codePage);
    } catch (const store::Error& e) {
        console.fail(e.message());
        console.error(QStringLiteral("%1: nothing changed").arg(dir));
        return Failure;
    }
    // Running the command again on a converted directory comes here and still gives Success.
    if (result.alreadyDone) {
        console.printLine(QStringLiteral("%1: already holds a word table of this program, %2; "
                                         "nothing changed")
                              .arg(dir, words(result.words)));
    } else {
        // A single arg() fills the lowest marker left, so dir takes %1 and the code page %2; the
        // last call then fills %3 and %4 together.
        console.printLine(QStringLiteral("%1: converted the old program's word table (code page "
                                         "%2): %3 in %4")
                              .arg(dir)
                              .arg(result.codePage)
                              .arg(words(result.words), QLatin1String(store::kTableFile)));
        console.printLine(QStringLiteral("%1: the old files (%2) are kept in %3")
                              .arg(dir, result.kept.join(QStringLiteral(", ")),
                                   QDir::toNativeSeparators(result.backup)));
    }
    // result is not const, and as_const keeps the loop from detaching its list. The notes are
    // printed for both outcomes above.
    for (const QString& note : std::as_const(result.notes))
        console.printLine(QStringLiteral("  note: %1").arg(note));
    return Success;
}

} // namespace tools
