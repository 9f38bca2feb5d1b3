// The one-line progress of a long import, export or conversion, shown on a
// terminal only: words done, the rate, and the time left when the total is
// known. Silent when standard error is not a terminal, or when turned off.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace tools {

class ProgressLine {
public:
    // Shows progress while it lives, if enabled and standard error is a
    // terminal; the work below reports through progressStep().
    explicit ProgressLine(bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    static ProgressLine* active();

    void setTotal(qint64 total);
    void step(qint64 words = 1);
    void clear();

private:
    void draw();

    bool shown_ = false;
    qint64 done_ = 0;
    qint64 total_ = -1;
    QElapsedTimer timer_;
    qint64 lastDraw_ = 0;
};

// Counts words done on the active progress line, if there is one.
inline void progressStep(qint64 words = 1) {
    if (ProgressLine* p = ProgressLine::active())
        p->step(words);
}
inline void progressTotal(qint64 total) {
    if (ProgressLine* p = ProgressLine::active())
        p->setTotal(total);
}

} // namespace tools
