/*
 * Runs short scripts of losses, logins and clock changes against a small fleet and compares the
 * complete log of what its bots said. OutageFleet builds the fleet, turns each step's verb into an
 * event, a click, a cell change or a timer call, and writes the step down before the notices it
 * caused. Time is a plain number that the "later" step advances, so the one-minute hold between
 * notices is tested without waiting. A line is one world in one universe: it goes down with the
 * first slot lost there and comes back once none is lost.
 */
#include "fleet/outagenotices.h"
#include "fleetfixture.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Slots 1 Alpha, 2 and 3 Beta, 4 Gamma online; 5 online in Delta but
// hidden; 6 set up for Epsilon and never logged in. Every bot reaches the
// same universe. A script of steps runs against it, and the log holds each
// step followed by what the bots said during it, "SLOT down WORLD" or
// "SLOT back WORLD" for the two notices.
struct OutageFleet
{
    // The notices object exists before Form_Load and before the logins, so it sees the fleet from
    // its first event on.
    explicit OutageFleet(bool speak, bool reconnect) : notices(*f.fleet, speak)
    {
        f.fleet->Form_Load();
        // The lambda keeps the address of this struct, so an OutageFleet must stay where it was
        // built and cannot be moved or copied.
        f.state().Stats.setClock([this] { return nowMs; });
        if (reconnect)
            f.fleet->panel().chkReconnect_Click();
        // The universe is part of what tells two lines apart, so it is set before the first login.
        for (int slot = 1; slot <= 6; ++slot)
            f.sdk(slot).setConnectedUniverse(u"127.0.0.1:6670"_s);
        const QStringList worlds{u"Alpha"_s, u"Beta"_s, u"Beta"_s, u"Gamma"_s, u"Delta"_s};
        for (int slot = 1; slot <= worlds.size(); ++slot)
            login(slot, worlds.at(slot - 1));
        // Hidden after its login, slot 5 is online but stays silent: no row expects a notice from
        // it.
        f.state().slot(5).SlotHidden = true;
        f.fillSlot(6);
        f.state().Details.setCell(6, DetailColumn::World, u"Epsilon"_s);
        // Drops what the bots said while logging in, so that m_said can start from 0.
        f.world.journal.clear();
    }

    void login(int slot, const QString &world)
    {
        f.fillSlot(slot);
        // Set after fillSlot, so that the world given here is the one the login uses whatever
        // fillSlot put there.
        f.state().Details.setCell(slot, DetailColumn::World, world);
        f.fleet->SelectSlot(SlotNumber(slot));
        f.fleet->cmdLogin_Click();
    }

    // Carries out one step, "VERB [ARGUMENT [WORLD]]". A verb that matches no branch changes
    // nothing but is still logged, which is how "timer" and "status" reach their own branches
    // further down.
    void run(const QString &step)
    {
        const QStringList words = step.split(u' ');
        const QString &verb = words.at(0);
        // value(1) is empty for a verb that stands alone, such as "reconnect", and becomes slot 0,
        // which those branches do not use.
        const int slot = words.value(1).toInt();
        if (verb == u"world"_s) {
            f.raise(slot, WorldEvent::WorldConnectionLost);
        } else if (verb == u"universe"_s) {
            f.raise(slot, WorldEvent::UniverseConnectionLost);
        } else if (verb == u"login"_s) {
            // Unlike login() this does not fill the slot again, so a world changed by an "edit"
            // step before it is kept.
            f.fleet->SelectSlot(SlotNumber(slot));
            f.fleet->cmdLogin_Click();
        } else if (verb == u"logout"_s) {
            f.fleet->SelectSlot(SlotNumber(slot));
            f.fleet->cmdLogout_Click();
        } else if (verb == u"edit"_s) {
            f.state().Details.setCell(slot, DetailColumn::World, words.at(2));
        } else if (verb == u"elsewhere"_s) {
            // The slot logs in again into a world of the name in another universe.
            f.sdk(slot).setConnectedUniverse(u"127.0.0.2:6670"_s);
            login(slot, words.at(2));
        } else if (verb == u"fail"_s) {
            // Two results are queued because one attempt uses up both: in the row with "fail 4"
            // the first "reconnect" fails and the second succeeds.
            f.sdk(slot).queueResults(WorldOperation::CreateSession, {10, 10});
        } else if (verb == u"reconnect"_s) {
            f.fleet->timReconnect_Timer();
        } else if (verb == u"later"_s) {
            // Seconds in the script, milliseconds in the clock. Moving the clock fires no timer; a
            // "recheck" step has to follow for a held notice to be said.
            nowMs += words.at(1).toLongLong() * 1000;
        } else if (verb == u"recheck"_s) {
            notices.timOutage_Timer();
        }
        // The step goes in before logSaid adds the notices, which keeps each cause ahead of its
        // effects in the log.
        log << step;
        if (verb == u"timer"_s) {
            const QTimer &timer = notices.recheckTimer();
            // Dividing by 1000.0 keeps fractions: 50000 ms logs as "timer 50", while 50500 ms
            // would show as 50.5 and fail the row.
            log.last() += timer.isActive() ? u" %1"_s.arg(timer.interval() / 1000.0) : u" off"_s;
        } else if (verb == u"status"_s) {
            const FleetStats &stats = f.state().Stats;
            // First the number of outages so far, which does not fall when a line comes back, then
            // the worlds down now. "status 1" alone means one outage, already over.
            log.last() += u" %1"_s.arg(stats.outages());
            if (!stats.worldsDown().isEmpty())
                log.last() += u' ' + stats.worldsDown().join(u',');
        }
        logSaid();
    }

    // Logs the Say calls added since the last step. A sentence that is not a notice is logged in
    // full as "SLOT said TEXT", so an unexpected one fails the row instead of being passed over.
    void logSaid()
    {
        static const QRegularExpression notice(u"^The phone line to (.+) is (down|back)\\.$"_s);
        const std::vector<WorldCall> says = f.world.journal.callsOf(WorldOperation::Say);
        for (; m_said < says.size(); ++m_said) {
            const WorldCall &call = says.at(m_said);
            const QString text = call.arguments.at(0).toString();
            const QRegularExpressionMatch match = notice.match(text);
            log << (match.hasMatch() ? u"%1 %2 %3"_s.arg(call.slot).arg(match.captured(2), match.captured(1))
                                     : u"%1 said %2"_s.arg(call.slot).arg(text));
        }
    }

    // Declared before notices, which is built from this fixture's fleet. Members are destroyed in
    // reverse order, so notices also goes first.
    FleetFixture f;
    qint64 nowMs = 1000000;
    OutageNotices notices;
    QStringList log;

private:
    // Number of Say calls already logged. It counts from the journal's start, so clearing the
    // journal after the constructor would make later notices be skipped.
    std::size_t m_said = 0;
};

} // namespace

class OutageNoticesTest final : public QObject
{
    Q_OBJECT

private slots:
    void linesGoDownAndComeBack_data()
    {
        QTest::addColumn<bool>("speak");
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("log");

        // Slots 1 and 4 speak. Slot 3 is still online but stands in Beta itself, slot 5 is hidden
        // and slot 6 is offline.
        QTest::newRow("one slot lost: the bots of other worlds say so")
            << true << false << QStringList{u"universe 2"_s, u"status"_s}
            << QStringList{u"universe 2"_s, u"1 down Beta"_s, u"4 down Beta"_s, u"status 1 Beta"_s};
        QTest::newRow("back when it is logged in again")
            << true << false << QStringList{u"world 2"_s, u"login 2"_s, u"status"_s}
            << QStringList{u"world 2"_s,     u"1 down Beta"_s, u"4 down Beta"_s, u"login 2"_s,
                           u"1 back Beta"_s, u"4 back Beta"_s, u"status 1"_s};
        QTest::newRow("back at the first reconnection that succeeds")
            << true << true << QStringList{u"world 4"_s, u"fail 4"_s, u"reconnect"_s, u"reconnect"_s}
            << QStringList{u"world 4"_s,      u"1 down Gamma"_s, u"2 down Gamma"_s, u"3 down Gamma"_s,
                           u"fail 4"_s,       u"reconnect"_s,    u"reconnect"_s,    u"1 back Gamma"_s,
                           u"2 back Gamma"_s, u"3 back Gamma"_s};
        // The second loss in Beta says nothing and leaves the count at 1; slot 2's return is
        // silent too, because slot 3 is still lost.
        QTest::newRow("two slots of one world are one line")
            << true << false
            << QStringList{u"world 2"_s, u"universe 3"_s, u"login 2"_s, u"status"_s, u"login 3"_s}
            << QStringList{u"world 2"_s,    u"1 down Beta"_s, u"4 down Beta"_s,
                           u"universe 3"_s, u"login 2"_s,     u"status 1 Beta"_s,
                           u"login 3"_s,    u"1 back Beta"_s, u"4 back Beta"_s};
        // Once slot 1 is lost it cannot speak, so Gamma's loss is told by slots 2 and 3 alone, and
        // so is Alpha's return while slot 4 is away.
        QTest::newRow("two worlds down at once")
            << true << false
            << QStringList{u"world 1"_s, u"universe 4"_s, u"status"_s, u"login 1"_s, u"status"_s}
            << QStringList{u"world 1"_s,    u"2 down Alpha"_s, u"3 down Alpha"_s, u"4 down Alpha"_s,
                           u"universe 4"_s, u"2 down Gamma"_s, u"3 down Gamma"_s, u"status 2 Alpha,Gamma"_s,
                           u"login 1"_s,    u"2 back Alpha"_s, u"3 back Alpha"_s, u"status 2 Gamma"_s};
        QTest::newRow("a deliberate logout is no outage")
            << true << false << QStringList{u"logout 1"_s, u"status"_s}
            << QStringList{u"logout 1"_s, u"status 0"_s};
        // The logout takes Beta off the list without a "back" notice, and the count stays at 1.
        // The later login is then an ordinary one and says nothing either.
        QTest::newRow("a lost slot logged out on purpose is lost no more")
            << true << true
            << QStringList{u"world 2"_s, u"logout 2"_s, u"status"_s, u"reconnect"_s, u"login 2"_s}
            << QStringList{u"world 2"_s,  u"1 down Beta"_s, u"4 down Beta"_s, u"logout 2"_s,
                           u"status 1"_s, u"reconnect"_s,   u"login 2"_s};
        // The bot that comes back stands elsewhere now: the people there
        // never heard the line was down.
        QTest::newRow("a slot back in another world says nothing")
            << true << false << QStringList{u"world 2"_s, u"edit 2 Epsilon"_s, u"login 2"_s}
            << QStringList{u"world 2"_s, u"1 down Beta"_s, u"4 down Beta"_s, u"edit 2 Epsilon"_s,
                           u"login 2"_s, u"1 back Beta"_s, u"4 back Beta"_s};
        // Slot 4 now stands in a Beta of the second universe, so it reports the loss of the first
        // one, while slot 3, in that first Beta, keeps silent. When slot 4 is lost in turn, slot 3
        // does speak.
        QTest::newRow("a world of that name in another universe is another line")
            << true << false << QStringList{u"elsewhere 4 Beta"_s, u"world 2"_s, u"world 4"_s, u"status"_s}
            << QStringList{u"elsewhere 4 Beta"_s, u"world 2"_s,           u"1 down Beta"_s,
                           u"4 down Beta"_s,      u"world 4"_s,           u"1 down Beta"_s,
                           u"3 down Beta"_s,      u"status 2 Beta,Beta"_s};
        // In seconds from the first notice: down and back are said at 0, the loss at 10 is held
        // with 50 left on the timer, and the login at 10 cancels it. At 60 the minute is over, so
        // the next loss is said at once.
        QTest::newRow("a flap within the minute says one pair")
            << true << false
            << QStringList{u"world 2"_s, u"login 2"_s, u"later 10"_s, u"world 2"_s,   u"timer"_s,
                           u"login 2"_s, u"timer"_s,   u"later 50"_s, u"universe 2"_s}
            << QStringList{u"world 2"_s,     u"1 down Beta"_s, u"4 down Beta"_s, u"login 2"_s,
                           u"1 back Beta"_s, u"4 back Beta"_s, u"later 10"_s,    u"world 2"_s,
                           u"timer 50"_s,    u"login 2"_s,     u"timer off"_s,   u"later 50"_s,
                           u"universe 2"_s,  u"1 down Beta"_s, u"4 down Beta"_s};
        // Held at 10, still held by the recheck at 59 with 1 second left, said by the one at 60. A
        // recheck that comes early sets the timer for the rest.
        QTest::newRow("a down held back is said once the minute is over")
            << true << false << QStringList{u"world 2"_s,  u"login 2"_s, u"later 10"_s, u"universe 2"_s,
                                            u"later 49"_s, u"recheck"_s, u"timer"_s,    u"later 1"_s,
                                            u"recheck"_s,  u"timer"_s,   u"login 2"_s}
            << QStringList{u"world 2"_s,     u"1 down Beta"_s, u"4 down Beta"_s, u"login 2"_s,
                           u"1 back Beta"_s, u"4 back Beta"_s, u"later 10"_s,    u"universe 2"_s,
                           u"later 49"_s,    u"recheck"_s,     u"timer 1"_s,     u"later 1"_s,
                           u"recheck"_s,     u"1 down Beta"_s, u"4 down Beta"_s, u"timer off"_s,
                           u"login 2"_s,     u"1 back Beta"_s, u"4 back Beta"_s};
        // The second loss of Beta comes 5 seconds after the first and is counted at once, so 3
        // outages in all: the hold concerns speech, not the statistics. "Beta,Alpha" shows that
        // worlds are listed in order of loss.
        QTest::newRow("notices off: nothing said, the outages counted")
            << false << false << QStringList{u"world 2"_s,    u"timer"_s,   u"login 2"_s, u"later 5"_s,
                                             u"universe 3"_s, u"world 1"_s, u"timer"_s,   u"status"_s}
            << QStringList{u"world 2"_s,    u"timer off"_s, u"login 2"_s,   u"later 5"_s,
                           u"universe 3"_s, u"world 1"_s,   u"timer off"_s, u"status 3 Beta,Alpha"_s};
    }
    void linesGoDownAndComeBack()
    {
        QFETCH(bool, speak);
        QFETCH(bool, reconnect);
        QFETCH(QStringList, steps);
        OutageFleet fleet(speak, reconnect);
        // The steps share one fleet and one clock, so what a step does depends on those before it.
        for (const QString &step : steps)
            fleet.run(step);
        QTEST(fleet.log, "log");
    }
};

TEVO_TEST_CLASS(OutageNoticesTest)
#include "outagenoticestest.moc"
