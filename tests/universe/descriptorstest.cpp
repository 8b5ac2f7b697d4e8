// The real server process under a low descriptor limit, with more idle
// connections than it can hold, under every build (the sanitizers need
// descriptors of their own at any moment, so the server must keep some).

#include "testregistry.h"
#include "universefixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int ServerDescriptors = 1024;
constexpr int Connections = 1100;
// Clients that arrive together while the server is full.
constexpr int Crowd = 100;

// How long the server waits before it ends a connection whose line stays
// unfinished: the test's window for watching it rest.
constexpr double RestSeconds = 0.5;

// The CPU time the whole process has used (every thread, user and system),
// in milliseconds.
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the name, which may hold spaces and brackets: state
    // is the first, user and system time the 12th and 13th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// Until every peer has its first line or has been closed.
bool allAnswered(const std::vector<std::unique_ptr<TestPeer>> &peers)
{
    return std::all_of(peers.begin(), peers.end(), [](const auto &peer) { return peer->answered(); });
}
} // namespace

class DescriptorsTest final : public QObject
{
    Q_OBJECT

private slots:
    void runningOutOfDescriptorsNeitherSpinsNorStops()
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < Connections + Crowd + 200)
            QSKIP("the test itself cannot open enough descriptors");

        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("universe.json")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(UniverseFixture::withLimits({{QLatin1String("partial_line_timeout_s"), RestSeconds}}));
        config.close();
        // The limit is the server's own: the shell lowers it for itself and
        // hands it on to the program it becomes.
        QProcess server;
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("ulimit -n %1 && exec \"$0\" \"$@\"").arg(ServerDescriptors),
                      QStringLiteral(TEVO_UNIVERSE_BIN), QStringLiteral("--config"), config.fileName(),
                      QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        QVERIFY(server.waitForStarted());
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += server.readAllStandardError()).contains('\n'), 10000);
        const quint16 port = log.mid(log.lastIndexOf(':') + 1).trimmed().toUShort();
        QVERIFY2(port != 0, log.constData());
        // What went wrong in the server, when something did.
        const auto serverLog = [&] { return (log += server.readAllStandardError()).constData(); };

        std::vector<std::unique_ptr<TestPeer>> welcomed;
        int refused = 0;
        for (int i = 0; i < Connections; ++i) {
            auto peer = std::make_unique<TestPeer>();
            if (peer->connectTo(port)) {
                welcomed.push_back(std::move(peer));
                continue;
            }
            // Every connection gets an answer: a welcome, or the refusal.
            QVERIFY2(peer->welcome().value(QLatin1String("rc")).toInt() == 63, serverLog());
            QVERIFY(peer->waitClosed());
            ++refused;
        }
        QVERIFY2(refused > 0, "the server held more connections than it has descriptors");
        QVERIFY(welcomed.size() > ServerDescriptors / 2);

        // Held full, the server rests: while a crowd arrives at once and
        // it waits to end a connection that left a line unfinished, it
        // uses a small part of that time (a spinning one would use all of
        // it, and the crowd would wait for an answer).
        TestPeer *probe = welcomed.front().get();
        const qint64 before = cpuMs(server.processId());
        QElapsedTimer wall;
        wall.start();
        probe->sendRaw("{\"op\":");
        std::vector<std::unique_ptr<TestPeer>> crowd;
        for (int i = 0; i < Crowd; ++i) {
            crowd.push_back(std::make_unique<TestPeer>());
            crowd.back()->startConnect(port);
        }
        QVERIFY2(probe->takeEvent(QStringLiteral("error"), 10000), serverLog());
        QTRY_VERIFY2_WITH_TIMEOUT(allAnswered(crowd), serverLog(), 10000);
        const qint64 used = cpuMs(server.processId()) - before;
        const qint64 elapsed = wall.elapsed();
        QVERIFY(elapsed >= RestSeconds * 1000 - 50);
        QVERIFY2(used < elapsed / 4,
                 qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(used).arg(elapsed)));
        // (The probe's place may free up in time for one of them.)
        int crowdRefused = 0;
        for (const auto &late : crowd) {
            const bool welcome =
                late->welcome().value(QLatin1String("ev")).toString() == QLatin1String("welcome");
            const bool refusal = late->welcome().value(QLatin1String("rc")).toInt() == 63;
            QVERIFY2(welcome || refusal, serverLog());
            crowdRefused += refusal ? 1 : 0;
        }
        QVERIFY(crowdRefused > Crowd / 2);

        // Places that free up are given to new clients. (The server may
        // not have seen the closes yet: a refusal then comes first, and
        // the client tries again.)
        for (int i = 0; i < 20; ++i) {
            welcomed.back()->socket()->abort();
            welcomed.pop_back();
        }
        bool served = false;
        for (int attempt = 0; attempt < 100 && !served; ++attempt) {
            TestPeer late;
            served = late.connectTo(port) && late.login(1, QStringLiteral("ann-pw"));
            QVERIFY2(served || late.welcome().value(QLatin1String("rc")).toInt() == 63, serverLog());
        }
        QVERIFY2(served, serverLog());

        QCOMPARE(server.state(), QProcess::Running);
        // The loop runs while it stops, so the clients see their close and
        // close too, and the server need not wait out their grace.
        QSignalSpy finished(&server, &QProcess::finished);
        server.terminate();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        // Stopped by the signal, not by a fault of its own.
        QVERIFY2(server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0, serverLog());
    }
};

TEVO_TEST_CLASS(DescriptorsTest)
#include "descriptorstest.moc"
