/*
 * Turns one fleet snapshot into the Prometheus text format, one metric family after another.
 * renderMetrics writes the per-slot families first, then the command counts, then the fleet-wide
 * values. Each family opens with its HELP and TYPE lines and its samples follow directly, as the
 * format wants a family kept together. The figures all come from the one snapshot, so the totals
 * agree with the slot rows above them.
 */
#include "metricstext.h"

#include "fleetsnapshot.h"

#include <functional>

namespace {

// Starts each metric name; whatever reads the metrics finds them by the full name, so a change
// here renames them all.
const QString Prefix = QStringLiteral("tevo_phonebot_");

struct Family
{
    QString name;
    QString type;
    QString help;
};

void header(QString &out, const Family &family)
{
    // One arg() call with all four texts fills them in a single pass, so a percent sign and digit
    // in a help text would stay as they are. The gauge "slots_used" gives "# TYPE
    // tevo_phonebot_slots_used gauge".
    out +=
        QStringLiteral("# HELP %1%2 %3\n# TYPE %1%2 %4\n").arg(Prefix, family.name, family.help, family.type);
}

// Writes one family with a sample per used slot, labelled by number and name; the number tells
// apart two slots whose bots share a name. With no used slots the header stands alone.
void perSlot(QString &out, const FleetSnapshot &snapshot, const Family &family,
             const std::function<double(const SlotSnapshot &)> &value)
{
    header(out, family);
    // 17 digits print a count in full: the default of six would turn 1234567 into 1.23457e+06. A
    // double holds whole numbers exactly up to 2^53.
    for (const SlotSnapshot &slot : snapshot.slotRows)
        out += QStringLiteral("%1%2{slot=\"%3\",name=\"%4\"} %5\n")
                   .arg(Prefix, family.name)
                   .arg(slot.slot)
                   .arg(escapeLabelValue(slot.name))
                   .arg(value(slot), 0, 'g', 17);
}

void single(QString &out, const Family &family, double value)
{
    header(out, family);
    out += QStringLiteral("%1%2 %3\n").arg(Prefix, family.name).arg(value, 0, 'g', 17);
}

// Covers used slots only, as slotRows holds no others; no rows give 0.
double sum(const FleetSnapshot &snapshot, const std::function<double(const SlotSnapshot &)> &value)
{
    double total = 0;
    for (const SlotSnapshot &slot : snapshot.slotRows)
        total += value(slot);
    return total;
}

} // namespace

// Escapes the three characters that the format reserves inside a quoted label value: a"b becomes
// a\"b. It reads the input once, character by character, so a backslash it has just added is not
// escaped again.
QString escapeLabelValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

QByteArray renderMetrics(const FleetSnapshot &snapshot)
{
    using Value = std::function<double(const SlotSnapshot &)>;
    const Value up = [](const SlotSnapshot &s) { return s.online ? 1.0 : 0.0; };
    // From here on each reader serves both a slot family and the fleet total further down, so the
    // two take the same field.
    const Value people = [](const SlotSnapshot &s) { return double(s.peopleCount); };
    const Value heard = [](const SlotSnapshot &s) { return double(s.linesHeard); };
    const Value relayed = [](const SlotSnapshot &s) { return double(s.linesRelayed); };
    const Value shed = [](const SlotSnapshot &s) { return double(s.linesShed); };
    const Value whispers = [](const SlotSnapshot &s) { return double(s.whispers); };
    const Value reconnects = [](const SlotSnapshot &s) { return double(s.reconnects); };

    QString out;
    perSlot(out, snapshot,
            {QStringLiteral("slot_up"), QStringLiteral("gauge"),
             QStringLiteral("Whether the slot's bot is online (1) or offline (0).")},
            up);
    perSlot(out, snapshot,
            {QStringLiteral("slot_people_near"), QStringLiteral("gauge"),
             QStringLiteral("Avatars the slot's bot sees.")},
            people);
    perSlot(out, snapshot,
            {QStringLiteral("slot_lines_heard_total"), QStringLiteral("counter"),
             QStringLiteral("Chat lines the slot's bot heard from people.")},
            heard);
    perSlot(out, snapshot,
            {QStringLiteral("slot_lines_relayed_total"), QStringLiteral("counter"),
             QStringLiteral("Heard lines the fleet's other bots repeated.")},
            relayed);
    perSlot(out, snapshot,
            {QStringLiteral("slot_lines_shed_total"), QStringLiteral("counter"),
             QStringLiteral("Relayed lines the slot's bot dropped: its universe took them slower than they "
                            "came.")},
            shed);
    perSlot(out, snapshot,
            {QStringLiteral("slot_whispers_total"), QStringLiteral("counter"),
             QStringLiteral("Cross-bot whispers relayed from the slot.")},
            whispers);
    perSlot(out, snapshot,
            {QStringLiteral("slot_reconnects_total"), QStringLiteral("counter"),
             QStringLiteral("Reconnect attempts after a lost connection.")},
            reconnects);

    // Written out here because its label is the command word, not a slot. The name stands in this
    // header and again in the sample line, and the two must match.
    header(out, {QStringLiteral("commands_total"), QStringLiteral("counter"),
                 QStringLiteral("Commands heard, by command word.")});
    // The map is ordered by command word, so the lines come in the same order at each rendering;
    // an empty map leaves only the header.
    for (auto it = snapshot.commands.cbegin(); it != snapshot.commands.cend(); ++it)
        out += QStringLiteral("%1commands_total{command=\"%2\"} %3\n")
                   .arg(Prefix, escapeLabelValue(it.key()))
                   .arg(it.value());

    single(out,
           {QStringLiteral("event_pump_lag_seconds"), QStringLiteral("gauge"),
            QStringLiteral("How late the last tick of the event pump came.")},
           snapshot.pumpLagSeconds);
    single(out,
           {QStringLiteral("slots_used"), QStringLiteral("gauge"),
            QStringLiteral("Slots with details filled in.")},
           double(snapshot.slotRows.size()));
    // onlineCount looks at used slots only, so this never exceeds slots_used.
    single(out,
           {QStringLiteral("slots_online"), QStringLiteral("gauge"),
            QStringLiteral("Slots whose bot is online.")},
           double(snapshot.onlineCount()));
    // An avatar near two bots counts twice, once for each roster.
    single(out,
           {QStringLiteral("people_near"), QStringLiteral("gauge"),
            QStringLiteral("Avatars seen by all bots together.")},
           sum(snapshot, people));
    single(out,
           {QStringLiteral("lines_heard_total"), QStringLiteral("counter"),
            QStringLiteral("Chat lines all bots heard from people.")},
           sum(snapshot, heard));
    single(out,
           {QStringLiteral("lines_relayed_total"), QStringLiteral("counter"),
            QStringLiteral("Heard lines repeated across the fleet.")},
           sum(snapshot, relayed));
    single(out,
           {QStringLiteral("lines_shed_total"), QStringLiteral("counter"),
            QStringLiteral("Relayed lines dropped by all bots: their universe took them slower than they "
                           "came.")},
           sum(snapshot, shed));
    single(out,
           {QStringLiteral("whispers_total"), QStringLiteral("counter"),
            QStringLiteral("Cross-bot whispers relayed.")},
           sum(snapshot, whispers));
    single(out,
           {QStringLiteral("reconnects_total"), QStringLiteral("counter"),
            QStringLiteral("Reconnect attempts of all slots.")},
           sum(snapshot, reconnects));
    single(out,
           {QStringLiteral("outages_total"), QStringLiteral("counter"),
            QStringLiteral("Times a world's phone line went down: a bot there lost its connection.")},
           double(snapshot.outages));
    // The list holds the worlds cut off now, so this value can fall again, hence a gauge where the
    // outages are a counter.
    single(out,
           {QStringLiteral("lines_down"), QStringLiteral("gauge"),
            QStringLiteral("Worlds whose phone line is down now.")},
           double(snapshot.worldsDown.size()));
    single(
        out,
        {QStringLiteral("muted_names"), QStringLiteral("gauge"), QStringLiteral("Names on the mute list.")},
        double(snapshot.mutedNames));
    // A peer recorded by several slots is one entry in peers and counts once.
    single(out,
           {QStringLiteral("peer_bots"), QStringLiteral("gauge"),
            QStringLiteral("Bots of other fleets recognised.")},
           double(snapshot.peers.size()));
    // A sample's value must be a number, so the version text travels as a label.
    header(out, {QStringLiteral("build_info"), QStringLiteral("gauge"),
                 QStringLiteral("The program's version as a label; always 1.")});
    out += QStringLiteral("%1build_info{version=\"%2\"} 1\n").arg(Prefix, escapeLabelValue(snapshot.version));
    // Dividing by 1000.0 keeps the milliseconds: 1500 ms gives 1.5.
    single(out,
           {QStringLiteral("start_time_seconds"), QStringLiteral("gauge"),
            QStringLiteral("When the fleet started, in seconds since the Unix epoch.")},
           double(snapshot.startedUtc.toMSecsSinceEpoch()) / 1000.0);
    // The format is UTF-8, so bot names beyond ASCII need no escaping.
    return out.toUtf8();
}
