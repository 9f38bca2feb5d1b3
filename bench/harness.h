// What every benchmark program of ours shares: timing a step, the median and
// 95th percentile of a set of samples, peak memory, and the rows of results
// that the report command gathers from every program into one table.
//
// We time each step ourselves instead of letting a benchmark library loop
// over one input: a keystroke's cost depends on its text, so every sample is
// one real step with its own text, the program's step and the bare engine's
// step for the same answer alternate in the same run, and the spread across
// texts (p95) is the figure that matters.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

template <typename F> double timeMs(F&& step) {
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
    int n = 0;
    double median = 0;
    double p95 = 0; // nearest rank
    double max = 0;
};
Stats stats(std::vector<double> samples);

// A goal on the median and on the 95th percentile; negative means none.
struct Target {
    double median = -1;
    double p95 = -1;
};

// One measured operation: milliseconds, or another unit for sizes and memory.
struct Row {
    QString section;
    QString op;
    Stats program;
    std::optional<Stats> bare;
    Target target;
    QString unit = QStringLiteral("ms");
    QString note;
};

// The rows of one program run on one word table.
class Report {
public:
    Report(QString dataset, qint64 words) : dataset_(std::move(dataset)), words_(words) {}

    void add(const Row& row) { rows_.push_back(row); }
    void addTimed(const QString& section, const QString& op, const std::vector<double>& program,
                  const std::vector<double>& bare, Target target, const QString& note = {});
    // A single figure such as a size in MB.
    void addValue(const QString& section, const QString& op, double value, const QString& unit,
                  double target = -1, const QString& note = {});

    const std::vector<Row>& rows() const { return rows_; }
    QString dataset() const { return dataset_; }
    qint64 words() const { return words_; }

    // Appends the rows as tab-separated lines (the report command reads them).
    void appendTsv(const QString& path) const;
    // The rows as a table on standard output.
    void print() const;

private:
    QString dataset_;
    qint64 words_;
    std::vector<Row> rows_;
};

// Reads the rows that appendTsv wrote, from several files.
std::vector<Report> readTsv(const QStringList& paths);

// Prints one table per dataset, then how each median grows with the size
// of the table.
void printSummary(const std::vector<Report>& reports);

// Peak resident memory of this process so far, in MB.
double peakRssMb();

// A number with a sensible count of digits for a table cell.
QString figure(double value);

} // namespace bench
