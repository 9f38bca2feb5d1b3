// sarvelik-bench-report FILE...: one table of figures per word table, from
// the rows the benchmark programs wrote, then how each figure grows with the
// number of words.

#include "harness.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: sarvelik-bench-report RESULTS.tsv...\n");
        return 2;
    }
    bench::printSummary(bench::readTsv(files));
    return 0;
}
