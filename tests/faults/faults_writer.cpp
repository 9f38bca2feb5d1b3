// faults_writer: writes to a word table through the entry view, for the
// fault tests to kill or starve it. Every line it prints is flushed at once,
// so what a killed run said is what it did.
//
//   faults_writer loop DIR RUN SEED
//     Changes meanings, adds and deletes words until killed. Before each
//     write: "B P|A|D WORD TAG"; after it: "D".
//   faults_writer once DIR post|append|delete LIMIT
//     Makes one write with files limited to LIMIT bytes: "ok", or "error
//     MESSAGE" and then, once a line comes on standard input, lifts the
//     limit and makes the same write again. After each try:
//     "state EDIT|INSERT|BROWSE COUNT".

#include "faults_fixture.h"
#include "store/dataset.h"
#include "store/error.h"

#include <QRandomGenerator>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/resource.h>

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

const QString kWord = QStringLiteral("Kelime");
const QString kAnlam1 = QStringLiteral("Anlam1");
const QString kAnlam2 = QStringLiteral("Anlam2");

void setMeanings(store::Table& t, const QString& word, const QString& tag) {
    t.setFieldText(kAnlam1, faults::meaning(word, tag, 1));
    t.setFieldText(kAnlam2, faults::meaning(word, tag, 2));
}

int loop(store::Table& t, const QString& run, quint32 seed) {
    QRandomGenerator random(seed);
    for (int n = 0; n < 1000000; ++n) {
        const QString tag = QStringLiteral("r%1.%2").arg(run).arg(n);
        const int dice = int(random.bounded(100));
        const int count = t.recordCount();
        if (dice < 25 || count < 20) {
            const QString word = QStringLiteral("a%1_%2").arg(run).arg(n);
            t.append();
            t.setFieldText(kWord, word);
            setMeanings(t, word, tag);
            say(QStringLiteral("B A %1 %2").arg(word, tag));
            t.post();
        } else {
            t.moveTo(int(random.bounded(count)));
            const QString word = t.fieldText(kWord);
            if (dice < 40) {
                say(QStringLiteral("B D %1 -").arg(word));
                t.remove();
            } else {
                t.edit();
                setMeanings(t, word, tag);
                say(QStringLiteral("B P %1 %2").arg(word, tag));
                t.post();
            }
        }
        say(QStringLiteral("D"));
    }
    return 0;
}

QString stateName(store::State s) {
    switch (s) {
    case store::State::Edit:
        return QStringLiteral("EDIT");
    case store::State::Insert:
        return QStringLiteral("INSERT");
    case store::State::Browse:
        return QStringLiteral("BROWSE");
    case store::State::Inactive:
        break;
    }
    return QStringLiteral("INACTIVE");
}

void limitFiles(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

int once(store::Table& t, const QString& op, qlonglong bytes) {
    // Ignored, the signal leaves the write to fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    t.moveTo(5);
    if (op == QLatin1String("post")) {
        t.edit();
        setMeanings(t, t.fieldText(kWord), QStringLiteral("f1"));
    } else if (op == QLatin1String("append")) {
        t.append();
        t.setFieldText(kWord, QStringLiteral("yeni"));
        setMeanings(t, QStringLiteral("yeni"), QStringLiteral("f1"));
    }
    const auto write = [&] {
        try {
            if (op == QLatin1String("delete"))
                t.remove();
            else
                t.post();
            say(QStringLiteral("ok"));
            return true;
        } catch (const store::Error& e) {
            say(QStringLiteral("error ") +
                e.message().replace(QLatin1Char('\n'), QLatin1String("\\n")));
            return false;
        }
    };
    const auto state = [&] {
        say(QStringLiteral("state %1 %2").arg(stateName(t.state())).arg(t.recordCount()));
    };
    limitFiles(rlim_t(bytes));
    const bool done = write();
    state();
    if (done)
        return 0;
    std::string line;
    std::getline(std::cin, line);
    limitFiles(RLIM_INFINITY);
    write();
    state();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: faults_writer loop DIR RUN SEED | once DIR OP LIMIT\n", stderr);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    store::Table t(QStringLiteral("Table1"));
    try {
        t.setDatabaseName(QString::fromLocal8Bit(argv[2]));
        t.open();
        if (mode == QLatin1String("loop"))
            return loop(t, QString::fromLocal8Bit(argv[3]), quint32(std::stoul(argv[4])));
        return once(t, QString::fromLocal8Bit(argv[3]), std::stoll(argv[4]));
    } catch (const store::Error& e) {
        say(QStringLiteral("E ") + e.message().replace(QLatin1Char('\n'), QLatin1String("\\n")));
        return 1;
    }
}
