#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The phone line to a world over real processes: the universe's
// administrator cuts the Beta bot's connection, and Ann in Alpha is told
// the line is down and, once the bot is back, that it is back.
class OutageTest final : public QObject
{
    Q_OBJECT

private slots:
    void alphaHearsTheLineToBetaGoDownAndComeBack()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        TestFleet fleet(
            {slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Near Alpha"_s, port),
             slotIn(2, 1002, u"bob-priv"_s, u"Relay2"_s, u"Beta"_s, u"Near Beta"_s, port)},
            {u"--login"_s, u"all"_s, u"--outage-notices"_s, u"--reconnect"_s, u"--events"_s, u"immediate"_s});
        QVERIFY(fleet.program().waitForLine(u"status: slot 1 ONLINE"_s));
        QVERIFY(fleet.program().waitForLine(u"status: slot 2 ONLINE"_s));

        PersonClient ann;
        PersonClient root;
        QVERIFY(ann.join(port, 1001, u"ann-pw"_s, u"Alpha"_s));
        QVERIFY(root.join(port, 1010, u"root-pw"_s, u"Beta"_s));
        const auto relay2 = [](const QJsonObject &e) {
            return e.value(u"name"_s).toString() == u"[Relay2]"_s;
        };
        const qint32 session = root.waitForEvent(u"avatar_add"_s, relay2).value(u"session"_s).toInt();
        QVERIFY(session != 0);

        const QString down = u"The phone line to Beta is down."_s;
        const QString back = u"The phone line to Beta is back."_s;
        QCOMPARE(root.call({{u"op"_s, u"drop"_s}, {u"world"_s, u"Beta"_s}, {u"session"_s, session}}), 0);
        QVERIFY(ann.waitForChat(u"say"_s, u"[Relay1]"_s, down));
        QVERIFY(fleet.program().waitForLine(u"status: slot 2 OFFLINE"_s));

        // Ann owns slot 1, so her #login_2 brings the bot back at once
        // rather than at the reconnect timer's next 30-second tick.
        const qsizetype before = root.events().size();
        ann.say(u"#login_2"_s);
        QVERIFY(ann.waitForChat(u"say"_s, u"[Relay1]"_s, back));
        QVERIFY(ann.waitForChat(u"whisper"_s, u"[Relay1]"_s, u"Successfully logged slot 2 on."_s));
        QTRY_COMPARE(fleet.program().lines().count(u"status: slot 2 ONLINE"_s), 2);
        QVERIFY(!root.waitForEvent(u"avatar_add"_s, relay2, 10000, before).isEmpty());

        // Beta is not told about its own line, and Alpha hears each notice
        // once: whatever the bots said before their answers has arrived.
        QVERIFY(PersonClient::syncWithBots({{ann, u"[Relay1]"_s}, {root, u"[Relay2]"_s}}));
        QCOMPARE(ann.chatTexts(u"say"_s).filter(u"The phone line"_s), (QStringList{down, back}));
        QCOMPARE(root.chatTexts(u"say"_s).filter(u"The phone line"_s), QStringList{});
        QCOMPARE(fleet.program().terminate(), 0);
    }
};

TEVO_TEST_CLASS(OutageTest)
#include "outagetest.moc"
