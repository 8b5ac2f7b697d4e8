#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTest>

// One fleet with two bots in Alpha, one reaching the universe as 127.0.0.1
// and one as localhost, and a third bot in Beta. Both Alpha bots hear Cleo:
// they are in the same universe, so neither repeats her line to her.
class UniverseSpellingTest final : public QObject
{
    Q_OBJECT

private slots:
    void oneUniverseUnderTwoSpellings()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        SlotSettings spelled = slotIn(2, 1001, QStringLiteral("ann-priv"), QStringLiteral("Spell2"),
                                      QStringLiteral("Alpha"), QStringLiteral("Alpha gate"), port);
        spelled.universe = QStringLiteral("localhost");
        TestFleet fleet({slotIn(1, 1001, QStringLiteral("ann-priv"), QStringLiteral("Spell1"),
                                QStringLiteral("Alpha"), QStringLiteral("Alpha plaza"), port),
                         spelled,
                         slotIn(3, 1001, QStringLiteral("ann-priv"), QStringLiteral("Spell3"),
                                QStringLiteral("Beta"), QStringLiteral("Beta gate"), port)},
                        {QStringLiteral("--login"), QStringLiteral("1-3")}, QStringLiteral("Welcome"));
        for (int slot = 1; slot <= 3; ++slot)
            QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot %1 ONLINE").arg(slot)));

        PersonClient cleo, dan;
        QVERIFY(cleo.join(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Alpha")));
        QVERIFY(dan.join(port, 1004, QStringLiteral("dan-pw"), QStringLiteral("Beta")));
        for (const QString &bot : {QStringLiteral("[Spell1]"), QStringLiteral("[Spell2]")})
            QVERIFY(cleo.waitForChat(QStringLiteral("whisper"), bot, QStringLiteral("Welcome")));
        QVERIFY(dan.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Spell3]"),
                                QStringLiteral("Welcome")));

        cleo.say(QStringLiteral("said once"));
        // Each Alpha bot makes its own call, so Beta hears the line twice.
        QTRY_COMPARE_WITH_TIMEOUT(
            dan.chatTexts(QStringLiteral("say")).count(QStringLiteral("Cleo:      said once")), 2, 10000);
        // An echo through the localhost bot would leave on its connection
        // before its answer to the probe.
        const qint32 spell2 = cleo.waitForEvent(QStringLiteral("avatar_add"),
                                                [](const QJsonObject &e) {
                                                    return e.value(QStringLiteral("name")).toString() ==
                                                           QStringLiteral("[Spell2]");
                                                })
                                  .value(QStringLiteral("session"))
                                  .toInt();
        cleo.whisper(spell2, QStringLiteral("#version"));
        QVERIFY(!cleo.waitForEvent(QStringLiteral("chat"),
                                   [](const QJsonObject &e) {
                                       return e.value(QStringLiteral("text"))
                                           .toString()
                                           .startsWith(QStringLiteral("I am an TeVo PhoneBot"));
                                   })
                     .isEmpty());
        QVERIFY2(!cleo.chatTexts(QStringLiteral("say")).contains(QStringLiteral("Cleo:      said once")),
                 "Cleo heard her own line repeated");
        QCOMPARE(fleet.program().terminate(), 0);
    }
};

TEVO_TEST_CLASS(UniverseSpellingTest)
#include "universespellingtest.moc"
