/*
 * Runs a fuzz target on its seeds unchanged and then on random mutations of them, stopping at the
 * first input the target reports. A reported input is printed and written to the current
 * directory; when a sanitizer ends the process instead, a callback writes out the input that was
 * running. The callback finds the target and input through two file-wide pointers, which have to
 * be set before the target is called. Seeds come from the corpus or the command line, and the
 * dictionary supplies byte strings to insert.
 */
#include "runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

// Present only in a sanitizer build: called just before the process dies.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace fuzz {
namespace {

// Globals because the sanitizer's death callback takes no arguments. They point at objects owned
// by the callers and own nothing.
const Target* g_target = nullptr;
const QByteArray* g_current = nullptr;

// Builds the name from the target and the suffix, such as fuzz_lookup-finding.bin, so a later save
// with the same suffix replaces the earlier one. g_target must be set.
bool save(const char* suffix, const QByteArray& input) {
    const QString path =
        QStringLiteral("%1-%2.bin").arg(QLatin1String(g_target->name), QLatin1String(suffix));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size())
        return false;
    std::fprintf(stderr, "input saved as %s\n", qPrintable(QDir::current().filePath(path)));
    return true;
}

// A sanitizer abort never returns from run(), so the ordinary saving of a finding is not reached.
// Both pointers are still null before the first input.
void onDeath() {
    if (g_target && g_current)
        save("crash", *g_current);
}

// A file that can't be opened gives the same result as an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Directory entries are taken in name order, since the random choice of a seed is by index and a
// repeated run needs the same indexes. Subdirectories are not entered, and a path that doesn't
// exist adds nothing.
void addSeeds(const QString& path, std::vector<QByteArray>& seeds) {
    const QFileInfo info(path);
    if (info.isDir()) {
        const QFileInfoList files = QDir(path).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& f : files)
            seeds.push_back(readFile(f.filePath()));
    } else if (info.isFile()) {
        seeds.push_back(readFile(path));
    }
}

// A code point from the ranges where text handling tends to go wrong, as
// UTF-8, or as the bytes of a lone surrogate or a cut sequence.
QByteArray oddCharacter(std::mt19937& rng) {
    static const char32_t ranges[][2] = {
        {0x00, 0x7F},     {0x80, 0xFF},     {0x100, 0x17F},     {0x300, 0x36F},
        {0x370, 0x3FF},   {0x130, 0x131},   {0x2000, 0x206F},   {0x212A, 0x212B},
        {0xFB00, 0xFB06}, {0xFFF0, 0xFFFF}, {0x1F600, 0x1F64F}, {0x10FFFE, 0x10FFFF},
    };
    switch (rng() % 8) {
    case 0: // a lone surrogate, as some encoders write one
        return QByteArray("\xED") + char(0xA0 + rng() % 32) + char(0x80 + rng() % 64);
    case 1: // the first byte of a longer sequence alone
        return QByteArray(1, char(0xC2 + rng() % 50));
    default: {
        // The range is chosen first, so a range of two characters comes up as often as one of 128.
        // The + 1 makes the upper end reachable: 0x130 to 0x131 takes rng() % 2.
        const auto& r = ranges[rng() % std::size(ranges)];
        const char32_t c = r[0] + char32_t(rng() % (r[1] - r[0] + 1));
        return QString::fromUcs4(&c, 1).toUtf8();
    }
    }
}

// Applies one to five random edits in place. The seeds must not be empty, because their count is
// used as a divisor.
void mutate(QByteArray& input, const std::vector<QByteArray>& seeds,
            const QList<QByteArray>& tokens, qsizetype maxLength, std::mt19937& rng) {
    const int steps = 1 + int(rng() % 5);
    for (int s = 0; s < steps; ++s) {
        // The position may equal the size, which means appending; the cases that change a byte in
        // place therefore check it again.
        const qsizetype at = input.isEmpty() ? 0 : qsizetype(rng() % quint32(input.size() + 1));
        switch (rng() % 9) {
        case 0:
            if (at < input.size())
                input[at] = char(input[at] ^ (1 << (rng() % 8)));
            break;
        case 1:
            if (at < input.size())
                input[at] = char(rng());
            break;
        case 2:
        case 3:
            if (!tokens.isEmpty())
                input.insert(at, tokens[rng() % tokens.size()]);
            break;
        case 4:
            input.insert(at, oddCharacter(rng));
            break;
        case 5:
            input.remove(at, qsizetype(rng() % 8));
            break;
        case 6: { // a piece repeated: now and then a very long paste
            // Clamped to what is left after the position, so at the end of the input the length is
            // 0 and the step does nothing.
            const qsizetype length = std::min<qsizetype>(1 + rng() % 16, input.size() - at);
            if (length <= 0)
                break;
            const int times = rng() % 32 == 0 ? int(rng() % 4000) : int(rng() % 8);
            input.insert(at, input.mid(at, length).repeated(times));
            break;
        }
        case 7: { // a piece of another seed
            const QByteArray& other = seeds[rng() % seeds.size()];
            if (other.isEmpty())
                break;
            const qsizetype from = qsizetype(rng() % quint32(other.size()));
            input.insert(at, other.mid(from, qsizetype(rng() % 32)));
            break;
        }
        default:
            if (rng() % 4 == 0)
                input.truncate(at);
        }
    }
    // Cut only after all steps, because one repeat alone can add up to 16 * 3999 = 63984 bytes.
    // The cut may split a UTF-8 sequence.
    if (input.size() > maxLength)
        input.truncate(maxLength);
}

} // namespace

QList<QByteArray> readDictionary(const QString& path) {
    QList<QByteArray> tokens;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return tokens;
    for (QByteArray line : f.readAll().split('\n')) {
        // The token runs from the first quote to the last, so quotes inside it survive and a name
        // before it is ignored.
        const qsizetype open = line.indexOf('"');
        const qsizetype close = line.lastIndexOf('"');
        if (line.trimmed().startsWith('#') || open < 0 || close <= open)
            continue;
        const QByteArray body = line.mid(open + 1, close - open - 1);
        QByteArray token;
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body[i] != '\\' || i + 1 == body.size()) {
                token += body[i];
            } else if (body[i + 1] == 'x' && i + 3 < body.size()) {
                // In a\x41b the backslash is at 1, the digits at 3 and 4 give A, and i moves to 4
                // so that the loop goes on at b.
                token += char(body.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                token += body[++i];
            }
        }
        tokens << token;
    }
    return tokens;
}

QByteArray printable(const QByteArray& input, qsizetype limit) {
    QByteArray out;
    for (const char c : input.left(limit)) {
        const auto b = uchar(c);
        // The backslash is escaped too, so a literal one can't be mistaken for the start of an
        // escape. A newline comes out as \x0a.
        if (b >= 0x20 && b < 0x7F && b != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    if (input.size() > limit)
        out += "... (" + QByteArray::number(input.size()) + " bytes)";
    return out;
}

int runnerMain(int argc, char** argv, const Target& target) {
    g_target = &target;
    // The weak symbol is null when no sanitizer runtime defines it, so it has to be tested before
    // the call.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(onDeath);

    long iterations = 100000;
    unsigned seed = 20240607;
    qsizetype maxLength = target.maxLength;
    std::vector<QByteArray> seeds;
    bool filesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seed" && hasValue) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--max-len" && hasValue) {
            maxLength = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--replay" && hasValue) {
            // Replay runs this one input unmutated and returns at once, so later arguments are not
            // read.
            const QByteArray input = readFile(QString::fromLocal8Bit(argv[++i]));
            g_current = &input;
            const bool ok = target.run(input);
            std::printf("%s\n", ok ? "no finding" : "finding");
            // A number counts as the iteration count only before the first path; after that it is
            // taken as a path.
            return ok ? 0 : 1;
        } else if (!a.isEmpty() && a[0] >= '0' && a[0] <= '9' && !filesGiven) {
            iterations = a.toLong();
        } else {
            addSeeds(QString::fromLocal8Bit(a), seeds);
            filesGiven = true;
        }
    }
    if (!filesGiven)
        addSeeds(target.corpus, seeds);
    // One empty input keeps the modulo by seeds.size() valid and gives the mutations something to
    // grow from.
    if (seeds.empty())
        seeds.emplace_back();
    const QList<QByteArray> tokens = readDictionary(target.dictionary);

    QElapsedTimer timer;
    timer.start();
    const auto runOne = [&](const QByteArray& input) {
        // Set before the run, so that a death inside it can still save these bytes.
        g_current = &input;
        if (target.run(input))
            return true;
        std::fprintf(stderr, "%s: finding on input %s\n", target.name,
                     printable(input).constData());
        save("finding", input);
        return false;
    };
    // Seeds run first as they are, without being cut to maxLength.
    for (const QByteArray& s : seeds) {
        if (!runOne(s))
            return 1;
    }
    std::mt19937 rng(seed);
    for (long i = 0; i < iterations; ++i) {
        // Each iteration starts from a fresh copy of a seed, so mutations don't pile up from one
        // iteration to the next.
        QByteArray input = seeds[rng() % seeds.size()];
        mutate(input, seeds, tokens, maxLength, rng);
        if (!runOne(input))
            return 1;
    }
    std::printf("%s: %ld iterations in %.1f s, no finding\n", target.name, iterations,
                double(timer.elapsed()) / 1000.0);
    return 0;
}

} // namespace fuzz
