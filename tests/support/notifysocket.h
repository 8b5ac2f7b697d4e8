#pragma once

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QProcess;
class QSocketNotifier;

// Stands in for systemd's notification socket: an AF_UNIX datagram socket
// bound in a folder of its own, or under a name of its own in the abstract
// namespace, whose address a program gets as NOTIFY_SOCKET ("@name" for an
// abstract one). Keeps every datagram as one text ("READY=1\nSTATUS=...").
class NotifySocket final : public QObject
{
    Q_OBJECT

public:
    enum class Address { Path, Abstract };

    explicit NotifySocket(Address kind = Address::Path);
    ~NotifySocket() override;

    bool isValid() const { return m_fd >= 0; }
    // What NOTIFY_SOCKET says for this socket.
    const QString &address() const { return m_address; }
    // NOTIFY_SOCKET, and WATCHDOG_USEC when given, in the process's environment.
    void passTo(QProcess &process, int watchdogUsec = 0) const;

    const QStringList &messages() const { return m_messages; }
    // The index of the first datagram from `from` on that passes the test,
    // waited for; -1 (and what came instead in the log) when none did.
    qsizetype waitFor(const std::function<bool(const QString &)> &test, qsizetype from = 0,
                      int timeoutMs = 10000);
    qsizetype waitFor(const QString &text, qsizetype from = 0, int timeoutMs = 10000)
    {
        return waitFor([text](const QString &message) { return message == text; }, from, timeoutMs);
    }

private:
    void readDatagrams();

    QTemporaryDir m_dir;
    QString m_address;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QStringList m_messages;
};
