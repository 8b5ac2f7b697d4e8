/*
 * Checks that chat, view events and lists follow the distance between avatars. The helpers build
 * JSON requests and bring fixture peers into a world at chosen points; a test then has one peer
 * act, makes a ping round trip on the peers it examines, and compares what they received. That
 * round trip lets a test assert that nothing came, without waiting for a timeout. The data tables
 * cover both sides of each limit, and a last test moves four avatars about and checks lists and
 * events against its own distance calculation.
 */
#include "testregistry.h"
#include "universefixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Value-initialised it is the origin, which is what Point{} means in the tables below.
struct Point
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 z = 0;
};

// Yaw and av stay at zero, so two states sent by these tests differ in position alone.
QJsonObject stateAt(const Point &p)
{
    return {{QLatin1String("op"), QLatin1String("state")},
            {QLatin1String("x"), p.x},
            {QLatin1String("y"), p.y},
            {QLatin1String("z"), p.z},
            {QLatin1String("yaw"), 0},
            {QLatin1String("av"), 0}};
}

// A request without arguments; callers insert further fields. The name is copied into the JSON
// value, so a temporary from qPrintable need only live through the call.
QJsonObject op(const char *name)
{
    return {{QLatin1String("op"), QLatin1String(name)}};
}

// A person of the fixture who has entered the world and, with a point,
// shown themselves there.
TestPeer *personAt(UniverseFixture &f, qint32 citizen, const QString &world, std::optional<Point> at)
{
    TestPeer *peer = f.person(citizen);
    // Any failed step gives nullptr, so callers must check the result before using it. The peer
    // comes from the fixture and is not deleted here.
    if (!peer || !peer->enter(world))
        return nullptr;
    // With std::nullopt no state is sent: the avatar has entered but is not yet shown, a case
    // several tests depend on.
    if (at && peer->call(stateAt(*at)) != 0)
        return nullptr;
    return peer;
}

// The avatar events a peer got, as "add Bob", "change Bob", "delete Bob".
QStringList viewEvents(const TestPeer &peer)
{
    QStringList out;
    for (const QJsonObject &message : peer.received()) {
        const QString ev = message.value(QLatin1String("ev")).toString();
        // The prefix has seven characters, so mid(7) turns "avatar_add" into "add". Replies carry
        // no "ev", read as an empty string and are skipped along with chat.
        if (ev.startsWith(QLatin1String("avatar_")))
            out << ev.mid(7) + u' ' + message.value(QLatin1String("name")).toString();
    }
    return out;
}

// Keeps the order of the reply, because the list tests compare order too. A reply without
// "avatars" gives an empty list.
QStringList namesOf(const QJsonObject &listReply)
{
    QStringList out;
    for (const QJsonValue &avatar : listReply.value(QLatin1String("avatars")).toArray())
        out << avatar.toObject().value(QLatin1String("name")).toString();
    return out;
}

// A round trip each: whatever the server queued for them before has come.
bool settle(std::initializer_list<TestPeer *> peers)
{
    // Pass the peers whose messages will be examined: a ping by the sender says nothing about what
    // is still on its way to the receiver. Stops at the first ping that fails.
    for (TestPeer *peer : peers)
        if (peer->call(op("ping")) != 0)
            return false;
    return true;
}

} // namespace

// Test columns and QFETCH carry these types as meta types. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Point)
Q_DECLARE_METATYPE(std::optional<Point>)

// Worlds with a hearing and a view radius: chat reaches, and avatars see,
// only those near enough, measured in 3D; whispers reach anyone.
class NearTest final : public QObject
{
    Q_OBJECT

private slots:
    void hearing_data()
    {
        QTest::addColumn<QString>("world");
        QTest::addColumn<QString>("request");
        QTest::addColumn<Point>("speaker");
        QTest::addColumn<Point>("listener");
        QTest::addColumn<bool>("heard");
        // Both kinds of line go through the same table, so each must obey the same hearing radius.
        // The request leads the row name, as in "say: at the radius".
        for (const char *request : {"say", "named"}) {
            const auto row = [&](const char *name, const char *world, Point speaker, Point listener,
                                 bool heard) {
                QTest::addRow("%s: %s", request, name)
                    << QString::fromLatin1(world) << QString::fromLatin1(request) << speaker << listener
                    << heard;
            };
            row("at the radius", "Near", {0, 0, 0}, {2000, 0, 0}, true);
            row("one beyond", "Near", {0, 0, 0}, {0, 0, 2001}, false);
            // Each stands 1,000 from the origin but 2,000 from the other: what counts is the
            // distance between them, with signs respected.
            row("across the origin", "Near", {-1000, 0, 0}, {1000, 0, 0}, true);
            // The coordinates lie at the ends of the qint32 range, yet x differs by just 2,000 and
            // the rest not at all, so the line must be heard.
            row("far from the origin", "Near", {-2147483647, 5, 2147483647}, {-2147481647, 5, 2147483647},
                true);
            // 1000² + 1000² + 1414² is 1,999,396 and 3 x 1155² is 4,002,075:
            // the distance is measured in three dimensions, altitude too.
            row("3D just inside", "Near", {0, 0, 0}, {1000, 1000, 1414}, true);
            // The limit is 2000² = 4,000,000. No axis here differs by more than 1,155, so a check
            // of each axis by itself would wrongly let this line through.
            row("3D just outside", "Near", {0, 0, 0}, {1155, 1155, 1155}, false);
            row("above, out of reach", "Near", {0, 0, 0}, {0, 2500, 0}, false);
            // Together with the next row this places Wide's hearing radius at 1,000 or more but
            // below 1,500, while its view reaches 3,000.
            row("in view but out of hearing", "Wide", {0, 0, 0}, {1500, 0, 0}, false);
            row("within hearing", "Wide", {0, 0, 0}, {0, 0, -1000}, true);
            // In Spot a distance of zero is within reach and a single unit is not, so its radius
            // must not be taken to mean "unlimited" or "nobody".
            row("the same spot", "Spot", {7, 8, 9}, {7, 8, 9}, true);
            row("one unit away", "Spot", {7, 8, 9}, {7, 8, 10}, false);
        }
    }
    void hearing()
    {
        QFETCH(QString, world);
        QFETCH(QString, request);
        QFETCH(Point, speaker);
        QFETCH(Point, listener);
        QFETCH(bool, heard);
        UniverseFixture f(nearUniverseJson());
        TestPeer *ann = personAt(f, 1, world, speaker);
        TestPeer *bob = personAt(f, 2, world, listener);
        QVERIFY(ann && bob);
        QJsonObject line = op(qPrintable(request));
        line.insert(QLatin1String("text"), QLatin1String("hello"));
        // The result is 0 in the unheard rows as well: speaking with nobody in reach is no error
        // for the speaker.
        QCOMPARE(ann->call(line), 0);
        QVERIFY(settle({bob}));
        // The event is named differently from the request: "say" arrives as "chat", "named" as
        // "named_text".
        const QString ev =
            request == QLatin1String("say") ? QStringLiteral("chat") : QStringLiteral("named_text");
        QCOMPARE(bob->events(ev).size(), heard ? 1 : 0);
        // The speaker gets no echo of her own line, whether or not Bob heard it.
        QVERIFY(ann->events(ev).isEmpty());
    }

    // Before its first state an avatar stands at the origin: it hears, and
    // is heard, from there.
    void anAvatarNotYetShownHearsAtTheOrigin_data()
    {
        QTest::addColumn<Point>("speaker");
        QTest::addColumn<bool>("heard");
        // Near's radius of 2,000 is measured from the origin here, as Bob has no position of his
        // own yet; the second row is one unit past it.
        QTest::newRow("in reach of the origin") << Point{0, 0, 2000} << true;
        QTest::newRow("out of reach") << Point{0, 0, 2001} << false;
    }
    void anAvatarNotYetShownHearsAtTheOrigin()
    {
        QFETCH(Point, speaker);
        QFETCH(bool, heard);
        UniverseFixture f(nearUniverseJson());
        TestPeer *ann = personAt(f, 1, QStringLiteral("Near"), speaker);
        // Bob enters without a state, which is the condition under test.
        TestPeer *bob = personAt(f, 2, QStringLiteral("Near"), std::nullopt);
        QVERIFY(ann && bob);
        QCOMPARE(ann->call({{QLatin1String("op"), QLatin1String("say")},
                            {QLatin1String("text"), QLatin1String("hi")}}),
                 0);
        QCOMPARE(bob->call({{QLatin1String("op"), QLatin1String("say")},
                            {QLatin1String("text"), QLatin1String("yo")}}),
                 0);
        // Both are settled because both spoke and both are examined. One expected value serves for
        // both directions, as distance is the same either way.
        QVERIFY(settle({ann, bob}));
        QCOMPARE(bob->events(QStringLiteral("chat")).size(), heard ? 1 : 0);
        QCOMPARE(ann->events(QStringLiteral("chat")).size(), heard ? 1 : 0);
    }

    void whispersReachAnyDistance()
    {
        UniverseFixture f(nearUniverseJson());
        // Spot has the tightest radius of the worlds used here. The two stand 4,000,000,000 apart
        // on x and on z, more than a qint32 difference can hold, and the whisper must still
        // arrive.
        TestPeer *ann = personAt(f, 1, QStringLiteral("Spot"), Point{-2000000000, 0, -2000000000});
        TestPeer *bob = personAt(f, 2, QStringLiteral("Spot"), Point{2000000000, 0, 2000000000});
        QVERIFY(ann && bob);
        // 40001 is Bob's session, the second one here, so the order in which Ann and Bob are
        // brought in matters.
        QCOMPARE(ann->call({{QLatin1String("op"), QLatin1String("whisper")},
                            {QLatin1String("session"), 40001},
                            {QLatin1String("text"), QLatin1String("psst")}}),
                 0);
        const auto whisper = bob->takeEvent(QStringLiteral("chat"));
        QVERIFY(whisper);
        QCOMPARE(whisper->value(QLatin1String("text")).toString(), QStringLiteral("psst"));
    }

    // Ann and Bob stand in a world seeing 2,000 units (3,000 in Wide); one
    // of them sends a state. Each is told of the other exactly as the view
    // between them changed: view is mutual.
    void viewFollowsEitherMove_data()
    {
        QTest::addColumn<QString>("world");
        QTest::addColumn<Point>("ann");
        // An empty value means that Bob has entered but sent no state, so the move under test is
        // his first.
        QTest::addColumn<std::optional<Point>>("bob");
        QTest::addColumn<bool>("annMoves");
        QTest::addColumn<Point>("to");
        QTest::addColumn<QStringList>("annGets");
        QTest::addColumn<QStringList>("bobGets");
        const QStringList none;
        const QStringList addAnn{QStringLiteral("add Ann")}, addBob{QStringLiteral("add Bob")};
        const QStringList changeAnn{QStringLiteral("change Ann")}, changeBob{QStringLiteral("change Bob")};
        const QStringList deleteAnn{QStringLiteral("delete Ann")}, deleteBob{QStringLiteral("delete Bob")};
        const QString near = QStringLiteral("Near");
        // Showing himself is what makes Bob visible: both get an add now, although he had already
        // entered. At exactly 2,000 the other is still in view.
        QTest::newRow("first state in view")
            << near << Point{} << std::optional<Point>() << false << Point{0, 0, 2000} << addBob << addAnn;
        QTest::newRow("first state out of view")
            << near << Point{} << std::optional<Point>() << false << Point{0, 0, 2001} << none << none;
        QTest::newRow("Bob walks into view") << near << Point{} << std::optional(Point{5000, 0, 0}) << false
                                             << Point{1500, 0, 0} << addBob << addAnn;
        QTest::newRow("Ann walks into view") << near << Point{} << std::optional(Point{5000, 0, 0}) << true
                                             << Point{3000, 0, 0} << addBob << addAnn;
        // 1500² + 1000² is 3,250,000, within 4,000,000, so Bob is in view before and after. That
        // makes it a change, though the step itself is longer than the radius. The mover is told
        // nothing.
        QTest::newRow("Bob moves within view") << near << Point{} << std::optional(Point{1500, 0, 0}) << false
                                               << Point{-1500, 0, 1000} << changeBob << none;
        QTest::newRow("Ann moves within view") << near << Point{} << std::optional(Point{1500, 0, 0}) << true
                                               << Point{1000, 0, 0} << none << changeAnn;
        QTest::newRow("Bob walks out of view") << near << Point{} << std::optional(Point{1500, 0, 0}) << false
                                               << Point{2001, 0, 0} << deleteBob << deleteAnn;
        // Bob stands still at 1,500 and Ann ends 2,500 from him. Both get a delete, just as when
        // Bob is the one who walks away.
        QTest::newRow("Ann walks out of view") << near << Point{} << std::optional(Point{1500, 0, 0}) << true
                                               << Point{-1000, 0, 0} << deleteBob << deleteAnn;
        QTest::newRow("Ann rises out of view") << near << Point{} << std::optional(Point{0, 0, 0}) << true
                                               << Point{0, 2001, 0} << deleteBob << deleteAnn;
        // Bob crosses to the other side of Ann but is out of view at both ends, and no event may
        // come of the passage between.
        QTest::newRow("far away, staying so") << near << Point{} << std::optional(Point{5000, 0, 0}) << false
                                              << Point{-90000, 0, 0} << none << none;
        QTest::newRow("a long jump into view") << near << Point{} << std::optional(Point{900000, 0, 0})
                                               << false << Point{0, 0, -2000} << addBob << addAnn;
        // 3,000 is exactly Wide's view radius and well past its hearing, so view must not be
        // decided by the hearing radius.
        QTest::newRow("wide view, out of hearing")
            << QStringLiteral("Wide") << Point{} << std::optional(Point{9000, 0, 0}) << false
            << Point{3000, 0, 0} << addBob << addAnn;
        QTest::newRow("the same spot")
            << QStringLiteral("Spot") << Point{4, 5, 6} << std::optional(Point{9000, 0, 0}) << false
            << Point{4, 5, 6} << addBob << addAnn;
        QTest::newRow("off the spot")
            << QStringLiteral("Spot") << Point{4, 5, 6} << std::optional(Point{4, 5, 6}) << true
            << Point{4, 5, 7} << deleteBob << deleteAnn;
    }
    void viewFollowsEitherMove()
    {
        QFETCH(QString, world);
        QFETCH(Point, ann);
        QFETCH(std::optional<Point>, bob);
        QFETCH(bool, annMoves);
        QFETCH(Point, to);
        QFETCH(QStringList, annGets);
        QFETCH(QStringList, bobGets);
        UniverseFixture f(nearUniverseJson());
        TestPeer *annPeer = personAt(f, 1, world, ann);
        TestPeer *bobPeer = personAt(f, 2, world, bob);
        QVERIFY(annPeer && bobPeer);
        // Settling must come before clearing: an add from the setup still on its way would
        // otherwise arrive afterwards and be counted as a result of the move.
        QVERIFY(settle({annPeer, bobPeer}));
        annPeer->clearReceived();
        bobPeer->clearReceived();

        QCOMPARE((annMoves ? annPeer : bobPeer)->call(stateAt(to)), 0);
        QVERIFY(settle({annPeer, bobPeer}));
        // Whole lists are compared, so a surplus or repeated avatar event fails the row as well as
        // a missing one.
        QCOMPARE(viewEvents(*annPeer), annGets);
        QCOMPARE(viewEvents(*bobPeer), bobGets);
    }

    // The mover hears of those it now sees after its reply, in session
    // order, as after a first state.
    void moverLearnsAfterItsReply()
    {
        UniverseFixture f(nearUniverseJson());
        TestPeer *ann = personAt(f, 1, QStringLiteral("Near"), Point{10000, 0, 0});
        TestPeer *cleo = personAt(f, 3, QStringLiteral("Near"), Point{10000, 0, 1000});
        TestPeer *root = personAt(f, 9, QStringLiteral("Near"), Point{0, 0, 0});
        // Bob enters last and starts 1,000 from Root, with Ann and Cleo far out of view. His move
        // puts him 500 from each of those two and some 10,000 from Root.
        TestPeer *bob = personAt(f, 2, QStringLiteral("Near"), Point{0, 0, 1000});
        QVERIFY(ann && cleo && root && bob);
        QVERIFY(settle({bob}));
        bob->clearReceived();
        // Uses send for the request's id, which is matched below against the "re" of the first
        // message.
        const qint32 id = bob->send(stateAt({10000, 0, 500}));
        QVERIFY(settle({bob}));
        const QList<QJsonObject> got = bob->received();
        // The reply and three events must be there before they are indexed; more may follow.
        QVERIFY(got.size() >= 4);
        QCOMPARE(got.at(0).value(QLatin1String("re")).toInt(), id);
        QStringList events;
        for (qsizetype i = 1; i < 4; ++i)
            events << got.at(i).value(QLatin1String("ev")).toString() + u' ' +
                          got.at(i).value(QLatin1String("name")).toString();
        // Ann, Cleo and Root entered in that order, so their sessions rise the same way. The adds
        // come before the delete.
        QCOMPARE(events, (QStringList{QStringLiteral("avatar_add Ann"), QStringLiteral("avatar_add Cleo"),
                                      QStringLiteral("avatar_delete Root")}));
    }

    void leavingIsSeenOnlyByThoseInView_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("leave") << QStringLiteral("leave");
        QTest::newRow("socket closed") << QStringLiteral("close");
    }
    void leavingIsSeenOnlyByThoseInView()
    {
        QFETCH(QString, how);
        UniverseFixture f(nearUniverseJson());
        TestPeer *ann = personAt(f, 1, QStringLiteral("Near"), Point{0, 0, 0});
        // Cleo is 5,000 from Bob and Ann 1,000, so Ann alone has him in view when he goes.
        TestPeer *cleo = personAt(f, 3, QStringLiteral("Near"), Point{6000, 0, 0});
        TestPeer *bob = personAt(f, 2, QStringLiteral("Near"), Point{1000, 0, 0});
        QVERIFY(ann && cleo && bob);
        QVERIFY(settle({ann, cleo}));
        // A leave gets a reply; an aborted socket gets none, so nothing on Bob's side can show
        // that the server has noticed.
        if (how == QLatin1String("leave"))
            QCOMPARE(bob->call(op("leave")), 0);
        else
            bob->socket()->abort();
        // Ann's delete marks the moment when the server has dealt with Bob's going, in both
        // variants. Asking Cleo earlier could pass merely because nothing had happened yet.
        QVERIFY(ann->takeEvent(QStringLiteral("avatar_delete")));
        // Cleo's world entry came before Bob's leaving: a round trip
        // after Ann has her delete shows whether Cleo got one.
        QVERIFY(settle({cleo}));
        QVERIFY(cleo->events(QStringLiteral("avatar_delete")).isEmpty());
    }

    void listGivesWhatIsInView_data()
    {
        QTest::addColumn<qint32>("asker");
        QTest::addColumn<QStringList>("names");
        // Ann at 0, Bob at 1,500, Cleo at 3,000, Root entered but not shown
        // (at the origin). They entered Cleo first, so she has the lowest
        // session and the list, in session order, names her first.
        const QString ann = QStringLiteral("Ann"), bob = QStringLiteral("Bob"), cleo = QStringLiteral("Cleo");
        // The asker is in her own list. Root, though standing at the origin beside her, is missing
        // because it has not been shown.
        QTest::newRow("Ann") << 1 << QStringList{bob, ann};
        QTest::newRow("Bob") << 2 << QStringList{cleo, bob, ann};
        QTest::newRow("Cleo") << 3 << QStringList{cleo, bob};
        // Root looks out from the origin: Bob at 1,500 and Ann at 0 are in view, Cleo at 3,000 is
        // not. Unlike the others, Root does not find itself in the list.
        QTest::newRow("not shown yet") << 9 << QStringList{bob, ann};
    }
    void listGivesWhatIsInView()
    {
        QFETCH(qint32, asker);
        QFETCH(QStringList, names);
        UniverseFixture f(nearUniverseJson());
        // The grid gives them in no order; the list sorts them.
        TestPeer *cleo = personAt(f, 3, QStringLiteral("Near"), Point{3000, 0, 0});
        TestPeer *bob = personAt(f, 2, QStringLiteral("Near"), Point{1500, 0, 0});
        TestPeer *ann = personAt(f, 1, QStringLiteral("Near"), Point{0, 0, 0});
        TestPeer *root = personAt(f, 9, QStringLiteral("Near"), std::nullopt);
        QVERIFY(ann && bob && cleo && root);
        const QMap<qint32, TestPeer *> peers{{1, ann}, {2, bob}, {3, cleo}, {9, root}};
        QJsonObject reply;
        QCOMPARE(peers.value(asker)->call(op("list"), &reply), 0);
        QCOMPARE(namesOf(reply), names);
        const QJsonArray avatars = reply.value(QLatin1String("avatars")).toArray();
        // Checks the order by the session numbers themselves, not just through the names. The
        // strict comparison also rejects a session listed twice.
        for (qsizetype i = 1; i < avatars.size(); ++i)
            QVERIFY(avatars.at(i - 1).toObject().value(QLatin1String("session")).toInt() <
                    avatars.at(i).toObject().value(QLatin1String("session")).toInt());
    }

    // A crowd moving about in a world with radii: after each move every
    // pair that stands within the radius has been told of each other, and
    // no other pair, so the events add up to the geometry.
    void viewStaysMutualInACrowd()
    {
        UniverseFixture f(nearUniverseJson());
        // Ann starts 1,900 from both Bob and Cleo, who are 3,800 from each other, and Root is
        // 3,000 from Ann: being in view does not carry over from one pair to the next.
        const QList<Point> start{{0, 0, 0}, {1900, 0, 0}, {-1900, 0, 0}, {0, 0, 3000}};
        // One index names the same person in citizens, names, start, crowd and at. They enter in
        // index order, so index order is session order too.
        const QList<qint32> citizens{1, 2, 3, 9};
        const QStringList names{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cleo"),
                                QStringLiteral("Root")};
        QList<TestPeer *> crowd;
        for (qsizetype i = 0; i < start.size(); ++i) {
            crowd << personAt(f, citizens.at(i), QStringLiteral("Near"), start.at(i));
            QVERIFY(crowd.last());
        }
        QList<Point> at = start;
        // The first move leaves Ann 600 from Bob but 4,400 from Cleo: one pair stays, one parts.
        // The fifth puts her 1,000 from Bob, while Cleo, at 1999² + 1000² = 4,996,001, remains out
        // of view.
        const QList<std::pair<int, Point>> moves{{0, {2500, 0, 0}},     {3, {2500, 0, 1500}},
                                                 {1, {-2000, 0, 0}},    {2, {-2000, 1999, 0}},
                                                 {0, {-2000, 0, 1000}}, {3, {-3999, 0, 0}}};
        for (const auto &[who, to] : moves) {
            QCOMPARE(crowd.at(who)->call(stateAt(to)), 0);
            // The test's own record changes only once the server has accepted the move, so the
            // expected lists use the positions it has been given.
            at[who] = to;
            for (TestPeer *peer : std::as_const(crowd))
                QVERIFY(settle({peer}));
            for (qsizetype i = 0; i < crowd.size(); ++i) {
                QJsonObject reply;
                QCOMPARE(crowd.at(i)->call(op("list"), &reply), 0);
                QStringList expected;
                for (qsizetype j = 0; j < crowd.size(); ++j) {
                    // The subtraction is done in qint32 and widened afterwards. It fits because
                    // these points differ by at most 6,499 on an axis; keep new moves similarly
                    // small.
                    const qint64 dx = at[i].x - at[j].x, dy = at[i].y - at[j].y, dz = at[i].z - at[j].z;
                    // The case i == j has distance 0, so the asker is expected in the list, as the
                    // server includes shown askers.
                    if (dx * dx + dy * dy + dz * dz <= 2000 * 2000)
                        expected << QString::number(j);
                }
                QStringList listed;
                // In this fixture an avatar's "privilege" is used as its citizen number and turned
                // back into an index. A number not in citizens becomes -1 and fails the
                // comparison.
                for (const QJsonValue &avatar : reply.value(QLatin1String("avatars")).toArray())
                    listed << QString::number(
                        citizens.indexOf(avatar.toObject().value(QLatin1String("privilege")).toInt()));
                // Neither side is sorted: expected runs by index, which equals the session order
                // the server must keep.
                QCOMPARE(listed, expected);
            }
        }
        // Everyone's events, replayed, give the same picture as the lists.
        for (qsizetype i = 0; i < crowd.size(); ++i) {
            QSet<QString> seen;
            // Nothing was cleared in this test, so the replay starts with the adds from entering
            // and needs no initial picture.
            for (const QJsonObject &message : crowd.at(i)->received()) {
                const QString ev = message.value(QLatin1String("ev")).toString();
                const QString name = message.value(QLatin1String("name")).toString();
                if (ev == QLatin1String("avatar_add")) {
                    QVERIFY2(!seen.contains(name), qPrintable(name + QStringLiteral(" added twice")));
                    seen.insert(name);
                } else if (ev == QLatin1String("avatar_delete")) {
                    // QSet::remove returns false for a name that is absent, so this one call both
                    // updates the picture and catches a delete without an add.
                    QVERIFY2(seen.remove(name), qPrintable(name + QStringLiteral(" deleted unseen")));
                } else if (ev == QLatin1String("avatar_change")) {
                    QVERIFY2(seen.contains(name), qPrintable(name + QStringLiteral(" changed unseen")));
                }
            }
            QJsonObject reply;
            QCOMPARE(crowd.at(i)->call(op("list"), &reply), 0);
            QSet<QString> listed;
            for (const QString &name : namesOf(reply))
                listed.insert(name);
            // A peer gets no events about itself, yet its list names it, so its own name has to go
            // before the two sets can match.
            listed.remove(names.at(i));
            QCOMPARE(seen, listed);
        }
    }
};

TEVO_TEST_CLASS(NearTest)
#include "neartest.moc"
