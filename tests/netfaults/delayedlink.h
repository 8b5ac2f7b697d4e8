#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class NamespacePair;
class RunningProgram;

// Delays every packet between the two sides of a pair, both ways, by a time
// and a jitter, on a kernel without netem. In the fleet's namespace the
// veth end moves onto a bridge with a tap that a vde hub serves, a second
// tap takes over the fleet's address, and wirefilter carries the frames
// between the hub and that tap, holding each for the delay. The programs
// end with the link; the taps and the bridge go with the namespace.
class DelayedLink final
{
public:
    DelayedLink(const NamespacePair &net, int delayMs, int jitterMs);
    ~DelayedLink();
    DelayedLink(const DelayedLink &) = delete;
    DelayedLink &operator=(const DelayedLink &) = delete;

    // Why the link could not be made, or empty.
    const QString &error() const { return m_error; }

private:
    void step(const QStringList &arguments);

    QString m_side;
    QTemporaryDir m_dir;
    std::unique_ptr<RunningProgram> m_hub;
    std::unique_ptr<RunningProgram> m_filter;
    QString m_error;
};
