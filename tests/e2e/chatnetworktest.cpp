/*
 * Runs one fleet of two bots, one in Alpha and one in Beta, against a test universe and checks
 * what two people hear from them: relayed lines, command replies and whispers. Qt Test calls the
 * slots in the order they are declared, and they share the universe, the fleet and both clients,
 * whose received events pile up from slot to slot. Setup stores each bot's session so that later
 * slots can whisper to it. Checks for silence send a probe after the lines in question and look
 * only once its answer is back.
 */
#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTest>

#include <memory>

namespace {

// Builds the event filter for waitForEvent. The lambda holds its own copy of the name, so a
// temporary string may be passed in. An event without a name reads as an empty string and so
// matches no bot.
std::function<bool(const QJsonObject &)> named(const QString &name)
{
    return [name](const QJsonObject &e) { return e.value(QStringLiteral("name")).toString() == name; };
}
} // namespace

// Two bots of one fleet in two worlds, Ann (the owner of slot 1) near the
// first and Cleo near the second; a second fleet's bot joins Alpha later.
class ChatNetworkTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_universe = std::make_unique<TestUniverse>(e2eUniverseConfig());
        QVERIFY(m_universe->port() != 0);
        const quint16 port = m_universe->port();
        // Both people are in their worlds before the fleet starts, which is what the greeting slot
        // relies on and what lets them see the bots arrive as avatar_add events.
        QVERIFY(m_ann.join(port, 1001, QStringLiteral("ann-pw"), QStringLiteral("Alpha")));
        QVERIFY(m_cleo.join(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Beta")));
        m_fleet = std::make_unique<TestFleet>(
            QList<SlotSettings>{slotIn(1, 1001, QStringLiteral("ann-priv"), QStringLiteral("Relay1"),
                                       QStringLiteral("Alpha"), QStringLiteral("Alpha plaza"), port),
                                slotIn(2, 1002, QStringLiteral("bob-priv"), QStringLiteral("Relay2"),
                                       QStringLiteral("Beta"), QStringLiteral("Beta gate"), port)},
            QStringList{QStringLiteral("--login"), QStringLiteral("1,2")}, QStringLiteral("Welcome aboard"));
        // Only slot 2 is awaited here; that slot 1 came up is shown by Ann seeing [Relay1] just
        // below.
        QVERIFY(m_fleet->program().waitForLine(QStringLiteral("status: slot 2 ONLINE")));
        m_relay1 = m_ann.waitForEvent(QStringLiteral("avatar_add"), named(QStringLiteral("[Relay1]")))
                       .value(QStringLiteral("session"))
                       .toInt();
        m_relay2 = m_cleo.waitForEvent(QStringLiteral("avatar_add"), named(QStringLiteral("[Relay2]")))
                       .value(QStringLiteral("session"))
                       .toInt();
        // A wait that ends without the event gives an empty object, whose session reads as 0, so a
        // bot that never arrived fails here and not in some later whisper.
        QVERIFY(m_relay1 && m_relay2);
    }

    void greetsPeopleAlreadyThere()
    {
        QVERIFY(m_ann.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Relay1]"),
                                  QStringLiteral("Welcome aboard")));
    }

    void relaysALineToTheOtherWorld()
    {
        m_cleo.say(QStringLiteral("hello from Beta"));
        // The probe has to go out after the line: its answer then shows that Relay2 is past "hello
        // from Beta", and a repeat would already have been received.
        const qsizetype probe = m_cleo.probeBot();
        QVERIFY(m_ann.waitForChat(QStringLiteral("say"), QStringLiteral("[Relay1]"),
                                  QStringLiteral("Cleo:      hello from Beta")));
        // The bot near the speaker does not repeat it.
        QVERIFY(m_cleo.waitForProbeAnswer(QStringLiteral("[Relay2]"), probe));
        // A repeat would carry the "Cleo:" prefix and six spaces, so her own unprefixed words
        // could not be mistaken for one.
        QVERIFY(
            !m_cleo.chatTexts(QStringLiteral("say")).contains(QStringLiteral("Cleo:      hello from Beta")));
    }

    // Slot 1 belongs to citizen 1001, who is Ann, while Cleo is 1003 and owns neither slot. The
    // same command therefore gives Ann the longer list with owner commands such as #status, and
    // Cleo the short one.
    void helpDependsOnOwnership()
    {
        m_cleo.say(QStringLiteral("#help"));
        m_ann.whisper(m_relay1, QStringLiteral("#help"));
        const qsizetype annProbe = m_ann.probeBot(m_relay1);
        const qsizetype cleoProbe = m_cleo.probeBot();
        QVERIFY(m_ann.waitForProbeAnswer(QStringLiteral("[Relay1]"), annProbe));
        QVERIFY(m_cleo.waitForProbeAnswer(QStringLiteral("[Relay2]"), cleoProbe));
        // The timeout of 0 is enough because the probe answers come after the help text: the line
        // is either here already or missing.
        QVERIFY(m_ann.waitForChat(
            QStringLiteral("whisper"), QStringLiteral("[Relay1]"),
            QStringLiteral("#status - The bot will report with number of bots running, people "
                           "on the network, who it is following, if it is hidden and who its "
                           "owner is."),
            0));
        QVERIFY(m_cleo.waitForChat(
            QStringLiteral("whisper"), QStringLiteral("[Relay2]"),
            QStringLiteral("#whisper_AVATARNAME_MESSAGE - Allows user to whisper directly to "
                           "another person on the network (AVATARNAME is case sensitive, and "
                           "message cannot contain '_')"),
            0));
        // The counts include the heading lines that helpLines keeps, and they cover every whisper
        // received so far. Another #help from either person in an earlier slot would raise them.
        QCOMPARE(helpLines(m_ann).size(), 17);
        QCOMPARE(helpLines(m_cleo).size(), 7);
        // The size check above returns on failure, so index 1 is in range here.
        QCOMPARE(helpLines(m_cleo).at(1),
                 QStringLiteral("#who \u2013 Lists all the avatars currently on the network and "
                                "what bot they are at."));
    }

    void whoBotsAndStatus()
    {
        m_cleo.say(QStringLiteral("#who"));
        m_cleo.say(QStringLiteral("#bots"));
        // Cleo does not own slot 2: no reply at all.
        m_cleo.say(QStringLiteral("#status"));
        const qsizetype probe = m_cleo.probeBot();
        m_ann.whisper(m_relay1, QStringLiteral("#status"));
        QVERIFY(m_ann.waitForChat(
            QStringLiteral("whisper"), QStringLiteral("[Relay1]"),
            QStringLiteral("Ann, currently running 2 bots, with 1 people on the network, "
                           "currently following no one, bot is currently not hidden from the "
                           "network, my owner is 1001.")));
        QVERIFY(m_cleo.waitForProbeAnswer(QStringLiteral("[Relay2]"), probe));
        // Taken after the probe answer, so the replies to all three of Cleo's commands would be in
        // this list and no further waiting is needed.
        const QStringList whispers = m_cleo.chatTexts(QStringLiteral("whisper"));
        QVERIFY(whispers.contains(QStringLiteral("At Relay1(Alpha plaza), I see: Ann, ")));
        QVERIFY(whispers.contains(QStringLiteral("At Relay2(Beta gate), I see: Cleo, ")));
        QVERIFY(
            whispers.contains(QStringLiteral("Running 2 bots; Relay1(Alpha plaza), Relay2(Beta gate), ")));
        // A status reply opens with the name of the person who asked, as Ann's does above, so this
        // prefix would give away an answer to Cleo.
        for (const QString &text : whispers)
            QVERIFY2(!text.startsWith(QStringLiteral("Cleo, currently")), qPrintable(text));
    }

    void whispersAcrossWorlds()
    {
        // The name ends at the first underscore after "#whisper_" and the rest is kept whole:
        // "Ann" gets "meet me at the_gate", with its own underscore intact.
        m_cleo.say(QStringLiteral("#whisper_Ann_meet me at the_gate"));
        // Names are matched by case, so "ann" finds no one although Ann is present, and the
        // failure goes back to the sender through her own bot.
        m_cleo.say(QStringLiteral("#whisper_ann_wrong case"));
        QVERIFY(m_ann.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Relay1]"),
                                  QStringLiteral("Cleo:       meet me at the_gate")));
        QVERIFY(m_cleo.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Relay2]"),
                                   QStringLiteral("Failure. Unable to locate ann")));
    }

    void peerFleetAnswersWho()
    {
        const quint16 port = m_universe->port();
        TestFleet peers({slotIn(1, 1005, QStringLiteral("eve-priv"), QStringLiteral("PeerBot"),
                                QStringLiteral("Alpha"), QStringLiteral("Alpha corner"), port)},
                        {QStringLiteral("--login"), QStringLiteral("1")});
        QVERIFY(peers.program().waitForLine(QStringLiteral("status: slot 1 ONLINE")));
        QVERIFY(
            !m_ann.waitForEvent(QStringLiteral("avatar_add"), named(QStringLiteral("[PeerBot]"))).isEmpty());
        // The two bots ask each other at their next pump ticks; until the
        // peer is recorded a #who has no one to forward to, so ask again.
        const auto peerReport = [](const QJsonObject &e) {
            return e.value(QStringLiteral("text"))
                .toString()
                .startsWith(QStringLiteral("[PeerBot]:       At PeerBot(Alpha corner), I see: "));
        };
        QJsonObject report;
        // At most five requests go out, each waiting up to 3000 for the report, and the loop stops
        // at the first one that arrives.
        for (int attempt = 0; attempt < 5 && report.isEmpty(); ++attempt) {
            m_cleo.say(QStringLiteral("#who"));
            report = m_cleo.waitForEvent(QStringLiteral("chat"), peerReport, 3000);
        }
        QVERIFY2(!report.isEmpty(), "the peer fleet's report did not reach Cleo");
        // PeerBot stands in Alpha, out of Cleo's reach, so its report has to come to her through
        // Relay2, the bot in her world.
        QCOMPARE(report.value(QStringLiteral("name")).toString(), QStringLiteral("[Relay2]"));
        QVERIFY(report.value(QStringLiteral("text")).toString().contains(QStringLiteral("Ann, ")));
        // Ending the peers here leaves the next slot with the first fleet alone.
        QCOMPARE(peers.program().terminate(), 0);
    }

    // Cleo is never unmuted, so a slot that needs her relayed has to be declared before this one.
    void muteStopsRelayAndWhispers()
    {
        m_ann.whisper(m_relay1, QStringLiteral("#mute_Cleo"));
        QVERIFY(m_ann.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Relay1]"),
                                  QStringLiteral("Successfully muted Cleo")));
        m_cleo.say(QStringLiteral("nobody hears this"));
        m_cleo.say(QStringLiteral("#whisper_Ann_nor this"));
        QVERIFY(m_cleo.waitForChat(
            QStringLiteral("whisper"), QStringLiteral("[Relay2]"),
            QStringLiteral("Sorry, but you have been muted from the network and cannot send "
                           "whispers.")));
        // Relay1 handled both lines before that answer; anything it relayed
        // to Alpha comes before its answer to Ann.
        QVERIFY(m_ann.syncWithBot(QStringLiteral("[Relay1]"), m_relay1));
        // Both muted lines contain "this", so one search covers the relayed line and the whisper.
        // It runs over all that Ann has received, so no earlier slot may cause a text with that
        // word to reach her.
        for (const QString &text :
             m_ann.chatTexts(QStringLiteral("say")) + m_ann.chatTexts(QStringLiteral("whisper")))
            QVERIFY2(!text.contains(QStringLiteral("this")), qPrintable(text));
        QFile muteList(m_fleet->dataPath() + QStringLiteral("/MuteList.txt"));
        // Opened without the Text flag, so the bytes arrive unconverted and the CRLF line ends can
        // be compared.
        QVERIFY(muteList.open(QIODevice::ReadOnly));
        QVERIFY(muteList.readAll().startsWith("Cleo\r\n\r\n"));
    }

    void cleanupTestCase()
    {
        // Qt Test runs this even when initTestCase failed, possibly before the fleet was created,
        // hence the null check.
        if (m_fleet)
            QCOMPARE(m_fleet->program().terminate(), 0);
    }

private:
    // Picks the help texts out of all whispers by their form, the two headings or a leading '#',
    // and keeps their order. Welcomes, probe answers and reports drop out as long as they do not
    // start with '#'.
    static QStringList helpLines(const PersonClient &person)
    {
        QStringList lines;
        for (const QString &text : person.chatTexts(QStringLiteral("whisper")))
            if (text == QStringLiteral("List of commands:") || text.startsWith(u'#') ||
                text == QStringLiteral("List of commands specific to owner only:"))
                lines << text;
        return lines;
    }

    // Members are destroyed in reverse order, so the clients and the fleet go before the universe
    // they are connected to.
    std::unique_ptr<TestUniverse> m_universe;
    std::unique_ptr<TestFleet> m_fleet;
    PersonClient m_ann;
    PersonClient m_cleo;
    qint32 m_relay1 = 0;
    qint32 m_relay2 = 0;
};

TEVO_TEST_CLASS(ChatNetworkTest)
#include "chatnetworktest.moc"
