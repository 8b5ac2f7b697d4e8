#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class RunningProgram;

// When each line of a program's standard error came, on the test's clock,
// so a test can tell how long after a fault the program reported it.
class LineTimes final : public QObject
{
public:
    struct Line
    {
        qint64 atMs = 0;
        QString text;
    };

    LineTimes(RunningProgram &program, const QElapsedTimer &clock);

    // The first line from sinceMs on that passes the test.
    std::optional<Line> first(const std::function<bool(const QString &)> &test, qint64 sinceMs) const;
    std::optional<Line> first(const QString &text, qint64 sinceMs) const;

private:
    const QElapsedTimer &m_clock;
    QList<Line> m_lines;
};
