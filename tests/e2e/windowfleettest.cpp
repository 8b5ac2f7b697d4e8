#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The program with its window (on the offscreen platform the tests run
// on): the same fleet wiring as the headless program, so its bots log in,
// greet and relay, and SIGTERM takes the Exit path.
class WindowFleetTest final : public QObject
{
    Q_OBJECT

private slots:
    void windowFleetRelaysBetweenWorlds()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        PersonClient cleo;
        PersonClient dan;
        QVERIFY(cleo.join(universe.port(), 1003, u"cleo-pw"_s, u"Alpha"_s));
        QVERIFY(dan.join(universe.port(), 1004, u"dan-pw"_s, u"Gamma"_s));

        QTemporaryDir data;
        const QList<SlotSettings> slots_ = {
            slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Alpha plaza"_s, universe.port()),
            slotIn(2, 1002, u"bob-priv"_s, u"Relay2"_s, u"Gamma"_s, u"Gamma garden"_s, universe.port())};
        QVERIFY(writeSettingsFile(data.path(), slots_, u"Hello from the window"_s));

        RunningProgram program(QStringLiteral(TEVO_PHONEBOT_BIN),
                               {u"--data-dir"_s, data.path(), u"--login"_s, u"1,2"_s});
        QVERIFY(cleo.waitForChat(u"whisper"_s, u"[Relay1]"_s, u"Hello from the window"_s));
        QVERIFY(dan.waitForChat(u"whisper"_s, u"[Relay2]"_s, u"Hello from the window"_s));

        cleo.say(u"hello Gamma"_s);
        QVERIFY(dan.waitForChat(u"say"_s, u"[Relay2]"_s, u"Cleo:      hello Gamma"_s));

        QCOMPARE(program.terminate(), 0);
    }
};

TEVO_TEST_CLASS(WindowFleetTest)
#include "windowfleettest.moc"
