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
        m_timer.start();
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
    m_total = total;
    m_done = 0;
}

void ProgressLine::step(qint64 words) {
    m_done += words;
    // Drawing is the cost: check the clock only now and then.
    if ((m_done & 1023) != 0 && m_done != m_total)
        return;
    const qint64 now = m_timer.elapsed();
    if (now - m_lastDraw < 200 || now < 500)
        return;
    m_lastDraw = now;
    draw();
}

void ProgressLine::draw() {
    const double seconds = double(m_timer.elapsed()) / 1000.0;
    const double rate = seconds > 0 ? double(m_done) / seconds : 0;
    QString line = QStringLiteral("%1 words").arg(grouped(m_done));
    if (m_total > 0)
        line += QStringLiteral(" of %1").arg(grouped(m_total));
    line += QStringLiteral(", %1 words/s").arg(grouped(qint64(rate)));
    if (m_total > 0 && rate > 0 && m_done <= m_total)
        line += QStringLiteral(", %1 s left").arg(qint64((double(m_total - m_done) / rate) + 0.5));
    std::fprintf(stderr, "\r\033[K%s", line.toUtf8().constData());
    std::fflush(stderr);
    m_shown = true;
}

void ProgressLine::clear() {
    if (!m_shown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_shown = false;
}

} // namespace tools
