// The real server process under a low descriptor limit, with more idle
// connections than it can hold.

#include "testregistry.h"
#include "universefixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int ServerDescriptors = 1024;
constexpr int Connections = 1100;

// How long the server waits before it ends a connection whose line stays
// unfinished: the test's window for watching it rest.
constexpr double RestSeconds = 0.5;

// The CPU time the process's main thread has used, in milliseconds.
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    return stat.readAll().split(' ').value(0).toLongLong() / 1000000;
}
} // namespace

class DescriptorsTest final : public QObject
{
    Q_OBJECT

private slots:
    void runningOutOfDescriptorsNeitherSpinsNorStops()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers need descriptors of their own (the vptr check
        // opens a pipe to test memory), so at the limit they, not the
        // server, fail.
        QSKIP("not under the sanitizers: they need descriptors at the limit");
#endif
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < Connections + 200)
            QSKIP("the test itself cannot open enough descriptors");

        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("universe.json")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(UniverseFixture::withLimits({{QLatin1String("partial_line_timeout_s"), RestSeconds}}));
        config.close();
        QProcess server;
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("ulimit -n %1 && exec \"$0\" \"$@\"").arg(ServerDescriptors),
                      QStringLiteral(TEVO_UNIVERSE_BIN), QStringLiteral("--config"), config.fileName(),
                      QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        QVERIFY(server.waitForStarted());
        QByteArray banner;
        QTRY_VERIFY_WITH_TIMEOUT((banner += server.readAllStandardError()).contains('\n'), 10000);
        const quint16 port = banner.mid(banner.lastIndexOf(':') + 1).trimmed().toUShort();
        QVERIFY2(port != 0, banner.constData());

        std::vector<std::unique_ptr<TestPeer>> welcomed;
        int refused = 0;
        for (int i = 0; i < Connections; ++i) {
            auto peer = std::make_unique<TestPeer>();
            if (peer->connectTo(port)) {
                welcomed.push_back(std::move(peer));
                continue;
            }
            // Every connection gets an answer: a welcome, or the refusal.
            QCOMPARE(peer->welcome().value(QLatin1String("rc")).toInt(), 63);
            QVERIFY(peer->waitClosed());
            ++refused;
        }
        QVERIFY2(refused > 0, "the server held more connections than it has descriptors");
        QVERIFY(welcomed.size() > ServerDescriptors / 2);

        // Held at its limit, the server rests: while it waits to end a
        // connection that left a line unfinished, it uses a small part of
        // that time (a spinning one would use all of it).
        TestPeer *probe = welcomed.front().get();
        const qint64 before = cpuMs(server.processId());
        QElapsedTimer wall;
        wall.start();
        probe->sendRaw("{\"op\":");
        QVERIFY(probe->takeEvent(QStringLiteral("error"), 10000));
        const qint64 used = cpuMs(server.processId()) - before;
        QVERIFY(wall.elapsed() >= RestSeconds * 1000 - 50);
        QVERIFY2(used < RestSeconds * 1000 / 4,
                 qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(used).arg(wall.elapsed())));

        // Places that free up are given to new clients.
        for (int i = 0; i < 20; ++i) {
            welcomed.back()->socket()->abort();
            welcomed.pop_back();
        }
        // (The server may not have seen the closes yet: a refusal then
        // comes first, and the client tries again.)
        bool served = false;
        for (int attempt = 0; attempt < 100 && !served; ++attempt) {
            TestPeer late;
            served = late.connectTo(port) && late.login(1, QStringLiteral("ann-pw"));
            if (!served)
                QVERIFY(late.waitClosed());
        }
        QVERIFY(served);

        server.terminate();
        QVERIFY(server.waitForFinished());
    }
};

TEVO_TEST_CLASS(DescriptorsTest)
#include "descriptorstest.moc"
