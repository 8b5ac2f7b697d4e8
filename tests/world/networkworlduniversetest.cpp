/*
 * Runs a NetworkWorldControl against a live universe server process, with TestPeer connections
 * playing the other people, and compares what it reports with exact expected lines. A fresh
 * server, bot and EventRecorder are built before each test row and torn down after it, so no
 * session or recorded line carries over. Tests log the bot in with runLogin, make a peer or
 * administrator act, then pump the bot until an awaited event is recorded. The order matters
 * throughout: peers wait for the server's reply before their next step, and bot events are
 * recorded only when the bot processes them.
 */
#include "eventrecorder.h"
#include "loginsteps.h"
#include "testpeer.h"
#include "testregistry.h"
#include "universeprocess.h"
#include "world/networkworldcontrol.h"
#include "world/resultcodes.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Lets QTest carry a BotLogin in a data column and QFETCH read it back; it has to stand at global
// scope, ahead of that use.
Q_DECLARE_METATYPE(BotLogin)

namespace {

// One code per login step, all successful. A failed login gives a shorter list that ends at the
// first nonzero code, so {0, 21} means the second step failed and no later one reported.
const QList<qint32> LoggedIn{0, 0, 0, 0};

// Sends a request with these fields and waits for its reply (empty when none
// came).
QJsonObject request(TestPeer &peer, const QString &op, QJsonObject fields = {})
{
    // Written last, so op wins over an "op" entry already in fields.
    fields.insert(u"op"_s, op);
    return peer.replyTo(peer.send(std::move(fields)));
}

// Logs in as a person and enters world; the session, 0 on failure.
qint32 enterAs(TestPeer &peer, qint32 citizen, const QString &password, const QString &world)
{
    return peer.login(citizen, password) ? peer.enter(world) : 0;
}

// Listening on port 0 makes the system pick a free port. The probe closes when it goes out of
// scope, leaving a number on which nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// The control against the real universe server: login codes, the events
// other people cause, and the ways a session is lost.
class NetworkWorldUniverseTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<UniverseProcess> m_universe;
    std::unique_ptr<NetworkWorldControl> m_bot;
    std::unique_ptr<EventRecorder> m_events;

    // Only the port varies from run to run; the other fields keep BotLogin's defaults, which the
    // tests rely on to reach Alpha.
    BotLogin botLogin() const
    {
        BotLogin login;
        login.port = m_universe->port();
        return login;
    }

    // The bot logged in to Alpha, every event enabled, a person Ann there too.
    qint32 annInAlpha(TestPeer &ann)
    {
        // The bot goes first, so Ann's arrival reaches it as an event. A result of 0 means some
        // step failed, and callers must check it.
        if (runLogin(*m_bot, botLogin()) != LoggedIn || !ann.connectTo(m_universe->port()))
            return 0;
        const qint32 session = enterAs(ann, 1001, u"ann-pw"_s, u"Alpha"_s);
        request(ann, u"state"_s, {{u"x"_s, 100}, {u"y"_s, 5}, {u"z"_s, 200}, {u"yaw"_s, 450}, {u"av"_s, 2}});
        return session;
    }

    // An administrator logged in to Beta rather than Alpha, so that its own arrival adds no line
    // to what the bot records. Null on failure; the pointer stays owned by m_admins.
    TestPeer *admin()
    {
        auto *root = new TestPeer;
        // Stored before the checks, so a peer that fails to connect is still freed. Keeping it
        // here also holds the connection open until cleanup.
        m_admins.emplace_back(root);
        if (!root->connectTo(m_universe->port()) || enterAs(*root, 1010, u"root-pw"_s, u"Beta"_s) == 0)
            return nullptr;
        return root;
    }
    std::vector<std::unique_ptr<TestPeer>> m_admins;

private slots:
    void init()
    {
        // A new server for each data row, not just each test function, since QTest calls init and
        // cleanup around every row.
        m_universe = std::make_unique<UniverseProcess>(worldTestUniverse());
        QVERIFY(m_universe->port() != 0);
        m_bot = std::make_unique<NetworkWorldControl>();
        m_bot->InitInstance(65);
        m_events = std::make_unique<EventRecorder>(*m_bot);
        enableFleetEvents(*m_bot);
    }
    void cleanup()
    {
        // Dependents go first: the recorder was built on the bot, and bot and peers are connected
        // to the server, which therefore stops last.
        m_events.reset();
        m_bot.reset();
        m_admins.clear();
        m_universe.reset();
    }

    // QTest calls this before init, when no server is running, so rows cannot hold the real port.
    // A port of -1 marks the row that wants a closed one.
    void loginSteps_data()
    {
        QTest::addColumn<BotLogin>("changes");
        QTest::addColumn<QList<qint32>>("codes");
        BotLogin base; // port filled in by the test
        auto with = [&](auto change) {
            BotLogin login = base;
            change(login);
            return login;
        };
        QTest::newRow("logs in") << base << LoggedIn;
        QTest::newRow("closed port") << with([](BotLogin &l) { l.port = -1; }) << QList<qint32>{10};
        QTest::newRow("unknown citizen")
            << with([](BotLogin &l) { l.citizen = 999; }) << QList<qint32>{0, 20};
        // The password belongs to another citizen, so it is valid on the server but not for this
        // login.
        QTest::newRow("wrong password")
            << with([](BotLogin &l) { l.password = u"ann-pw"_s; }) << QList<qint32>{0, 21};
        QTest::newRow("bracket in name")
            << with([](BotLogin &l) { l.name = u"[Bot]"_s; }) << QList<qint32>{0, 23};
        // Differs from Alpha only in case, which pins world names as case-sensitive.
        QTest::newRow("unknown world")
            << with([](BotLogin &l) { l.world = u"alpha"_s; }) << QList<qint32>{0, 0, 30};
        QTest::newRow("banned owner")
            << with([](BotLogin &l) { l.world = u"Beta"_s; }) << QList<qint32>{0, 0, 31};
    }
    void loginSteps()
    {
        QFETCH(BotLogin, changes);
        QFETCH(QList<qint32>, codes);
        BotLogin login = changes;
        // With -1 the login aims at a closed port and must stop at its first step with code 10;
        // any other row gets the running server's port.
        login.port = changes.port == -1 ? closedPort() : m_universe->port();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runLogin(*m_bot, login), codes);
        if (codes == QList<qint32>{10})
            QVERIFY2(clock.elapsed() < 1500, "a refused connection must fail fast");
    }

    void othersReachTheBotInsideProcessEventsOnly()
    {
        TestPeer ann;
        const qint32 annSession = annInAlpha(ann);
        // Ensures the session does not fit a signed 16-bit integer, so a control that narrowed it
        // would report a wrong number below.
        QVERIFY(annSession > 32767);
        const QString s = QString::number(annSession);

        // Waiting runs the Qt event loop, so the arrival is read and queued. The recorder must
        // still be empty afterwards, because only ProcessEvents may raise it.
        QTRY_VERIFY(m_bot->pendingEventCount() > 0);
        QCOMPARE(m_events->lines, QStringList());
        m_bot->ProcessEvents(0);
        QCOMPARE(m_events->lines, QStringList{u"AvatarArrived 206=%1 207=Ann 219=1001"_s.arg(s)});

        const std::optional<QJsonObject> bot = ann.takeEvent(u"avatar_add"_s);
        QVERIFY(bot);
        QCOMPARE(bot->value(u"name"_s).toString(), u"[Bot]"_s);
        QCOMPARE(bot->value(u"session"_s).toInt(), m_bot->ownSession());
        request(ann, u"say"_s, {{u"text"_s, u"hello"_s}});
        request(ann, u"whisper"_s, {{u"session"_s, m_bot->ownSession()}, {u"text"_s, u"psst"_s}});
        request(ann, u"state"_s, {{u"x"_s, 300}, {u"y"_s, 6}, {u"z"_s, -400}, {u"yaw"_s, 900}, {u"av"_s, 2}});
        request(ann, u"named"_s, {{u"text"_s, u"hi all"_s}});
        request(ann, u"bye"_s);
        // Ann's departure is her last act, so once it is recorded the earlier events must be there
        // too, in order. mid(1) skips the arrival checked above. The position sent by annInAlpha
        // must not appear as an AvatarChanged; only the later move to 300, 6, -400 does.
        QVERIFY(m_events->pumpUntil(u"AvatarLeft"_s));
        QCOMPARE(m_events->lines.mid(1),
                 (QStringList{
                     u"ChatHeard 222=%1 223=hello 207=Ann"_s.arg(s),
                     u"ChatHeard 222=%1 223=psst 207=Ann"_s.arg(s),
                     u"AvatarChanged 206=%1 207=Ann 208=300 209=6 210=-400 211=900"_s.arg(s),
                     u"NamedTextReceived 334=Ann: hi all"_s,
                     u"AvatarLeft 206=%1 207=Ann"_s.arg(s),
                 }));
    }

    void botSpeaksWithoutWaiting()
    {
        TestPeer ann;
        const qint32 annSession = annInAlpha(ann);
        QVERIFY(annSession != 0);
        QCOMPARE(m_bot->Say(u"Ann:      hello"_s), ResultCode::Success);
        QCOMPARE(m_bot->Whisper(annSession, u"welcome"_s), ResultCode::Success);
        // No such session exists, yet the call succeeds because it does not wait for the server's
        // answer.
        QCOMPARE(m_bot->Whisper(annSession + 1000, u"nobody"_s), ResultCode::Success); // its 50 is consumed
        const std::optional<QJsonObject> said = ann.takeEvent(u"chat"_s);
        const std::optional<QJsonObject> whispered = ann.takeEvent(u"chat"_s);
        QVERIFY(said && whispered);
        QCOMPARE(said->value(u"text"_s).toString(), u"Ann:      hello"_s);
        QCOMPARE(said->value(u"name"_s).toString(), u"[Bot]"_s);
        QCOMPARE(whispered->value(u"type"_s).toString(), u"whisper"_s);
        // This result must come from its own reply; picking up the failed whisper's 50 instead
        // would break the comparison.
        QCOMPARE(m_bot->UpdateState(), ResultCode::Success); // its reply is not confused with theirs
    }

    void universeLoss_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("dropped by an administrator") << true;
        QTest::newRow("server gone") << false;
    }
    void universeLoss()
    {
        QFETCH(bool, dropped);
        QCOMPARE(runLogin(*m_bot, botLogin()), LoggedIn);
        if (dropped) {
            TestPeer *root = admin();
            QVERIFY(root);
            const QJsonObject reply =
                request(*root, u"drop"_s, {{u"world"_s, u"Alpha"_s}, {u"session"_s, m_bot->ownSession()}});
            // The -1 default makes a missing reply fail, where a plain toInt() would read it as 0,
            // a success. The same holds in worldLoss.
            QCOMPARE(reply.value(u"rc"_s).toInt(-1), 0);
        } else {
            m_universe->stop();
        }
        QVERIFY(m_events->pumpUntil(u"UniverseConnectionLost"_s));
        // One more round, to show that the loss is raised once and not repeated.
        m_bot->ProcessEvents(0);
        QCOMPARE(m_events->lines, QStringList{u"UniverseConnectionLost 278=11"_s});
        QCOMPARE(m_bot->Say(u"still there?"_s), ResultCode::ConnectionLost);
    }

    void worldLoss_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<qint32>("reason");
        QTest::newRow("ejected") << u"eject"_s << ResultCode::Ejected;
        QTest::newRow("world closed") << u"close_world"_s << ResultCode::ConnectionLost;
    }
    // Unlike universeLoss, only the world is lost here: Say gives NotInWorld instead of
    // ConnectionLost, and no new login is needed.
    void worldLoss()
    {
        QFETCH(QString, op);
        QFETCH(qint32, reason);
        QCOMPARE(runLogin(*m_bot, botLogin()), LoggedIn);
        TestPeer *root = admin();
        QVERIFY(root);
        const QJsonObject reply =
            request(*root, op, {{u"world"_s, u"Alpha"_s}, {u"session"_s, m_bot->ownSession()}});
        QCOMPARE(reply.value(u"rc"_s).toInt(-1), 0);

        QVERIFY(m_events->pumpUntil(u"WorldConnectionLost"_s));
        QCOMPARE(m_events->lines, QStringList{u"WorldConnectionLost 278=%1"_s.arg(reason)});
        // Still logged in: the world can be entered again.
        QCOMPARE(m_bot->Say(u"hello?"_s), ResultCode::NotInWorld);
        QCOMPARE(m_bot->EnterWorld(u"Alpha"_s), ResultCode::Success);
    }

    void repeatedLoginStartsAFreshConnection()
    {
        TestPeer ann;
        const qint32 annSession = annInAlpha(ann);
        QVERIFY(annSession != 0);
        // Takes the bot's first appearance out of Ann's queue, so the avatar_add read after the
        // second login is the new one.
        const std::optional<QJsonObject> first = ann.takeEvent(u"avatar_add"_s);
        QVERIFY(first);
        QTRY_VERIFY(m_bot->pendingEventCount() > 0); // Ann's arrival, read but not raised

        QCOMPARE(runLogin(*m_bot, botLogin()), LoggedIn);
        const std::optional<QJsonObject> gone = ann.takeEvent(u"avatar_delete"_s);
        const std::optional<QJsonObject> back = ann.takeEvent(u"avatar_add"_s);
        QVERIFY(gone && back);
        QCOMPARE(gone->value(u"session"_s), first->value(u"session"_s));
        QCOMPARE(back->value(u"name"_s).toString(), u"[Bot]"_s);
        // The new login gets a higher session number, so the old one is not reused.
        QVERIFY(back->value(u"session"_s).toInt() > first->value(u"session"_s).toInt());
        // The old connection's events were dropped with it; the new one sees
        // Ann, then her line, which the server sends after anything else.
        request(ann, u"say"_s, {{u"text"_s, u"probe"_s}});
        QVERIFY(m_events->pumpUntil(u"ChatHeard"_s));
        QCOMPARE(m_events->lines, (QStringList{u"AvatarArrived 206=%1 207=Ann 219=1001"_s.arg(annSession),
                                               u"ChatHeard 222=%1 223=probe 207=Ann"_s.arg(annSession)}));
    }
};

TEVO_TEST_CLASS(NetworkWorldUniverseTest)
#include "networkworlduniversetest.moc"
