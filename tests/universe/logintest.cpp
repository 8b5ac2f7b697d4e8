/*
 * Checks how a connection becomes a logged-in person or bot. The server's welcome carries a nonce,
 * the client answers with loginProof() of a password and that nonce, and the reply's rc says
 * whether it was taken. A table covers passwords, roles and bot names; the other tests show that a
 * proof is tied to its connection's nonce, that a connection logs in once, and that requests other
 * than ping are refused with 25 until then. Each test runs on a fixture of its own.
 */
#include "testregistry.h"
#include "universefixture.h"
#include "world/loginproof.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Bot and name are sent for a person too, so the table can show that a person's name is not
// checked.
QJsonObject loginRequest(qint32 citizen, const QByteArray &proof, bool bot, const QString &name)
{
    return {{QLatin1String("op"), QLatin1String("login")},
            {QLatin1String("citizen"), citizen},
            {QLatin1String("proof"), QString::fromLatin1(proof)},
            {QLatin1String("bot"), bot},
            {QLatin1String("name"), name}};
}
} // namespace

class LoginTest final : public QObject
{
    Q_OBJECT

private slots:
    void welcomeCarriesFreshNonce()
    {
        UniverseFixture f;
        QVERIFY(f.ready());
        TestPeer *a = f.connectPeer();
        TestPeer *b = f.connectPeer();
        QVERIFY(a && b);
        QCOMPARE(a->welcome().value(QLatin1String("proto")).toInt(), 1);
        QCOMPARE(a->welcome().value(QLatin1String("universe")).toString(), QStringLiteral("Testverse"));
        const QString nonce = a->welcome().value(QLatin1String("nonce")).toString();
        // 32 lower-case hex digits stand for 16 bytes.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(nonce).hasMatch());
        QVERIFY(nonce != b->welcome().value(QLatin1String("nonce")).toString());
    }

    void login_data()
    {
        QTest::addColumn<qint32>("citizen");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("bot");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint32>("rc");
        const QString ok = QStringLiteral("Helper");
        QTest::newRow("person") << 1 << QStringLiteral("ann-pw") << false << QString() << 0;
        QTest::newRow("person ignores name")
            << 1 << QStringLiteral("ann-pw") << false << QStringLiteral("[x]") << 0;
        QTest::newRow("wrong password") << 1 << QStringLiteral("ann-PW") << false << QString() << 21;
        // The two passwords are not interchangeable: a person needs the citizen password, a bot
        // its owner's privilege password, and either one in the other role gives 21.
        QTest::newRow("privilege password for a person")
            << 1 << QStringLiteral("ann-priv") << false << QString() << 21;
        QTest::newRow("unknown citizen") << 77 << QStringLiteral("ann-pw") << false << QString() << 20;
        QTest::newRow("bot") << 1 << QStringLiteral("ann-priv") << true << ok << 0;
        QTest::newRow("bot with citizen password") << 1 << QStringLiteral("ann-pw") << true << ok << 21;
        // An owner without a privilege password can run no bots; the citizen password does not
        // stand in for it.
        QTest::newRow("bot of owner without privilege") << 2 << QStringLiteral("bob-pw") << true << ok << 21;
        // The longest name allowed, with 65 just past it. The bad-name rows all use the right
        // password, so their 23 can only come from the name.
        QTest::newRow("bot name of 64") << 1 << QStringLiteral("ann-priv") << true << QString(64, u'b') << 0;
        QTest::newRow("bot name of 65") << 1 << QStringLiteral("ann-priv") << true << QString(65, u'b') << 23;
        QTest::newRow("bot name empty") << 1 << QStringLiteral("ann-priv") << true << QString() << 23;
        QTest::newRow("bot name with tab")
            << 1 << QStringLiteral("ann-priv") << true << QStringLiteral("a\tb") << 23;
        QTest::newRow("bot name with [")
            << 1 << QStringLiteral("ann-priv") << true << QStringLiteral("a[b") << 23;
        QTest::newRow("bot name with ]")
            << 1 << QStringLiteral("ann-priv") << true << QStringLiteral("b]") << 23;
    }
    void login()
    {
        QFETCH(qint32, citizen);
        QFETCH(QString, password);
        QFETCH(bool, bot);
        QFETCH(QString, name);
        QFETCH(qint32, rc);
        UniverseFixture f;
        TestPeer *peer = f.connectPeer();
        QVERIFY(peer);
        const QByteArray nonce = peer->welcome().value(QLatin1String("nonce")).toString().toLatin1();
        QCOMPARE(peer->call(loginRequest(citizen, loginProof(password, nonce), bot, name)), rc);
        // A failed login leaves the connection open for another try.
        QVERIFY(peer->isConnected());
        // Entering a world tells whether the login took effect. After a wrong password, for
        // example, the login gives 21 and the enter 25, the same as before any login.
        QCOMPARE(peer->call({{QLatin1String("op"), QLatin1String("enter")},
                             {QLatin1String("world"), QLatin1String("Alpha")}}),
                 rc == 0 ? 0 : 25);
    }

    void proofOfAnotherNonceFails()
    {
        UniverseFixture f;
        TestPeer *first = f.connectPeer();
        TestPeer *second = f.connectPeer();
        QVERIFY(first && second);
        const QByteArray replayed = loginProof(
            QStringLiteral("ann-pw"), first->welcome().value(QLatin1String("nonce")).toString().toLatin1());
        // The wrong connection tries first. That the same bytes then work on the first one proves
        // the proof was sound and only the nonce did not match.
        QCOMPARE(second->call(loginRequest(1, replayed, false, {})), 21);
        QCOMPARE(first->call(loginRequest(1, replayed, false, {})), 0);
    }

    void secondLoginRefused()
    {
        UniverseFixture f;
        TestPeer *peer = f.person(1);
        QVERIFY(peer);
        const QByteArray nonce = peer->welcome().value(QLatin1String("nonce")).toString().toLatin1();
        // The expected answer is 24, not 21: being logged in already decides, whatever the proof
        // is worth.
        QCOMPARE(peer->call(loginRequest(2, loginProof(QStringLiteral("bob-pw"), nonce), false, {})), 24);
    }

    void requestsBeforeLogin_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<qint32>("rc");
        // These requests carry nothing but the op, without a text, world or session. They still
        // get 25, not the 60 for bad fields, so the login is checked before the fields.
        for (const char *op :
             {"enter", "state", "say", "whisper", "named", "list", "leave", "eject", "drop", "close_world"})
            QTest::newRow(op) << QString::fromLatin1(op) << 25;
        QTest::newRow("ping") << QStringLiteral("ping") << 0;
    }
    void requestsBeforeLogin()
    {
        QFETCH(QString, op);
        QFETCH(qint32, rc);
        UniverseFixture f;
        TestPeer *peer = f.connectPeer();
        QVERIFY(peer);
        QCOMPARE(peer->call({{QLatin1String("op"), op}}), rc);
    }
};

TEVO_TEST_CLASS(LoginTest)
#include "logintest.moc"
