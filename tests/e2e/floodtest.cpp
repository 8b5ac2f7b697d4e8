#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

// One person floods a world: the bots stay online, keep relaying for
// everyone else, and the operator hears about the dropped lines.
class FloodTest final : public QObject
{
    Q_OBJECT

private slots:
    void floodingPersonNeverDisconnectsABot()
    {
        TestUniverse universe(e2eUnlimitedUniverseConfig());
        QVERIFY(universe.port() != 0);
        PersonClient cleo;
        PersonClient dan;
        QVERIFY(cleo.join(universe.port(), 1003, u"cleo-pw"_s, u"Alpha"_s));
        QVERIFY(dan.join(universe.port(), 1004, u"dan-pw"_s, u"Beta"_s));
        TestFleet fleet(
            {slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Near Alpha"_s, universe.port()),
             slotIn(2, 1002, u"bob-priv"_s, u"Relay2"_s, u"Beta"_s, u"Near Beta"_s, universe.port())},
            {u"--login"_s, u"all"_s});
        RunningProgram &program = fleet.program();
        QVERIFY(program.waitForLine(u"status: slot 1 ONLINE"_s));
        QVERIFY(program.waitForLine(u"status: slot 2 ONLINE"_s));
        // Both bots relay before the flood.
        dan.say(u"before"_s);
        QVERIFY(cleo.waitForChat(u"say"_s, u"[Relay1]"_s, u"Dan:      before"_s));

        constexpr int Flood = 20000;
        for (int i = 0; i < Flood; ++i)
            cleo.say(u"flood %1"_s.arg(i));
        const QString notice = program.lineStartingWith(u"message: Slot number 1: "_s, 30000);
        QVERIFY2(notice.contains(u" lines from Cleo were dropped"_s), qPrintable(notice));

        // Afterwards everyone else is still relayed both ways.
        dan.say(u"after the flood"_s);
        QVERIFY(cleo.waitForChat(u"say"_s, u"[Relay1]"_s, u"Dan:      after the flood"_s, 30000));
        // The notice comes at the bot's first turn after a drop, and on a
        // slow machine much of the flood may still be on its way then; a
        // line Cleo says right behind it is dropped with it. The server has
        // passed all her lines on once it answers her ping (the answer may
        // wait behind the rest of the flood: each try is a new probe). Eve
        // arrives after them all, so once the bot has answered her it holds
        // none of Cleo's lines.
        QTRY_VERIFY_WITH_TIMEOUT(cleo.ping(), 30000);
        PersonClient eve;
        QVERIFY(eve.join(universe.port(), 1005, u"eve-pw"_s, u"Alpha"_s));
        QVERIFY(eve.syncWithBot(u"[Relay1]"_s));
        cleo.say(u"sorry"_s);
        QVERIFY(dan.waitForChat(u"say"_s, u"[Relay2]"_s, u"Cleo:      sorry"_s, 30000));
        for (const QString &line : program.lines()) {
            QVERIFY2(!line.contains(u"OFFLINE"_s) && !line.contains(u"lost connection"_s) &&
                         !line.contains(u"lot connection"_s),
                     qPrintable(line));
        }
        QCOMPARE(program.terminate(), 0);
    }
};

TEVO_TEST_CLASS(FloodTest)
#include "floodtest.moc"
