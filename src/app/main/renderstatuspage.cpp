// Renders the status page of a sample fleet to an HTML file, for the
// README's picture (scripts/render-status-page.sh opens it in headless
// Chromium). The slots, people and an hour of relayed lines are made up,
// as no test fleet runs for an hour; the page is the program's own.
#include "status/fleetsnapshot.h"
#include "status/statuspage.h"
#include "tevoversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <random>

namespace {
// An hour of a line's traffic: a daily rhythm, a burst, some quiet.
QList<int> hourOf(double busy, int burstAt, int quietFrom, std::mt19937 &random)
{
    QList<int> perMinute;
    // The generator comes in by reference, so each call goes on where the last one stopped and two
    // slots with the same busy value still differ.
    std::poisson_distribution<int> noise(busy);
    for (int minute = 0; minute < 60; ++minute) {
        // Swings between 0.4 and 1.6 and repeats about every 57 minutes, so the hour shows nearly
        // one full wave.
        const double wave = 1.0 + 0.6 * std::sin(minute / 9.0);
        int count = int(std::lround(noise(random) * wave));
        // A burst covers five minutes: with burstAt 41 and busy 6, minutes 39 to 43 each gain 18
        // lines. A negative burstAt means no burst.
        if (burstAt >= 0 && std::abs(minute - burstAt) <= 2)
            count += int(busy * 3);
        // Comes last so that quiet also wipes out the wave and a burst. With quietFrom 48, minutes
        // 48 to 59 are zero; a negative value means no quiet.
        if (quietFrom >= 0 && minute >= quietFrom)
            count = 0;
        perMinute << count;
    }
    return perMinute;
}

// Fills one slot's row, deriving the figures that must agree with each other. The last minute's
// count is the final entry of the hour, and the heard count is half of it in whole numbers, so 5
// relayed gives 2 heard. The total, the last loss and the hidden mark are left for main() to set.
SlotSnapshot slot(int number, const QString &name, const QString &world, bool online, qint64 seconds,
                  const QStringList &people, const QList<int> &hour)
{
    SlotSnapshot s;
    s.slot = number;
    s.name = name;
    s.world = world;
    s.universe = QStringLiteral("127.0.0.1:6670");
    s.online = online;
    s.secondsInState = seconds;
    s.people = people;
    s.peopleCount = int(people.size());
    s.relayedPerMinute = hour;
    s.relayedLastMinute = hour.isEmpty() ? 0 : hour.last();
    s.heardLastMinute = s.relayedLastMinute / 2;
    return s;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the status page of a sample fleet."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Where the HTML goes."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fputs("tevo-render-status-page: give one FILE\n", stderr);
        return 2;
    }

    // A fixed seed keeps the made-up traffic the same from run to run; only the times follow the
    // clock.
    std::mt19937 random(2024);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FleetSnapshot snapshot;
    // The slots draw their hours from one generator in turn, so adding or moving a slot changes
    // the traffic of those after it. Slot 3 has been offline for 12 minutes and 4 seconds, which
    // is why its traffic stops at minute 48.
    snapshot.slotRows << slot(1, QStringLiteral("Relay1"), QStringLiteral("Alpha"), true, 3 * 3600 + 310,
                              {QStringLiteral("Ann"), QStringLiteral("Cleo"), QStringLiteral("Fern")},
                              hourOf(6, 41, -1, random))
                      << slot(2, QStringLiteral("Relay2"), QStringLiteral("Beta"), true, 3 * 3600 + 305,
                              {QStringLiteral("Bob")}, hourOf(3, 12, -1, random))
                      << slot(3, QStringLiteral("Relay3"), QStringLiteral("Gamma"), false, 12 * 60 + 4, {},
                              hourOf(4, -1, 48, random))
                      << slot(4, QStringLiteral("Lobby"), QStringLiteral("Alpha"), true, 47 * 60 + 9,
                              {QStringLiteral("Dan")}, hourOf(1, -1, -1, random))
                      << slot(5, QStringLiteral("Relay5"), QStringLiteral("Delta"), false, 3 * 3600 + 315, {},
                              QList<int>(60, 0));
    // Index 2 is slot 3. The loss lies 724 seconds back, the same span as its time in the offline
    // state; change both together.
    snapshot.slotRows[2].lastLossUtc = now.addSecs(-(12 * 60 + 4));
    snapshot.slotRows[2].lastLossReason = QStringLiteral("Lost connection to universe.");
    snapshot.slotRows[3].hidden = true;
    // Summed from the minutes already drawn, so a slot's total matches its hour.
    for (SlotSnapshot &s : snapshot.slotRows)
        for (int count : s.relayedPerMinute)
            s.linesRelayed += quint64(count);
    snapshot.peers << PeerSnapshot{QStringLiteral("[Harbour]"), {1, 4}};
    snapshot.mutedNames = 2;
    snapshot.pumpLagSeconds = 0.002;
    snapshot.takenUtc = now;
    snapshot.zone = QTimeZone::systemTimeZone();
    snapshot.version = QString::fromLatin1(TevoVersion::Text);
    // 11120 seconds back, a little longer than the longest slot state (11115), so no slot has been
    // in its state since before the program started.
    snapshot.startedUtc = now.addSecs(-(3 * 3600 + 320));
    snapshot.uptimeSeconds = 3 * 3600 + 320;

    QFile out(parser.positionalArguments().constFirst());
    // QFile buffers what it writes, so a full disk may show only at the flush; without that check
    // a cut-off page could end with exit code 0.
    if (!out.open(QIODevice::WriteOnly) || out.write(renderStatusPage(snapshot)) < 0 || !out.flush()) {
        std::fprintf(stderr, "tevo-render-status-page: cannot write %s\n", qPrintable(out.fileName()));
        return 1;
    }
    return 0;
}
