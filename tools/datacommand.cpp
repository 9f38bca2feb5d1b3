/*
 * Reads the command line of the data tool and hands it to the right handler. A table holds a row
 * for each command with its argument limits, accepted options, handler and help. A run parses the
 * line, answers help and version, finds the command, refuses options and argument counts its row
 * does not allow, reads the option values and then calls the handler. That order matters, since
 * handlers index their arguments without testing the count. Faults of the command line give Usage,
 * and a store::Error from a handler gives Failure.
 */
#include "datacommand.h"

#include "commands.h"
#include "store/error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

namespace tools {
namespace {

// The options a command may take.
enum class Option { Format = 0x01, Force = 0x02, CodePage = 0x04, Info = 0x08, Quiet = 0x10 };
// The values are single bits, so a set is their sum: import takes Format, CodePage and Quiet, 0x01
// + 0x04 + 0x10 = 0x15. A new option needs a free bit.
Q_DECLARE_FLAGS(OptionSet, Option)
Q_DECLARE_OPERATORS_FOR_FLAGS(OptionSet)

struct Command {
    QLatin1String name;
    // The limits leave out the command's own name, so "import FILE SOURCE" counts as two. Handlers
    // read arguments[0] and arguments[1] unchecked, so too low a minimum here would let them read
    // past the end of the list.
    int minArguments;
    int maxArguments;
    // A given option outside this set is refused before the handler runs, so a handler need not
    // look for options it has no use for.
    OptionSet options; // the options it takes
    // Called last, with the options filled in; the exit code it returns becomes that of the run.
    int (*run)(const Invocation& call);
    const char* help;
};

// A new command needs a row here, a handler, and a line in kMainHelp, which is written by hand.
// The designated initialisers have to keep the order in which Command declares its fields.
const Command kCommands[] = {
    {.name = QLatin1String("create"),
     .minArguments = 1,
     .maxArguments = 1,
     .options = {},
     .run = createCommand,
     .help = "Usage: sarvelik-data create FILE\n"
             "\n"
             "Makes FILE holding a new, empty word table (lekvor_tablo) with its index\n"
             "(sirala). Refuses if FILE exists.\n"},
    {.name = QLatin1String("import"),
     .minArguments = 2,
     .maxArguments = 2,
     .options = Option::Format | Option::CodePage | Option::Quiet,
     .run = importCommand,
     .help = "Usage: sarvelik-data import [--format tsv|csv] [--codepage N] [--quiet] FILE SOURCE\n"
             "\n"
             "Adds the words of SOURCE to the word table in FILE, and makes FILE first\n"
             "if it does not exist. SOURCE is UTF-8 text with one word a record and the\n"
             "fields Kelime, Anlam1 and Anlam2 (Anlam2 may be left out):\n"
             "  TSV  fields split by tabs; inside a field \\n, \\r, \\t and \\\\ stand for a\n"
             "       line break, a carriage return, a tab and a backslash.\n"
             "  CSV  fields split by commas (RFC 4180); a field holding a comma, a double\n"
             "       quote or a line break is put in double quotes, its quotes doubled.\n"
             "A first line naming the fields (Kelime, Anlam1, Anlam2) and empty lines are\n"
             "skipped. Faults: more than three fields, an unknown escape, an unclosed\n"
             "quote, an empty headword, a field longer than the table allows, text that\n"
             "is not UTF-8. Each is reported as SOURCE:LINE: message, and then nothing at\n"
             "all is imported.\n"
             "\n"
             "SOURCE \"-\" is standard input: TSV, or CSV with --format csv (a file named\n"
             "- is ./-). A dictionary and the old program's table are read from their\n"
             "files, never from standard input.\n"
             "\n"
             "SOURCE may also be the word table of the previous dictionary program\n"
             "(lekvor_tablo.DB with its memo file lekvor_tablo.MB beside it), recognised\n"
             "by its content whatever its name. Its faults are reported as\n"
             "SOURCE: record N: message; a damaged table is refused, naming the file.\n"
             "\n"
             "SOURCE may also be a dictionary of other programs, recognised by its content:\n"
             "  StarDict  SOURCE is its .ifo (versions 2.4.2 and 3.0.0), with its .idx or\n"
             "            .idx.gz, its .dict or .dict.dz, and its .syn if it has one.\n"
             "            An entry's first text part becomes Anlam1 and its other text\n"
             "            parts, joined by line breaks, Anlam2. Text parts are plain (m, l,\n"
             "            t, y) or made plain (x XDXF, h HTML, g Pango markup); pictures,\n"
             "            sounds and resources are left out and counted. Each synonym of\n"
             "            the .syn becomes a word with the meanings of its entry, unless\n"
             "            it only spells the entry's headword in other capitals (IŞIK for\n"
             "            Işık).\n"
             "  dictd     SOURCE is its .index, with its .dict or .dict.dz beside it. The\n"
             "            00-database-* entries are metadata, not words. The headword line\n"
             "            at the top of an article is not part of the meaning (the rest of\n"
             "            that line, such as a pronunciation, is). An article numbered\n"
             "            \"1. \" and then \"2. \", their further lines indented by three\n"
             "            blanks, gives its two parts to Anlam1 and Anlam2; any other\n"
             "            article is Anlam1. Index lines that point to one article under\n"
             "            one headword are one word.\n"
             "Its faults are reported as SOURCE: entry N (word): message, or name the\n"
             "dictionary's file that is damaged; then nothing at all is imported. The\n"
             "summary tells the words added and the entries skipped, and why.\n"
             "\n"
             "Options:\n"
             "  --format tsv|csv   the form of SOURCE; by default its extension tells, and\n"
             "                     TSV for standard input\n"
             "  --codepage N       read the old table's text in code page N (1254, 857, ...)\n"
             "                     instead of the one its header names\n"
             "  --quiet            no progress line on a terminal\n"},
    {.name = QLatin1String("export"),
     .minArguments = 1,
     .maxArguments = 2,
     .options = Option::Format | Option::Force | Option::Info | Option::Quiet,
     .run = exportCommand,
     .help = "Usage: sarvelik-data export [--format tsv|csv] [--force] [--quiet] FILE [OUT]\n"
             "       sarvelik-data export [--name TEXT] [--description TEXT] [--author TEXT]\n"
             "                            [--force] [--quiet] FILE OUT.ifo|OUT.index\n"
             "\n"
             "Writes the words of the word table in FILE, in the table's order, to OUT, or\n"
             "to standard output when OUT is left out or is \"-\" (a file named - is ./-),\n"
             "as \"import\" reads them back: a line naming the fields, then one record a\n"
             "word.\n"
             "\n"
             "An OUT ending in .ifo is written as a StarDict dictionary (OUT.ifo, .idx, .syn\n"
             "and a .dict.dz), one ending in .index as a dictd database (OUT.index and a\n"
             ".dict.dz, with its 00-database-* entries), each index in the order its\n"
             "readers search it. A word is found as it is written, in lower case,\n"
             "capitalised and in capitals, by the Turkish rule: \"Işık\" by ışık, Işık and\n"
             "IŞIK, though the readers fold I to i. Where they would miss a spelling, the\n"
             "dictd index has a key for it, the StarDict .syn a synonym. Anlam1 and Anlam2\n"
             "stay apart, so that importing the dictionary into an empty table gives the\n"
             "same words and meanings:\n"
             "  StarDict  Anlam1 is the entry's first text part, Anlam2, when it is not\n"
             "            empty, its second.\n"
             "  dictd     the article starts with the headword line. A word with an\n"
             "            Anlam2 is written \"1. \" Anlam1 and \"2. \" Anlam2, their further\n"
             "            lines indented by three blanks; so is an Anlam1 alone that ends\n"
             "            in a line break or would read as numbered. Any other Anlam1 is\n"
             "            written as it stands.\n"
             "Words a format cannot carry (a NUL character; for dictd, a tab or line break\n"
             "in a headword; for StarDict, a headword of 256 bytes or more) are named, and\n"
             "then nothing is written.\n"
             "\n"
             "Options:\n"
             "  --format tsv|csv   the form to write; by default OUT's extension tells,\n"
             "                     and TSV when it does not and on standard output\n"
             "  --name TEXT        the dictionary's name (by default OUT's base name)\n"
             "  --description TEXT what the dictionary is\n"
             "  --author TEXT      who made it\n"
             "  --force            replace OUT (and the files made beside it) if they exist;\n"
             "                     never the articles (OUT.dict.dz) of a dictionary of the\n"
             "                     other format by the same name\n"
             "  --quiet            no progress line on a terminal\n"},
    {.name = QLatin1String("check"),
     .minArguments = 1,
     .maxArguments = 1,
     .options = {},
     .run = checkCommand,
     .help = "Usage: sarvelik-data check FILE\n"
             "\n"
             "Tells whether FILE is a word table the program can use, and if not, why:\n"
             "it must be a database with the table lekvor_tablo, its fields Kelime,\n"
             "Anlam1 and Anlam2, its index sirala, and pass the engine's quick check;\n"
             "indexes an earlier version made must be made again by \"upgrade\". Notes say\n"
             "whether sirala is the sort-key index or a plain one. FILE is only read.\n"
             "Exit status 0 when FILE is usable, else 1.\n"},
    {.name = QLatin1String("upgrade"),
     .minArguments = 1,
     .maxArguments = 1,
     .options = {},
     .run = upgradeCommand,
     .help = "Usage: sarvelik-data upgrade FILE\n"
             "\n"
             "Brings a word table that an earlier version of the program made up to date:\n"
             "its index sirala and its meaning index lekvor_anlam are made again, so that\n"
             "a, i and u find the words written with â, î and û (\"kağıt\" finds \"kâğıt\")\n"
             "and such words sort beside their plain spelling. No word is changed. The\n"
             "program refuses such a file and names this command; \"check\" tells whether\n"
             "a file needs it. A file already up to date is left as it is. All in one\n"
             "transaction: a failed or stopped run leaves the file as it was.\n"},
    {.name = QLatin1String("migrate"),
     .minArguments = 1,
     .maxArguments = 1,
     .options = Option::CodePage | Option::Quiet,
     .run = migrateCommand,
     .help = "Usage: sarvelik-data migrate [--codepage N] [--quiet] DATA_DIR\n"
             "\n"
             "Converts, in place, a data directory that holds the word table of the\n"
             "previous dictionary program (lekvor_tablo.DB, its memo file and its index\n"
             "files) into one that holds the word table of this program. The new table\n"
             "is made beside the old one, checked, and only then put in its place; the\n"
             "old files are kept in the folder lekvor_tablo-old-backup of DATA_DIR.\n"
             "Refuses if that folder, or the backup folder an earlier version made,\n"
             "exists. A failed or stopped run leaves the old table in place; a directory\n"
             "already converted is left as it is.\n"
             "\n"
             "Options:\n"
             "  --codepage N       read the old table's text in code page N (1254, 857, ...)\n"
             "                     instead of the one its header names\n"
             "  --quiet            no progress line on a terminal\n"},
};

// How an option is named to a command that does not take it.
const std::pair<Option, const char*> kOptionNames[] = {
    {Option::Format, "--format"},     {Option::Force, "--force"},
    {Option::CodePage, "--codepage"}, {Option::Info, "--name, --description or --author"},
    {Option::Quiet, "--quiet"},
};

// Ends in its own line break, as it goes out through print() and not printLine().
const char kMainHelp[] =
    "Usage: sarvelik-data COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Makes, fills, exports, checks, upgrades and converts the word table file of\n"
    "Sarvelik (Data/lekvor_tablo.DB beside the program).\n"
    "\n"
    "Commands:\n"
    "  create FILE          make FILE holding a new, empty word table\n"
    "  import FILE SOURCE   add the words of a TSV or CSV file, a StarDict or dictd\n"
    "                       dictionary, or the old program's table, to FILE\n"
    "  export FILE [OUT]    write the words of FILE as TSV or CSV, or as a StarDict\n"
    "                       (OUT.ifo) or dictd (OUT.index) dictionary\n"
    "  check FILE           tell whether FILE is a usable word table, and why not\n"
    "  upgrade FILE         make again the indexes an earlier version made\n"
    "  migrate DATA_DIR     convert the old program's word table in DATA_DIR\n"
    "\n"
    "Options:\n"
    "  -h, --help           show this help; COMMAND --help shows a command's\n"
    "  -v, --version        show the version\n"
    "  --quiet              no progress line on a terminal (import, export, migrate)\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage.\n";

// The match is exact, so "Import" is unknown. The pointer goes into a table that lives as long as
// the program; null means there is no such command.
const Command* findCommand(const QString& name) {
    for (const Command& command : kCommands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

// Every option is known to the parser whatever the command, so that one a
// command does not take is told as such, not as unknown.
struct CommandLine {
    // Members are initialised in the order declared and before the constructor's body, so the
    // options below are complete when they are handed to the parser.
    QCommandLineParser parser;
    // A plain option instead of the parser's own addHelpOption(), which leaves runDataCommand() to
    // choose between the general help and a command's.
    const QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    const QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")}};
    // The third argument, the value's name, is what makes the option take a value; force and quiet
    // have none and are plain switches.
    const QCommandLineOption format{QStringLiteral("format"), QString(), QStringLiteral("tsv|csv")};
    const QCommandLineOption force{QStringLiteral("force")};
    const QCommandLineOption codePage{QStringLiteral("codepage"), QString(), QStringLiteral("N")};
    const QCommandLineOption quiet{QStringLiteral("quiet")};
    const QCommandLineOption name{QStringLiteral("name"), QString(), QStringLiteral("TEXT")};
    const QCommandLineOption description{QStringLiteral("description"), QString(),
                                         QStringLiteral("TEXT")};
    const QCommandLineOption author{QStringLiteral("author"), QString(), QStringLiteral("TEXT")};

    CommandLine() {
        // In this mode "-format csv" reads as "--format csv", and "-vh" is one unknown option
        // "vh", not -v and -h together.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions(
            {help, version, format, force, codePage, quiet, name, description, author});
    }

    // Tells which options stood on the line, whatever the command and without looking at their
    // values. Help and version are left out, since runDataCommand() tests them itself.
    OptionSet given() const {
        OptionSet set;
        set.setFlag(Option::Format, parser.isSet(format));
        set.setFlag(Option::Force, parser.isSet(force));
        set.setFlag(Option::CodePage, parser.isSet(codePage));
        // The three share one bit, so a command takes them together or not at all.
        set.setFlag(Option::Info,
                    parser.isSet(name) || parser.isSet(description) || parser.isSet(author));
        set.setFlag(Option::Quiet, parser.isSet(quiet));
        return set;
    }

    // Reads the options' values into options; what is wrong with one, or an
    // empty string.
    QString read(Options& options) const {
        // When an option is repeated, value() gives the last one, so "--format tsv --format csv"
        // means CSV.
        if (parser.isSet(format)) {
            options.format = formatByName(parser.value(format));
            // An unknown name has to stop here: an empty format means "not given" to the handlers,
            // which would then go by the file's name instead.
            if (!options.format)
                return QStringLiteral("--format is tsv or csv, not \"%1\"")
                    .arg(parser.value(format));
        }
        if (parser.isSet(codePage)) {
            bool ok = false;
            options.codePage = parser.value(codePage).toInt(&ok);
            // toInt() clears ok for text that is no number or does not fit an int. Zero is refused
            // because Options uses 0 for "not given", so "--codepage 0" would otherwise be dropped
            // without a word.
            if (!ok || options.codePage <= 0)
                return QStringLiteral("--codepage is a code page number, not \"%1\"")
                    .arg(parser.value(codePage));
        }
        // One of the three is enough, and those not given are then empty strings. With none given
        // info stays unset, which is how exportCommand() knows it may write to an OUT that is no
        // dictionary.
        if (given().testFlag(Option::Info))
            options.info = formats::DictionaryInfo{parser.value(name), parser.value(description),
                                                   parser.value(author)};
        options.force = parser.isSet(force);
        options.quiet = parser.isSet(quiet);
        return {};
    }
};

} // namespace

// Supplies the program's own standard input. Console keeps a reference to the device, so in has to
// live until the inner call returns, as it does here.
int runDataCommand(const QStringList& arguments, QIODevice& out, QIODevice& err) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return Failure;
    return runDataCommand(arguments, in, out, err);
}

// The caller supplies the streams, so a run can work on other devices than the standard ones.
int runDataCommand(const QStringList& arguments, QIODevice& in, QIODevice& out, QIODevice& err) {
    Console console(in, out, err);
    // Made anew for each run, so no option is left over from an earlier one.
    CommandLine line;
    // parse() returns false for an unknown option or a missing value, where process() would print
    // a message and end the program itself. It takes the first argument as the program's name and
    // skips it.
    if (!line.parser.parse(arguments))
        return console.usage(line.parser.errorText(), {});

    // Options may stand before or after the command, since the parser gathers the other arguments
    // apart: "--quiet import a b" gives import, a, b.
    QStringList args = line.parser.positionalArguments();
    if (args.isEmpty()) {
        // Version is tested before help, so "-v -h" without a command prints the version.
        if (line.parser.isSet(line.version)) {
            console.printLine(QStringLiteral("%1 %2").arg(QLatin1String(kProgram),
                                                          QCoreApplication::applicationVersion()));
            return Success;
        }
        if (line.parser.isSet(line.help)) {
            console.print(QLatin1String(kMainHelp));
            return Success;
        }
        return console.usage(QStringLiteral("no command given"), {});
    }

    // Taking the name off leaves args with the command's own arguments, which are what the limits
    // count and the handler indexes.
    const QString name = args.takeFirst();
    const Command* command = findCommand(name);
    if (!command)
        return console.usage(QStringLiteral("unknown command \"%1\"").arg(name), {});
    // Answered before the checks below, so "export --help" works without a FILE and beside options
    // the command does not take.
    if (line.parser.isSet(line.help)) {
        console.print(QLatin1String(command->help));
        return Success;
    }
    // The options start at their defaults and are filled by read() below, once those given are
    // known to suit the command.
    Invocation call{console, name, args, {}};
    if (line.parser.isSet(line.version))
        return call.usage(QStringLiteral("--version takes no command"));
    const OptionSet given = line.given();
    // "check --force FILE" stops here with "check takes no --force". An option without a row in
    // kOptionNames would pass unnoticed, so a new Option needs one there too. The first misfit in
    // the table's order is the one reported.
    for (const auto& [option, said] : kOptionNames) {
        if (given.testFlag(option) && !command->options.testFlag(option))
            return call.usage(QStringLiteral("%1 takes no %2").arg(name, QLatin1String(said)));
    }
    // This is what allows handlers to index without a test of their own. For export, with limits 1
    // and 2, no argument is too few and three are too many.
    if (args.size() < command->minArguments)
        return call.usage(QStringLiteral("%1: too few arguments").arg(name));
    if (args.size() > command->maxArguments)
        return call.usage(QStringLiteral("%1: too many arguments").arg(name));
    // Values are read after the checks above, so a bad value for an option the command does not
    // take is reported as a misplaced option, not as a bad value.
    if (const QString fault = line.read(call.options); !fault.isEmpty())
        return call.usage(fault);
    // When the catch runs, the handler's locals are already destroyed: its ProgressLine is gone
    // and an uncommitted QSaveFile has dropped its temporary file. The message is therefore
    // written after that clean-up.
    try {
        return command->run(call);
    } catch (const store::Error& e) {
        console.fail(e.message());
        return Failure;
    }
}

} // namespace tools
