// The real server process stopped by a signal: every client, in a world or
// not yet logged in, gets the one shutting-down line and the close, and the
// process ends with 0 on either event loop.

#include "testregistry.h"
#include "universefixture.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QJsonObject ShuttingDown{{QLatin1String("ev"), QLatin1String("error")},
                               {QLatin1String("rc"), 65},
                               {QLatin1String("text"), QLatin1String("the universe is shutting down")}};

// tevo-universe over testUniverseJson() on a free loopback port.
class UniverseProcess final
{
public:
    explicit UniverseProcess(const QString &eventLoop)
    {
        QFile config(m_dir.filePath(QStringLiteral("universe.json")));
        if (!config.open(QIODevice::WriteOnly) || config.write(testUniverseJson()) < 0)
            return;
        config.close();
        m_process.start(QStringLiteral(TEVO_UNIVERSE_BIN),
                        {QStringLiteral("--config"), config.fileName(), QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0"), QStringLiteral("--event-loop"), eventLoop});
        if (!m_process.waitForStarted())
            return;
        (void)QTest::qWaitFor([this] { return (m_log += m_process.readAllStandardError()).contains('\n'); },
                              10000);
        const QByteArray line = m_log.left(m_log.indexOf('\n'));
        if (line.startsWith("tevo-universe: listening on "))
            m_port = line.mid(line.lastIndexOf(':') + 1).toUShort();
    }
    ~UniverseProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    quint16 port() const { return m_port; }
    QProcess &process() { return m_process; }
    void signal(int number) const { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    // What the server wrote to standard error, for a failure's message.
    const char *log() { return (m_log += m_process.readAllStandardError()).constData(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_log;
    quint16 m_port = 0;
};
} // namespace

class StopTest final : public QObject
{
    Q_OBJECT

private slots:
    void signalTellsEveryClientAndExitsZero_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("eventLoop");
        QTest::newRow("SIGTERM, epoll") << SIGTERM << QStringLiteral("epoll");
        QTest::newRow("SIGINT, epoll") << SIGINT << QStringLiteral("epoll");
        QTest::newRow("SIGTERM, poll") << SIGTERM << QStringLiteral("poll");
        QTest::newRow("SIGINT, poll") << SIGINT << QStringLiteral("poll");
    }
    void signalTellsEveryClientAndExitsZero()
    {
        QFETCH(int, signal);
        QFETCH(QString, eventLoop);
        UniverseProcess server(eventLoop);
        QVERIFY2(server.port() != 0, server.log());
        // Two in one world, so an avatar that left before its neighbour's
        // last line would show as an avatar_delete.
        TestPeer ann;
        TestPeer bob;
        TestPeer stranger;
        QVERIFY(ann.connectTo(server.port()) && ann.login(1, UniverseFixture::password(1)));
        QVERIFY(ann.enterVisible(QStringLiteral("Alpha")) != 0);
        QVERIFY(bob.connectTo(server.port()) && bob.login(2, UniverseFixture::password(2)));
        QVERIFY(bob.enterVisible(QStringLiteral("Alpha")) != 0);
        QVERIFY(stranger.connectTo(server.port()));
        // Each reply comes after everything sent to that client before it.
        for (TestPeer *peer : {&ann, &bob, &stranger}) {
            QVERIFY(peer->call({{QLatin1String("op"), QLatin1String("ping")}}) >= 0);
            peer->clearReceived();
        }

        QSignalSpy finished(&server.process(), &QProcess::finished);
        server.signal(signal);
        for (TestPeer *peer : {&ann, &bob, &stranger}) {
            QVERIFY2(peer->waitClosed(), server.log());
            QCOMPARE(peer->received(), QList<QJsonObject>{ShuttingDown});
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY2(server.process().exitStatus() == QProcess::NormalExit, server.log());
        QCOMPARE(server.process().exitCode(), 0);
    }

    void aClientThatNeitherReadsNorClosesDoesNotHoldTheStop()
    {
        UniverseProcess server(QStringLiteral("epoll"));
        QVERIFY2(server.port() != 0, server.log());
        const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(silent >= 0);
        const auto closeSilent = qScopeGuard([silent] { ::close(silent); });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(silent, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        TestPeer other;
        QVERIFY(other.connectTo(server.port()));

        QSignalSpy finished(&server.process(), &QProcess::finished);
        server.signal(SIGTERM);
        QVERIFY(other.waitClosed());
        QCOMPARE(other.received(), QList<QJsonObject>{ShuttingDown});
        // Within the silent one's grace of 5 s, and then some for a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY2(server.process().exitStatus() == QProcess::NormalExit, server.log());
        QCOMPARE(server.process().exitCode(), 0);

        // What it never read waits for it all the same: the welcome, the
        // shutting-down line, then the end.
        QByteArray got;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::recv(silent, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            got.append(buffer, n);
        QCOMPARE(n, 0);
        const QList<QByteArray> lines = got.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("{\"ev\":\"welcome\""));
        QCOMPARE(lines[1], QByteArray(R"({"ev":"error","rc":65,"text":"the universe is shutting down"})"));
        QVERIFY(lines[2].isEmpty());
    }
};

TEVO_TEST_CLASS(StopTest)
#include "stoptest.moc"
