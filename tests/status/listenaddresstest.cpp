/*
 * Runs parseListenAddress over accepted and refused spellings of an address with a port. Accepted
 * text must give the host as a URL needs it and the port; refused text must give no address and an
 * error that shows the expected form.
 */
#include "status/private/listenaddress.h"
#include "testregistry.h"

#include <QTest>

class ListenAddressTest final : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("urlHost");
        QTest::addColumn<int>("port");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1:8080") << true << QStringLiteral("127.0.0.1")
                              << 8080;
        // Port 0 is accepted; to the system it means any free port.
        QTest::newRow("any port") << QStringLiteral("127.0.0.1:0") << true << QStringLiteral("127.0.0.1")
                                  << 0;
        // The brackets are kept in urlHost, since a URL needs them to tell the address from the
        // port.
        QTest::newRow("IPv6") << QStringLiteral("[::1]:9100") << true << QStringLiteral("[::1]") << 9100;
        QTest::newRow("public") << QStringLiteral("0.0.0.0:80") << true << QStringLiteral("0.0.0.0") << 80;
        QTest::newRow("host name") << QStringLiteral("localhost:80") << false << QString() << 0;
        QTest::newRow("no port") << QStringLiteral("127.0.0.1") << false << QString() << 0;
        QTest::newRow("empty port") << QStringLiteral("127.0.0.1:") << false << QString() << 0;
        QTest::newRow("port too big") << QStringLiteral("127.0.0.1:65536") << false << QString() << 0;
        QTest::newRow("signed port") << QStringLiteral("127.0.0.1:+80") << false << QString() << 0;
        QTest::newRow("no address") << QStringLiteral(":80") << false << QString() << 0;
        // Without brackets the last colon could belong to the address or start the port.
        QTest::newRow("IPv6 unbracketed") << QStringLiteral("::1:80") << false << QString() << 0;
        QTest::newRow("empty") << QString() << false << QString() << 0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QString error;
        const std::optional<ListenAddress> address = parseListenAddress(text, &error);
        QCOMPARE(address.has_value(), valid);
        // For refused text the urlHost and port columns are only fillers, so the test ends before
        // reading them.
        if (!valid) {
            QVERIFY(error.contains(QStringLiteral("ADDR:PORT")));
            return;
        }
        QTEST(address->urlHost(), "urlHost");
        // QTEST needs the same type as the data column, which is int.
        QTEST(int(address->port), "port");
    }
};

TEVO_TEST_CLASS(ListenAddressTest)
#include "listenaddresstest.moc"
