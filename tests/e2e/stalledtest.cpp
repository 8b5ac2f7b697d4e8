#include "processes.h"
#include "testregistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A universe that welcomes every connection and then never answers, served
// by the test's own event loop while it waits for the fleet.
class StalledUniverse final : public QObject
{
public:
    StalledUniverse()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                socket->write("{\"ev\":\"welcome\",\"proto\":1,\"universe\":\"Stalled\",\"nonce\":"
                              "\"00112233445566778899aabbccddeeff\"}\n");
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    while (socket->canReadLine())
                        m_ops
                            << QJsonDocument::fromJson(socket->readLine()).object().value(u"op"_s).toString();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    const QStringList &ops() const { return m_ops; }

private:
    QTcpServer m_server;
    QStringList m_ops;
};
} // namespace

// A universe that stalls costs the fleet one reply timeout per slot, and
// never keeps SIGTERM from ending the program.
class StalledUniverseTest final : public QObject
{
    Q_OBJECT

private slots:
    void stalledUniverseIsWaitedForOnce()
    {
        StalledUniverse stalled;
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(stalled.port() != 0 && universe.port() != 0);
        // A short reply timeout: the case is about how often it is waited
        // out, not how long it is.
        qputenv("TEVO_TEST_SESSION_TIMES", "reply=1500");
        const auto restore = qScopeGuard([] { qunsetenv("TEVO_TEST_SESSION_TIMES"); });
        TestFleet fleet(
            {slotIn(1, 1001, u"ann-priv"_s, u"Stuck"_s, u"Alpha"_s, u"Nowhere"_s, stalled.port()),
             slotIn(2, 1002, u"bob-priv"_s, u"Relay2"_s, u"Beta"_s, u"Near Beta"_s, universe.port())},
            {u"--login"_s, u"all"_s});
        RunningProgram &program = fleet.program();
        // One reply timeout for slot 1, then slot 2 goes ahead.
        QVERIFY(program.waitForLine(u"status: slot 2 ONLINE"_s, 20000));
        QVERIFY(program.lines().contains(u"message: Login failed. Error: 12"_s));
        QTRY_COMPARE(stalled.ops(), (QStringList{u"login"_s, u"bye"_s}));
        QCOMPARE(program.terminate(), 0);
    }

    void sigtermEndsAWaitAtOnce()
    {
        StalledUniverse stalled;
        TestFleet fleet(
            {slotIn(1, 1001, u"ann-priv"_s, u"Stuck"_s, u"Alpha"_s, u"Nowhere"_s, stalled.port())},
            {u"--login"_s, u"1"_s});
        QTRY_COMPARE(stalled.ops(), QStringList{u"login"_s});
        // Well inside the 10-second reply timeout the fleet is waiting out.
        QCOMPARE(fleet.program().terminate(3000), 0);
    }
};

TEVO_TEST_CLASS(StalledUniverseTest)
#include "stalledtest.moc"
