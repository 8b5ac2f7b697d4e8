/*
 * Sends the administrative requests eject, drop and close_world to a server and checks the reply
 * code first, then what the target and the bystanders notice. Sessions are numbered from 40000 in
 * the order in which avatars enter a world, so the first peer placed in Alpha is the one that the
 * requests aim at. Changing the order in which peers are created therefore changes who is hit.
 */
#include "testregistry.h"
#include "universefixture.h"

#include <QTest>

namespace {
QJsonObject adminRequest(const QString &op, const QString &world, qint32 session)
{
    QJsonObject request{{QLatin1String("op"), op}, {QLatin1String("world"), world}};
    // Closing concerns a whole world, so that request carries no session, whatever the caller
    // passed for it.
    if (op != QLatin1String("close_world"))
        request.insert(QLatin1String("session"), session);
    return request;
}
} // namespace

class AdminTest final : public QObject
{
    Q_OBJECT

private slots:
    // The expected codes are 61 for a caller without the right, 30 for an unknown world and 50 for
    // a session that is not in the named world.
    void rights_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("adminBot");
        QTest::addColumn<QString>("world");
        QTest::addColumn<qint32>("session");
        QTest::addColumn<qint32>("rc");
        // Three cases for each of three operations give nine rows. The two rows after the loop
        // turn on the session, which close_world does not take.
        for (const char *name : {"eject", "drop", "close_world"}) {
            const QString op = QString::fromLatin1(name);
            QTest::addRow("%s by a citizen", name)
                << op << false << false << QStringLiteral("Alpha") << 40000 << 61;
            QTest::addRow("%s in no such world", name)
                << op << true << false << QStringLiteral("Omega") << 40000 << 30;
            // The bot is logged in under citizen 9, the same one who serves as administrator in
            // the other rows, and has that citizen's rights.
            QTest::addRow("%s by an admin's bot", name)
                << op << false << true << QStringLiteral("Alpha") << 40000 << 0;
        }
        QTest::newRow("eject of no such session")
            << QStringLiteral("eject") << true << false << QStringLiteral("Alpha") << 40009 << 50;
        // Session 40000 exists, but in Alpha. Asking for it in Beta gives the same 50 as a session
        // that was never handed out.
        QTest::newRow("drop from the wrong world")
            << QStringLiteral("drop") << true << false << QStringLiteral("Beta") << 40000 << 50;
    }
    void rights()
    {
        QFETCH(QString, op);
        QFETCH(bool, admin);
        QFETCH(bool, adminBot);
        QFETCH(QString, world);
        QFETCH(qint32, session);
        QFETCH(qint32, rc);
        UniverseFixture f;
        // The target comes first to get session 40000. The caller is given no world, so a granted
        // request also shows that an administrator need not be present.
        TestPeer *target = f.person(1, QStringLiteral("Alpha"));
        TestPeer *caller = admin ? f.person(9) : adminBot ? f.bot(9, QStringLiteral("Guard")) : f.person(2);
        QVERIFY(target && caller);
        QCOMPARE(caller->call(adminRequest(op, world, session)), rc);
        // Only a granted drop ends the target's connection. After a refusal, an eject or a closed
        // world it must still answer.
        if (rc == 0 && op == QLatin1String("drop"))
            QVERIFY(target->waitClosed());
        else
            QCOMPARE(target->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
    }

    void ejectRemovesFromTheWorld()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2, QStringLiteral("Alpha"));
        TestPeer *root = f.person(9);
        QVERIFY(ann && bob && root);
        QCOMPARE(root->call(adminRequest(QStringLiteral("eject"), QStringLiteral("Alpha"), 40000)), 0);
        const auto lost = ann->takeEvent(QStringLiteral("world_lost"));
        QVERIFY(lost);
        QCOMPARE(lost->value(QLatin1String("reason")).toInt(), 40);
        const auto deleted = bob->takeEvent(QStringLiteral("avatar_delete"));
        QVERIFY(deleted);
        QCOMPARE(deleted->value(QLatin1String("session")).toInt(), 40000);
        // Still logged in: out of the world, free to come back.
        QCOMPARE(ann->call({{QLatin1String("op"), QLatin1String("say")},
                            {QLatin1String("text"), QLatin1String("x")}}),
                 34);
        // A session number is not used again: ann had 40000 and bob has 40001, so her return gives
        // 40002.
        QCOMPARE(ann->enter(QStringLiteral("Alpha")), 40002);
    }

    void dropClosesTheConnection()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2, QStringLiteral("Alpha"));
        TestPeer *root = f.person(9);
        QVERIFY(ann && bob && root);
        QCOMPARE(root->call(adminRequest(QStringLiteral("drop"), QStringLiteral("Alpha"), 40000)), 0);
        QVERIFY(ann->waitClosed());
        // Bystanders see the same event as after an eject, so a dropped peer leaves no avatar
        // standing.
        const auto deleted = bob->takeEvent(QStringLiteral("avatar_delete"));
        QVERIFY(deleted);
        QCOMPARE(deleted->value(QLatin1String("session")).toInt(), 40000);
    }

    void closeWorldEmptiesIt()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2);
        TestPeer *cleo = f.person(3, QStringLiteral("Tiny"));
        TestPeer *root = f.person(9, QStringLiteral("Alpha"));
        QVERIFY(ann && bob && cleo && root);
        QVERIFY(bob->enter(QStringLiteral("Alpha")));
        QCOMPARE(root->call(adminRequest(QStringLiteral("close_world"), QStringLiteral("Alpha"), 0)), 0);
        // The administrator is in Alpha too and is put out like the others. Reason 11 tells a
        // closing from an eject, which gives 40, and 34 is the reply to a request that needs a
        // world.
        for (TestPeer *member : {ann, bob, root}) {
            const auto lost = member->takeEvent(QStringLiteral("world_lost"));
            QVERIFY(lost);
            QCOMPARE(lost->value(QLatin1String("reason")).toInt(), 11);
            QCOMPARE(member->call({{QLatin1String("op"), QLatin1String("list")}}), 34);
        }
        // cleo is in Tiny, so her list request still succeeds.
        QCOMPARE(cleo->call({{QLatin1String("op"), QLatin1String("list")}}), 0);
        QVERIFY(cleo->events(QStringLiteral("world_lost")).isEmpty());
        // The world stays open.
        QVERIFY(ann->enterVisible(QStringLiteral("Alpha")));
    }
};

TEVO_TEST_CLASS(AdminTest)
#include "admintest.moc"
