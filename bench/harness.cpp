#include "harness.h"

#include <QFile>
#include <QMap>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace bench {

Stats stats(std::vector<double> samples) {
    Stats s;
    s.n = int(samples.size());
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    s.p95 = samples[size_t(std::ceil(0.95 * double(n))) - 1];
    s.max = samples.back();
    return s;
}

void Report::addTimed(const QString& section, const QString& op, const std::vector<double>& program,
                      const std::vector<double>& bare, Target target, const QString& note) {
    Row row;
    row.section = section;
    row.op = op;
    row.program = stats(program);
    if (!bare.empty())
        row.bare = stats(bare);
    row.target = target;
    row.note = note;
    rows_.push_back(row);
}

void Report::addValue(const QString& section, const QString& op, double value, const QString& unit,
                      double target, const QString& note) {
    Row row;
    row.section = section;
    row.op = op;
    row.program = {1, value, value, value};
    row.target.median = target;
    row.unit = unit;
    row.note = note;
    rows_.push_back(row);
}

namespace {

QString clean(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString num(double v) {
    return QString::number(v, 'g', 6);
}

} // namespace

void Report::appendTsv(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    QTextStream out(&file);
    for (const Row& r : rows_) {
        const Stats b = r.bare.value_or(Stats{});
        out << clean(dataset_) << '\t' << words_ << '\t' << clean(r.section) << '\t' << clean(r.op)
            << '\t' << r.unit << '\t' << r.program.n << '\t' << num(r.program.median) << '\t'
            << num(r.program.p95) << '\t' << num(r.program.max) << '\t' << b.n << '\t'
            << num(b.median) << '\t' << num(b.p95) << '\t' << num(b.max) << '\t'
            << num(r.target.median) << '\t' << num(r.target.p95) << '\t' << clean(r.note) << '\n';
    }
}

std::vector<Report> readTsv(const QStringList& paths) {
    std::vector<Report> reports;
    QMap<QString, size_t> byName;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            continue;
        }
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QStringList f = in.readLine().split(QLatin1Char('\t'));
            if (f.size() < 16)
                continue;
            if (!byName.contains(f[0])) {
                byName.insert(f[0], reports.size());
                reports.emplace_back(f[0], f[1].toLongLong());
            }
            Row r;
            r.section = f[2];
            r.op = f[3];
            r.unit = f[4];
            r.program = {f[5].toInt(), f[6].toDouble(), f[7].toDouble(), f[8].toDouble()};
            if (f[9].toInt() > 0)
                r.bare = Stats{f[9].toInt(), f[10].toDouble(), f[11].toDouble(), f[12].toDouble()};
            r.target = {f[13].toDouble(), f[14].toDouble()};
            r.note = f[15];
            reports[byName.value(f[0])].add(r);
        }
    }
    std::stable_sort(reports.begin(), reports.end(),
                     [](const Report& a, const Report& b) { return a.words() < b.words(); });
    return reports;
}

QString figure(double v) {
    const double a = std::fabs(v);
    if (a >= 100)
        return QString::number(v, 'f', 0);
    if (a >= 10)
        return QString::number(v, 'f', 1);
    if (a >= 1)
        return QString::number(v, 'f', 2);
    return QString::number(v, 'f', 3);
}

namespace {

QString withUnit(double v, const QString& unit) {
    return figure(v) + QLatin1Char(' ') + unit;
}

QString verdict(const Row& r) {
    if (r.target.median < 0 && r.target.p95 < 0)
        return {};
    QStringList goal;
    bool ok = true;
    if (r.target.median >= 0) {
        goal << QStringLiteral("≤") + figure(r.target.median);
        ok = ok && r.program.median <= r.target.median;
    }
    if (r.target.p95 >= 0) {
        goal << QStringLiteral("p95≤") + figure(r.target.p95);
        ok = ok && r.program.p95 <= r.target.p95;
    }
    return goal.join(QLatin1Char(' ')) + QLatin1Char(' ') + r.unit +
           (ok ? QStringLiteral("  ok") : QStringLiteral("  OVER"));
}

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

void printRows(const Report& report) {
    QTextStream& o = out();
    o << "\n== " << report.dataset() << ": " << report.words() << " words ==\n";
    o << QStringLiteral("%1 %2 %3 %4 %5 | %6 %7 | %8 | %9\n")
             .arg(QStringLiteral("operation"), -44)
             .arg(QStringLiteral("n"), 5)
             .arg(QStringLiteral("median"), 10)
             .arg(QStringLiteral("p95"), 10)
             .arg(QStringLiteral("max"), 10)
             .arg(QStringLiteral("bare med"), 10)
             .arg(QStringLiteral("bare p95"), 10)
             .arg(QStringLiteral("ratio"), 6)
             .arg(QStringLiteral("target (at 1M words)"));
    QString section;
    for (const Row& r : report.rows()) {
        if (r.section != section) {
            section = r.section;
            o << "-- " << section << '\n';
        }
        const bool single = r.program.n == 1 && !r.bare;
        QString bareMed, bareP95, ratio;
        if (r.bare) {
            bareMed = withUnit(r.bare->median, r.unit);
            bareP95 = withUnit(r.bare->p95, r.unit);
            if (r.bare->median > 0)
                ratio = figure(r.program.median / r.bare->median);
        }
        o << QStringLiteral("%1 %2 %3 %4 %5 | %6 %7 | %8 | %9")
                 .arg(QStringLiteral("  ") + r.op, -44)
                 .arg(single ? QString() : QString::number(r.program.n), 5)
                 .arg(withUnit(r.program.median, r.unit), 10)
                 .arg(single ? QString() : withUnit(r.program.p95, r.unit), 10)
                 .arg(single ? QString() : withUnit(r.program.max, r.unit), 10)
                 .arg(bareMed, 10)
                 .arg(bareP95, 10)
                 .arg(ratio, 6)
                 .arg(verdict(r));
        if (!r.note.isEmpty())
            o << "  [" << r.note << ']';
        o << '\n';
    }
    o.flush();
}

} // namespace

void Report::print() const {
    printRows(*this);
}

void printSummary(const std::vector<Report>& reports) {
    for (const Report& r : reports)
        printRows(r);

    // Growth: the median of each operation on each synthetic size, and the
    // factor from one size to the next.
    std::vector<const Report*> sizes;
    for (const Report& r : reports) {
        if (r.dataset().startsWith(QLatin1Char('w')))
            sizes.push_back(&r);
    }
    if (sizes.size() < 2)
        return;
    QTextStream& o = out();
    o << "\n== growth of the median with the number of words ==\n";
    QString head = QStringLiteral("%1").arg(QStringLiteral("operation"), -52);
    for (const Report* r : sizes)
        head += QStringLiteral(" %1").arg(r->dataset(), 10);
    head += QStringLiteral("  x per step");
    o << head << '\n';
    for (const Row& row : sizes.back()->rows()) {
        QString line = QStringLiteral("%1").arg(row.section + QStringLiteral(": ") + row.op, -52);
        std::vector<double> medians;
        for (const Report* r : sizes) {
            double m = -1;
            for (const Row& x : r->rows()) {
                if (x.section == row.section && x.op == row.op)
                    m = x.program.median;
            }
            medians.push_back(m);
            line +=
                QStringLiteral(" %1").arg(m < 0 ? QStringLiteral("-") : withUnit(m, row.unit), 10);
        }
        QStringList steps;
        for (size_t i = 1; i < medians.size(); ++i) {
            if (medians[i - 1] > 0 && medians[i] >= 0)
                steps << figure(medians[i] / medians[i - 1]);
        }
        o << line << "  " << steps.join(QStringLiteral(", ")) << '\n';
    }
    o.flush();
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace bench
