/*
 * Stamps each line with the shared clock when the program's signal arrives, and searches the kept
 * lines in order of arrival.
 */
#include "linetimes.h"

#include "processes.h"

LineTimes::LineTimes(RunningProgram &program, const QElapsedTimer &clock) : m_clock(clock)
{
    connect(&program, &RunningProgram::lineRead, this, [this](const QString &line) {
        m_lines.append({m_clock.elapsed(), line});
    });
}

std::optional<LineTimes::Line> LineTimes::first(const std::function<bool(const QString &)> &test,
                                                qint64 sinceMs) const
{
    // The bound is inclusive: with sinceMs 500, a line at 500 counts and one at 499 does not.
    for (const Line &line : m_lines)
        if (line.atMs >= sinceMs && test(line.text))
            return line;
    return std::nullopt;
}

std::optional<LineTimes::Line> LineTimes::first(const QString &text, qint64 sinceMs) const
{
    return first([&](const QString &line) { return line == text; }, sinceMs);
}
