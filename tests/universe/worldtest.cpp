/*
 * Runs world entry, visibility and departure against a real server, with several peers watching
 * each other. An avatar goes through three stages: entering gives it a session but leaves it
 * hidden, its first state request makes it visible, and leaving, moving or disconnecting removes
 * it. Tests check both the direct replies and the events that reach the other peers. Each test
 * function run builds its own fixture, so sessions start again at 40000 and depend on the order in
 * which peers enter.
 */
#include "testregistry.h"
#include "universefixture.h"

#include <QJsonArray>
#include <QTest>

namespace {
QJsonObject enterRequest(const QString &world)
{
    return {{QLatin1String("op"), QLatin1String("enter")}, {QLatin1String("world"), world}};
}
QJsonObject stateRequest(qint32 x, qint32 y, qint32 z, qint32 yaw, qint32 av)
{
    return {{QLatin1String("op"), QLatin1String("state")},
            {QLatin1String("x"), x},
            {QLatin1String("y"), y},
            {QLatin1String("z"), z},
            {QLatin1String("yaw"), yaw},
            {QLatin1String("av"), av}};
}
// Keeps the order of the reply, so comparing the result also checks how the server sorts the list.
QList<qint32> sessionsOf(const QJsonArray &avatars)
{
    QList<qint32> out;
    for (const QJsonValue &avatar : avatars)
        out << avatar.toObject().value(QLatin1String("session")).toInt();
    return out;
}
} // namespace

class WorldTest final : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs enterRefused() once for each row. The expected codes are 30 for an unknown world,
    // 31 for a banned citizen, 32 for a full world and 0 for success. Beta bans citizen 3, and the
    // ban reaches the bots that citizen owns.
    void enterRefused_data()
    {
        QTest::addColumn<bool>("bot");
        QTest::addColumn<qint32>("citizen");
        QTest::addColumn<QString>("world");
        QTest::addColumn<qint32>("rc");
        QTest::newRow("no such world") << false << 1 << QStringLiteral("Omega") << 30;
        QTest::newRow("names compare exactly") << false << 1 << QStringLiteral("alpha") << 30;
        QTest::newRow("banned person") << false << 3 << QStringLiteral("Beta") << 31;
        QTest::newRow("bot of banned owner") << true << 3 << QStringLiteral("Beta") << 31;
        QTest::newRow("full") << false << 1 << QStringLiteral("Tiny") << 32;
        QTest::newRow("unbanned") << false << 1 << QStringLiteral("Beta") << 0;
    }
    void enterRefused()
    {
        QFETCH(bool, bot);
        QFETCH(qint32, citizen);
        QFETCH(QString, world);
        QFETCH(qint32, rc);
        UniverseFixture f;
        // Bob fills Tiny, whose capacity is 1, so the "full" row has no place left.
        QVERIFY(f.person(2, QStringLiteral("Tiny")));
        TestPeer *peer = bot ? f.bot(citizen, QStringLiteral("B"), QStringLiteral("Alpha"))
                             : f.person(citizen, QStringLiteral("Alpha"));
        QVERIFY(peer);
        QCOMPARE(peer->call(enterRequest(world)), rc);
        // A refused entry keeps the avatar where it was.
        QJsonObject reply;
        QCOMPARE(peer->call({{QLatin1String("op"), QLatin1String("list")}}, &reply), 0);
        // After a refusal the peer is still visible in Alpha, so the list holds its own avatar.
        // After the successful entry to Beta it is in a new world and has sent no state yet, so
        // the list is empty.
        QCOMPARE(reply.value(QLatin1String("avatars")).toArray().size(), rc == 0 ? 0 : 1);
    }

    void sessionsIncreaseAndAreNotReused()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1);
        TestPeer *bob = f.person(2);
        QVERIFY(ann && bob);
        // Logging in takes no session number: both peers are logged in by now, yet the first entry
        // still gets 40000, the configured first_session.
        QCOMPARE(ann->enter(QStringLiteral("Alpha")), 40000);
        QCOMPARE(bob->enter(QStringLiteral("Alpha")), 40001);
        QCOMPARE(ann->call({{QLatin1String("op"), QLatin1String("leave")}}), 0);
        // Re-entering, even the same world, is a new avatar.
        QCOMPARE(ann->enter(QStringLiteral("Alpha")), 40002);
        QCOMPARE(ann->enter(QStringLiteral("Alpha")), 40003);
        // The numbers are shared by all worlds, so Bob's first entry to Beta continues after Ann's
        // 40003 instead of starting a count of its own.
        QCOMPARE(bob->enter(QStringLiteral("Beta")), 40004);
    }

    void fullWorldAdmitsSelfReentry()
    {
        UniverseFixture f;
        TestPeer *peer = f.person(1, QStringLiteral("Tiny"));
        QVERIFY(peer);
        // Ann already uses the single place in Tiny. The entry can succeed only if her old avatar
        // is not counted against her.
        QVERIFY(peer->enter(QStringLiteral("Tiny")) != 0);
    }

    void firstStateMakesVisible()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bot = f.bot(1, QStringLiteral("Helper"));
        TestPeer *hidden = f.person(2);
        QVERIFY(ann && bot && hidden);
        // Bob enters but sends no state, so he stays hidden for the whole test.
        QVERIFY(hidden->enter(QStringLiteral("Alpha")));
        const qint32 botSession = bot->enter(QStringLiteral("Alpha"));
        QVERIFY(botSession);
        // Entering alone shows nothing to anyone.
        QVERIFY(!ann->takeEvent(QStringLiteral("avatar_add"), 200));

        // send() returns the request id at once, which is needed below to find the reply among the
        // received messages.
        const qint32 id = bot->send(stateRequest(10, 20, -30, 900, 7));
        const auto added = ann->takeEvent(QStringLiteral("avatar_add"));
        QVERIFY(added);
        QCOMPARE(added->value(QLatin1String("session")).toInt(), botSession);
        // A bot's name is shown in brackets, and its privilege is the citizen number of its owner,
        // here 1.
        QCOMPARE(added->value(QLatin1String("name")).toString(), QStringLiteral("[Helper]"));
        QCOMPARE(added->value(QLatin1String("privilege")).toInt(), 1);
        QCOMPARE(added->value(QLatin1String("bot")).toBool(), true);
        QCOMPARE(added->value(QLatin1String("z")).toInt(), -30);
        QCOMPARE(added->value(QLatin1String("yaw")).toInt(), 900);
        QCOMPARE(added->value(QLatin1String("av")).toInt(), 7);

        // The newcomer gets its reply first, then one avatar_add for each
        // other visible avatar: Ann, not the still hidden Bob.
        QCOMPARE(bot->replyTo(id).value(QLatin1String("rc")).toInt(), 0);
        // The reply can arrive before the event, so both must be in before their positions are
        // compared.
        QVERIFY(bot->waitUntil([&] { return !bot->events(QStringLiteral("avatar_add")).isEmpty(); }));
        const QList<QJsonObject> &got = bot->received();
        // Events carry no "re", which toInt() reads as 0. That cannot match a request, since ids
        // start at 1.
        const qsizetype replyAt =
            std::find_if(got.begin(), got.end(),
                         [&](const QJsonObject &m) { return m.value(QLatin1String("re")).toInt() == id; }) -
            got.begin();
        const qsizetype addAt =
            std::find_if(got.begin(), got.end(),
                         [](const QJsonObject &m) {
                             return m.value(QLatin1String("ev")).toString() == QLatin1String("avatar_add");
                         }) -
            got.begin();
        QVERIFY(replyAt < addAt);
        QCOMPARE(bot->events(QStringLiteral("avatar_add")).first().value(QLatin1String("name")).toString(),
                 QStringLiteral("Ann"));
        // A hidden avatar is not told of the others either, although Bob is in the same world.
        QVERIFY(hidden->events(QStringLiteral("avatar_add")).isEmpty());

        // Later states are changes.
        QCOMPARE(bot->call(stateRequest(11, 20, -30, 900, 7)), 0);
        const auto changed = ann->takeEvent(QStringLiteral("avatar_change"));
        QVERIFY(changed);
        QCOMPARE(changed->value(QLatin1String("x")).toInt(), 11);
        // takeEvent() has already taken the first avatar_add, so an entry here would mean that the
        // second state announced the bot again.
        QVERIFY(ann->events(QStringLiteral("avatar_add")).isEmpty());
    }

    void listShowsVisibleAvatarsOwnIncluded()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2);
        QVERIFY(ann && bob);
        const qint32 bobSession = bob->enter(QStringLiteral("Alpha"));
        QJsonObject reply;
        QCOMPARE(bob->call({{QLatin1String("op"), QLatin1String("list")}}, &reply), 0);
        // Only Ann is listed: until his first state Bob is missing even from his own list.
        QCOMPARE(sessionsOf(reply.value(QLatin1String("avatars")).toArray()), QList<qint32>{40000});
        QCOMPARE(bob->call(stateRequest(1, 2, 3, 4, 5)), 0);
        QCOMPARE(bob->call({{QLatin1String("op"), QLatin1String("list")}}, &reply), 0);
        const QJsonArray avatars = reply.value(QLatin1String("avatars")).toArray();
        // The outer parentheses keep the comma inside the braces from splitting the arguments of
        // the QCOMPARE macro.
        QCOMPARE(sessionsOf(avatars), (QList<qint32>{40000, bobSession}));
        QCOMPARE(avatars.at(1).toObject().value(QLatin1String("name")).toString(), QStringLiteral("Bob"));
        // For a person the privilege is their own citizen number.
        QCOMPARE(avatars.at(1).toObject().value(QLatin1String("privilege")).toInt(), 2);
        QCOMPARE(avatars.at(1).toObject().value(QLatin1String("y")).toInt(), 2);
    }

    // Four ways out of a world, which must all look the same to those who stay.
    void leavingIsSeenByTheOthers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("leave") << QStringLiteral("leave");
        QTest::newRow("enter elsewhere") << QStringLiteral("enter");
        QTest::newRow("bye") << QStringLiteral("bye");
        QTest::newRow("socket closed") << QStringLiteral("close");
    }
    void leavingIsSeenByTheOthers()
    {
        QFETCH(QString, how);
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2, QStringLiteral("Alpha"));
        QVERIFY(ann && bob);
        if (how == QLatin1String("leave")) {
            QCOMPARE(bob->call({{QLatin1String("op"), QLatin1String("leave")}}), 0);
        } else if (how == QLatin1String("enter")) {
            QVERIFY(bob->enter(QStringLiteral("Beta")));
        } else if (how == QLatin1String("bye")) {
            QCOMPARE(bob->call({{QLatin1String("op"), QLatin1String("bye")}}), 0);
            QVERIFY(bob->waitClosed());
        } else {
            // abort() drops the connection without a bye, so the server has only the closed socket
            // to go by.
            bob->socket()->abort();
        }
        const auto deleted = ann->takeEvent(QStringLiteral("avatar_delete"));
        QVERIFY(deleted);
        // Ann entered first with 40000, so Bob has 40001. In the "enter elsewhere" row he holds a
        // newer session in Beta by now, but the event must name the one that left Alpha.
        QCOMPARE(deleted->value(QLatin1String("session")).toInt(), 40001);
        QCOMPARE(deleted->value(QLatin1String("name")).toString(), QStringLiteral("Bob"));
    }

    void hiddenAvatarLeavesSilently()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2);
        QVERIFY(ann && bob);
        // Ann never got an avatar_add for the hidden Bob, so an avatar_delete would name a session
        // unknown to her.
        QVERIFY(bob->enter(QStringLiteral("Alpha")));
        QCOMPARE(bob->call({{QLatin1String("op"), QLatin1String("leave")}}), 0);
        QVERIFY(!ann->takeEvent(QStringLiteral("avatar_delete"), 200));
    }

    void requestsOutsideAWorld_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::newRow("state") << stateRequest(0, 0, 0, 0, 0);
        QTest::newRow("say") << QJsonObject{{QLatin1String("op"), QLatin1String("say")},
                                            {QLatin1String("text"), QLatin1String("x")}};
        QTest::newRow("whisper") << QJsonObject{{QLatin1String("op"), QLatin1String("whisper")},
                                                {QLatin1String("session"), 40000},
                                                {QLatin1String("text"), QLatin1String("x")}};
        QTest::newRow("named") << QJsonObject{{QLatin1String("op"), QLatin1String("named")},
                                              {QLatin1String("text"), QLatin1String("x")}};
        QTest::newRow("list") << QJsonObject{{QLatin1String("op"), QLatin1String("list")}};
        QTest::newRow("leave") << QJsonObject{{QLatin1String("op"), QLatin1String("leave")}};
    }
    void requestsOutsideAWorld()
    {
        QFETCH(QJsonObject, request);
        UniverseFixture f;
        // Bob is the first to enter and gets 40000, the session the whisper row addresses. The
        // target therefore exists, and code 34 comes from the sender being in no world.
        QVERIFY(f.person(2, QStringLiteral("Alpha")));
        TestPeer *peer = f.person(1);
        QVERIFY(peer);
        QCOMPARE(peer->call(request), 34);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
TEVO_TEST_CLASS(WorldTest)
#include "worldtest.moc"
