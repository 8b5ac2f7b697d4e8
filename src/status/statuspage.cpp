/*
 * Builds the whole status page as one HTML string from a fleet snapshot. The page function writes
 * the head and summary, then adds the fragments of the helpers in reading order: phone lines, one
 * table row per slot, peer fleets. Names and reasons pass through the escaping helper on their way
 * into the markup, while fragments that are already markup, such as the relay chart, go in as they
 * are. The page has no script and stays current by reloading itself.
 */
#include "statuspage.h"

#include "fleetsnapshot.h"
#include "private/relaychart.h"

#include <QString>

namespace {

// Longer than the one second StatusServer keeps a rendered page, so a reload does not get the same
// body again.
constexpr int RefreshSeconds = 5;

// Replaces <, >, & and the double quote but not the apostrophe, so an attribute that takes such
// text must stand in double quotes. Call it once per text: a second pass would turn "&amp;" into
// "&amp;amp;".
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Colours pass WCAG AA for text (4.5:1 or more), read from across a room:
// white on the ONLINE green 5.1:1, on the OFFLINE red 6.6:1; the muted grey
// 7.0:1 on white and 6.7:1 on the page.
const char *const Style = R"(
body{font-family:sans-serif;margin:1.5em;color:#222;background:#fafafa}
h1{font-size:1.4em;margin:0 0 .3em}
p.summary{margin:.2em 0 1em;color:#444}
table{border-collapse:collapse;width:100%;background:#fff}
th,td{border:1px solid #ddd;padding:.35em .5em;text-align:left;vertical-align:top}
th{background:#eee}
td.num{text-align:right}
.online{color:#fff;background:#2e7d32;font-weight:bold}
.offline{color:#fff;background:#b71c1c;font-weight:bold}
.people{max-width:28em}
svg.chart{display:block}
.muted{color:#595959}
.down{color:#b71c1c;font-weight:bold}
)";

// A moment in the zone the chat logs use, with the zone named, so that a
// reader need not know where the fleet runs; the markup carries it exactly.
QString shownTime(const QDateTime &utc, const QTimeZone &zone)
{
    // The abbreviation is asked for this very moment, so a zone with summer time shows the name
    // that applied then, not the one that applies now.
    const QDateTime local = utc.toTimeZone(zone);
    return QStringLiteral("<time datetime=\"%1\">%2 %3</time>")
        .arg(local.toString(Qt::ISODate), local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             escaped(zone.abbreviation(local)));
}

QString slotRow(const SlotSnapshot &slot, const QTimeZone &zone)
{
    const QString status = slot.online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
    // Joined first and escaped after, which works because the separator holds no markup. The span
    // below is added later so that its tags survive.
    QString people = escaped(slot.people.join(QStringLiteral(", ")));
    // The list may be shorter than the count: 10 names with a count of 12 end in "and 2 more".
    if (slot.peopleCount > slot.people.size())
        people += QStringLiteral(" <span class=\"muted\">and %1 more</span>")
                      .arg(slot.peopleCount - slot.people.size());
    QString loss = QStringLiteral("<span class=\"muted\">none</span>");
    if (slot.lastLossUtc)
        loss = shownTime(*slot.lastLossUtc, zone) + QStringLiteral("<br>") + escaped(slot.lastLossReason);

    // The arguments follow the placeholder numbers, so a new column means renumbering those after
    // it, and a heading at the same place in renderStatusPage. The status in lower case is the CSS
    // class that picks the .online or .offline colours. The slot number appears twice, as the
    // row's id and as its first cell.
    return QStringLiteral(
               "<tr id=\"slot-%1\"><td class=\"num\">%1</td><td>%2%3</td><td>%4</td><td>%5</td>"
               "<td class=\"status %6\">%7</td><td>%8</td>"
               "<td class=\"num\">%9</td><td class=\"people\">%10</td>"
               "<td class=\"num\">%11</td><td class=\"num\">%12</td><td>%13</td><td>%14</td></tr>\n")
        .arg(slot.slot)
        .arg(escaped(slot.name),
             slot.hidden ? QStringLiteral(" <span class=\"muted\">(hidden)</span>") : QString(),
             escaped(slot.world), escaped(slot.universe), status.toLower(), status,
             formatDuration(slot.secondsInState), QString::number(slot.peopleCount), people)
        .arg(slot.heardLastMinute)
        .arg(slot.relayedLastMinute)
        .arg(relayChartSvg(slot.relayedPerMinute), loss);
}

QString phoneLines(const FleetSnapshot &snapshot)
{
    QStringList worlds;
    for (const QString &world : snapshot.worldsDown)
        worlds << escaped(world);
    const QString down =
        worlds.isEmpty()
            ? QStringLiteral("<span class=\"muted\">none</span>")
            : QStringLiteral("<span class=\"down\">%1</span>").arg(worlds.join(QStringLiteral(", ")));
    // Both values go in through one arg() call, so a percent sign and digit in a world's name is
    // not taken for a placeholder.
    return QStringLiteral("<p class=\"summary\" id=\"lines\">Phone lines down: %1 &middot; "
                          "%2 outages since the start</p>\n")
        .arg(down, QString::number(snapshot.outages));
}

QString peerList(const FleetSnapshot &snapshot)
{
    // Returns early, so the page shows a sentence and not an empty list.
    if (snapshot.peers.isEmpty())
        return QStringLiteral("<p class=\"muted\">No peer fleets recognised.</p>\n");
    QString html = QStringLiteral("<ul>\n");
    for (const PeerSnapshot &peer : snapshot.peers) {
        QStringList seenBy;
        for (int slot : peer.seenBy)
            seenBy << QString::number(slot);
        html += QStringLiteral("<li>%1 <span class=\"muted\">(seen by slot %2)</span></li>\n")
                    .arg(escaped(peer.name), seenBy.join(QStringLiteral(", ")));
    }
    return html + QStringLiteral("</ul>\n");
}

} // namespace

// Shows the two largest units and cuts off the rest, padding the smaller to two digits: 45 gives
// "45s", 125 gives "2m 05s", 7260 gives "2h 01m" and 90000 gives "1d 01h".
QString formatDuration(qint64 seconds)
{
    // A negative span shows as "0s".
    seconds = std::max<qint64>(seconds, 0);
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); };
    // Tested from the largest unit down, since a span of days also has hours and minutes above
    // zero.
    if (days > 0)
        return QStringLiteral("%1d %2h").arg(days).arg(two(hours % 24));
    if (hours > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(two(minutes % 60));
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(two(seconds % 60));
    return QStringLiteral("%1s").arg(seconds);
}

QByteArray renderStatusPage(const FleetSnapshot &snapshot)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                                  "<meta http-equiv=\"refresh\" content=\"%1\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width\">\n"
                                  "<title>TeVo PhoneBot status</title>\n<style>%2</style></head><body>\n"
                                  "<h1>TeVo PhoneBot</h1>\n")
                       .arg(RefreshSeconds)
                       .arg(QLatin1StringView(Style));
    // The lag always has three decimals, so 0.25 reads "0.250 s".
    html += QStringLiteral("<p class=\"summary\" id=\"summary\">%1 of %2 slots online &middot; "
                           "%3 names on the mute list &middot; event pump lag %4 s &middot; up %5 "
                           "&middot; as of %6</p>\n")
                .arg(snapshot.onlineCount())
                .arg(snapshot.slotRows.size())
                .arg(snapshot.mutedNames)
                .arg(snapshot.pumpLagSeconds, 0, 'f', 3)
                .arg(formatDuration(snapshot.uptimeSeconds), shownTime(snapshot.takenUtc, snapshot.zone));
    html += phoneLines(snapshot);
    if (snapshot.slotRows.isEmpty()) {
        html += QStringLiteral("<p class=\"muted\">No slot is set up.</p>\n");
    } else {
        // The twelve headings must keep the order of the cells in slotRow.
        html += QStringLiteral(
            "<table id=\"slots\"><thead><tr><th>Slot</th><th>Bot</th><th>World</th><th>Universe</th>"
            "<th>Status</th><th>For</th><th>Near</th><th>People near</th><th>Heard / min</th>"
            "<th>Relayed / min</th><th>Relayed, last hour</th><th>Last loss</th></tr></thead><tbody>\n");
        for (const SlotSnapshot &slot : snapshot.slotRows)
            html += slotRow(slot, snapshot.zone);
        html += QStringLiteral("</tbody></table>\n");
    }
    html += QStringLiteral("<h2>Peer fleets</h2>\n") + peerList(snapshot);
    html += QStringLiteral("</body></html>\n");
    // The bytes have to be UTF-8, as the page's meta tag and the server's Content-Type both say.
    return html.toUtf8();
}
