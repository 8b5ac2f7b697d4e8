/*
 * Plays the service manager for a ServiceNotifier: it points the environment at a listening
 * NotifySocket, constructs the notifier and checks what arrives. Both tests set the variables
 * before constructing the notifier. The environment is shared by the whole process, so the values
 * found at the start are saved once and put back after every row.
 */
#include "world/servicenotifier.h"
#include "notifysocket.h"
#include "testregistry.h"

#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The position in this array ties each name to its entry in m_saved, so saving and restoring must
// both walk it in this order.
const char *const Variables[] = {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"};

void setOrUnset(const char *name, const QByteArray &value)
{
    // Null means the variable should not exist; an empty but non-null value is still set, as an
    // empty variable.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

// The notifier as the service manager hears it: what it sends, to either
// kind of address NOTIFY_SOCKET may name, and when it pings the watchdog.
class ServiceNotifierTest final : public QObject
{
    Q_OBJECT

private slots:
    // The test itself may run under a service manager: its variables
    // come back after each case.
    void initTestCase()
    {
        for (const char *name : Variables)
            m_saved.append(qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }

    void cleanup()
    {
        // Qt Test calls cleanup after each data row, even one that left early through a failed
        // check, so no row hands its environment to the next.
        for (qsizetype i = 0; i < m_saved.size(); ++i)
            setOrUnset(Variables[i], m_saved.at(i));
    }

    void reachesEitherKindOfAddress_data()
    {
        QTest::addColumn<NotifySocket::Address>("kind");
        QTest::newRow("a path") << NotifySocket::Address::Path;
        QTest::newRow("the abstract namespace") << NotifySocket::Address::Abstract;
    }

    // One datagram per notification, in order, UTF-8 as sent; a status
    // that did not change is not sent again.
    void reachesEitherKindOfAddress()
    {
        QFETCH(NotifySocket::Address, kind);
        NotifySocket manager(kind);
        QVERIFY(manager.isValid());
        qputenv("NOTIFY_SOCKET", QFile::encodeName(manager.address()));
        // A watchdog timeout inherited from outside could add WATCHDOG=1 datagrams and upset the
        // count of four below.
        qunsetenv("WATCHDOG_USEC");
        ServiceNotifier notifier;
        QVERIFY(notifier.active());

        // Five calls give four datagrams: ready carries the status along with READY=1, so the
        // setStatus with the same text that follows sends nothing.
        notifier.ready(u"2 of 5 slots online"_s);
        notifier.setStatus(u"2 of 5 slots online"_s);
        notifier.setStatus(u"Zürich: 3 of 5 slots online"_s);
        notifier.reloading();
        notifier.stopping();
        // Stopping is sent last, so once it has arrived the earlier datagrams can be counted.
        QVERIFY(manager.waitFor(u"STOPPING=1"_s) >= 0);
        const QStringList heard = manager.messages();
        QCOMPARE(heard.size(), 4);
        QCOMPARE(heard.at(0), u"READY=1\nSTATUS=2 of 5 slots online"_s);
        QCOMPARE(heard.at(1), u"STATUS=Zürich: 3 of 5 slots online"_s);
        QVERIFY2(heard.at(2).startsWith(u"RELOADING=1\nMONOTONIC_USEC="_s), qPrintable(heard.at(2)));
        bool number = false;
        // Split at '=', the message has "RELOADING", "1\nMONOTONIC_USEC" and then the time as
        // section 2. That section runs to the end, so a further field after the number would make
        // the conversion fail.
        QVERIFY(heard.at(2).section(u'=', 2).toLongLong(&number) > 0 && number);
    }

    void pingsTheWatchdogItWasGiven_data()
    {
        const QByteArray self = QByteArray::number(qint64(::getpid()));
        // The parent's id is a well-formed process id that is certainly not this one, as when a
        // child inherits variables meant for its parent.
        const QByteArray parent = QByteArray::number(qint64(::getppid()));
        QTest::addColumn<bool>("socket");
        QTest::addColumn<QByteArray>("usec");
        QTest::addColumn<QByteArray>("pid");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("no watchdog") << true << QByteArray() << QByteArray() << 0;
        // 200000 microseconds are 200 ms, and half of that is 100 ms.
        QTest::newRow("at half its timeout") << true << "200000"_ba << QByteArray() << 100;
        QTest::newRow("meant for this process") << true << "200000"_ba << self << 100;
        QTest::newRow("inherited from the parent") << true << "200000"_ba << parent << 0;
        // A process id that cannot be read counts as someone else's, so no pings are expected.
        QTest::newRow("an unreadable process") << true << "200000"_ba
                                               << "init"_ba << 0;
        QTest::newRow("an unreadable timeout") << true << "soon"_ba << QByteArray() << 0;
        QTest::newRow("a zero timeout") << true << "0"_ba << QByteArray() << 0;
        // Half of 1500 microseconds is 0.75 ms, less than one whole millisecond. The interval must
        // still be 1, because 0 stands for no watchdog.
        QTest::newRow("under two milliseconds") << true << "1500"_ba << QByteArray() << 1;
        QTest::newRow("no manager to ping") << false << "200000"_ba << QByteArray() << 0;
    }

    void pingsTheWatchdogItWasGiven()
    {
        QFETCH(bool, socket);
        QFETCH(QByteArray, usec);
        QFETCH(QByteArray, pid);
        QFETCH(int, intervalMs);
        NotifySocket manager;
        QVERIFY(manager.isValid());
        setOrUnset("NOTIFY_SOCKET", socket ? QFile::encodeName(manager.address()) : QByteArray());
        setOrUnset("WATCHDOG_USEC", usec);
        setOrUnset("WATCHDOG_PID", pid);
        ServiceNotifier notifier;
        QCOMPARE(notifier.active(), socket);
        QCOMPARE(notifier.watchdogIntervalMs(), intervalMs);
        // With an interval of 0 only the reported value is checked. Otherwise two pings are
        // awaited, since a single one would not show that they repeat.
        if (intervalMs > 0) {
            QCOMPARE(manager.waitFor(u"WATCHDOG=1"_s), 0);
            QVERIFY(manager.waitFor(u"WATCHDOG=1"_s, 1) == 1);
        }
    }

private:
    // One entry for each name in Variables, null where the variable was not set.
    QList<QByteArray> m_saved;
};

TEVO_TEST_CLASS(ServiceNotifierTest)
#include "servicenotifiertest.moc"
