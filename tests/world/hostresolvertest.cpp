/*
 * Checks that resolveHost() takes a literal address without a look-up, prefers IPv4 for localhost
 * and gives no result for an empty name.
 */
#include "world/private/hostresolver.h"
#include "testregistry.h"

#include <QTest>

class HostResolverTest final : public QObject
{
    Q_OBJECT

private slots:
    void addressesResolveAtOnce_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv6") << QStringLiteral("::1") << QStringLiteral("::1");
    }
    void addressesResolveAtOnce()
    {
        QFETCH(QString, host);
        // A zero time limit leaves no time for a look-up.
        const auto resolved = resolveHost(host, 0);
        QVERIFY(resolved);
        QTEST(resolved->toString(), "address");
    }

    // Many systems map localhost to ::1 as well, and a server listening on the IPv4 loopback alone
    // would not be reached there, so the protocol is checked besides the loopback range.
    void localhostPrefersIPv4()
    {
        // Answered from the hosts file, without asking a name server.
        const auto resolved = resolveHost(QStringLiteral("localhost"), 3000);
        QVERIFY(resolved);
        QVERIFY(resolved->isLoopback());
        QCOMPARE(resolved->protocol(), QAbstractSocket::IPv4Protocol);
    }

    void emptyNameResolvesToNothing() { QVERIFY(!resolveHost(QString(), 100)); }
};

TEVO_TEST_CLASS(HostResolverTest)
#include "hostresolvertest.moc"
