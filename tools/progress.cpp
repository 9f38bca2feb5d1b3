#include "progress.h"

#include <QLocale>
#include <cstdio>
#include <unistd.h>

namespace tools {
namespace {

ProgressLine* g_active = nullptr;

QString grouped(qint64 n) {
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

} // namespace

ProgressLine::ProgressLine(bool enabled) {
    if (enabled && isatty(STDERR_FILENO) == 1) {
        g_active = this;
        timer_.start();
    }
}

ProgressLine::~ProgressLine() {
    clear();
    if (g_active == this)
        g_active = nullptr;
}

ProgressLine* ProgressLine::active() {
    return g_active;
}

void ProgressLine::setTotal(qint64 total) {
    total_ = total;
    done_ = 0;
}

void ProgressLine::step(qint64 words) {
    done_ += words;
    // Drawing is the cost: check the clock only now and then.
    if ((done_ & 1023) != 0 && done_ != total_)
        return;
    const qint64 now = timer_.elapsed();
    if (now - lastDraw_ < 200 || now < 500)
        return;
    lastDraw_ = now;
    draw();
}

void ProgressLine::draw() {
    const double seconds = double(timer_.elapsed()) / 1000.0;
    const double rate = seconds > 0 ? double(done_) / seconds : 0;
    QString line = QStringLiteral("%1 words").arg(grouped(done_));
    if (total_ > 0)
        line += QStringLiteral(" of %1").arg(grouped(total_));
    line += QStringLiteral(", %1 words/s").arg(grouped(qint64(rate)));
    if (total_ > 0 && rate > 0 && done_ <= total_)
        line += QStringLiteral(", %1 s left").arg(qint64((double(total_ - done_) / rate) + 0.5));
    std::fprintf(stderr, "\r\033[K%s", line.toUtf8().constData());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::clear() {
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

} // namespace tools
