/*
 * Renders one prepared fleet as the status page, the slots' JSON and the metrics text, and checks
 * that they agree on the numbers, escape awkward names in their own way and leave out secrets. The
 * data takes one path: takeFleetSnapshot copies the fleet's state into a FleetSnapshot, and the
 * renderers work from that alone, so a test can also alter the snapshot before rendering. The
 * hour's chart and the duration text are tested directly as well. Two helpers read colours out of
 * the page's style sheet and compute their contrast.
 */
#include "statusfleet.h"
#include "testregistry.h"

#include "fleet/outagenotices.h"
#include "status/fleetsnapshot.h"
#include "status/metricstext.h"
#include "status/private/relaychart.h"
#include "status/slotsjson.h"
#include "status/statuspage.h"
#include "tevoversion.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Slot 2 is online near Ann and a stranger whose name is markup, and had
// two relayed lines to drop; slot 7 is set up but offline and its bot name
// has every character the formats must escape.
struct RenderedFleet
{
    // The order matters: people arrive after the login, slot 7's special values are set after
    // fillSlot, and the clock moves last, so that everything before it is 75 seconds old in the
    // snapshot.
    RenderedFleet()
    {
        f.login(2);
        f.arrive(2, u"Ann"_s, 11, 4242);
        f.arrive(2, Stranger, 12, 4343);
        f.arrive(2, u"[Other]"_s, 13);
        // This question makes [Other] known to slot 2 as a peer. It counts as a command and not as
        // a heard line, so Ann's "hello" remains the only one.
        f.say(2, u"[Other]"_s, 13, u"#AreYouAStandardTeVoPhoneBot?"_s);
        f.say(2, u"Ann"_s, 11, u"hello"_s);
        // Slot 2's universe fell behind twice (the relay counts it so).
        f.state().Stats.lineShed(SlotNumber(2));
        f.state().Stats.lineShed(SlotNumber(2));
        f.fixture.fillSlot(7);
        f.state().Details.setCell(7, DetailColumn::BotName, Tricky);
        // A recognisable text that no format may show; the tests search the output for it.
        f.state().Details.setCell(7, DetailColumn::PrivilegePassword, u"sekrit-pw"_s);
        f.state().Mutes.add(u"Troll"_s);
        // 75 seconds reads as "1m 15s", puts Ann's line outside the last minute and still leaves
        // it within the hour's chart.
        f.nowMs += 75000;
    }

    FleetSnapshot snapshot() { return takeFleetSnapshot(f.fleet()); }

    // Holds the characters HTML treats specially: angle brackets, double quotes and an ampersand.
    static inline const QString Stranger = u"<script>alert(\"x\")</script>&"_s;
    // Adds a backslash and a line break to the quotes and the tag. The break matters most to the
    // metrics, where one sample is one line.
    static inline const QString Tricky = u"Bot \"7\" \\ <b>\nnew"_s;
    StatusFleet f;
};

// A declaration of a rule in the page's style sheet, such as the
// background of ".offline"; "" when the rule does not set it.
QString styleValue(const QString &page, const QString &selector, const QString &property)
{
    const QString style = page.section(u"<style>"_s, 1).section(u"</style>"_s, 0, 0);
    // The selector must stand at the start of a rule, after a closing brace or a line break, so
    // "body" is not found inside "tbody". It is escaped because the dot in ".online" would
    // otherwise match any character. The brace must follow at once, so a selector listed together
    // with others before the brace is found only if it comes last and starts a line.
    const QRegularExpression rule(u"(?:^|[}\\n])"_s + QRegularExpression::escape(selector) +
                                  u"\\{([^}]*)\\}"_s);
    // Without a matching rule this is empty; the loop then finds nothing and the function gives an
    // empty string.
    const QString declarations = rule.match(style).captured(1);
    // The whole property name is compared, so asking for "color" does not pick up
    // "background-color".
    for (const QString &declaration : declarations.split(u';'))
        if (declaration.section(u':', 0, 0).trimmed() == property)
            return declaration.section(u':', 1).trimmed();
    return {};
}

// WCAG 2's contrast ratio of two colours written as #rgb or #rrggbb.
double contrast(const QString &first, const QString &second)
{
    // Relative luminance from 0 for black to 1 for white: the three weights add up to 1.
    const auto luminance = [](const QString &text) {
        const QColor colour = QColor::fromString(text);
        const auto linear = [](double c) {
            // Colour channels are stored on a curve; this turns them back into amounts of light,
            // with a straight piece close to black.
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. The added
    // 0.05 keeps the divisor above zero: black and white give 1.05 / 0.05 = 21, two equal colours
    // give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

class RenderingTest final : public QObject
{
    Q_OBJECT

private slots:
    void snapshotHoldsTheUsedSlotsOnly()
    {
        RenderedFleet r;
        const FleetSnapshot snapshot = r.snapshot();
        // Only slots that are set up get a row, in slot order: the online slot 2 and the offline
        // slot 7.
        QCOMPARE(snapshot.slotRows.size(), 2);
        const SlotSnapshot &online = snapshot.slotRows.at(0);
        QCOMPARE(online.slot, 2);
        QVERIFY(online.online);
        QCOMPARE(online.universe, u"universe.test:6670"_s);
        // People stand in order of arrival, and the other fleet's bot is counted among them.
        QCOMPARE(online.people, (QStringList{u"Ann"_s, RenderedFleet::Stranger, u"[Other]"_s}));
        QCOMPARE(online.secondsInState, 75);
        QCOMPARE(online.heardLastMinute, 0); // the line was 75 seconds ago
        QCOMPARE(online.linesHeard, 1u);
        QCOMPARE(snapshot.slotRows.at(1).slot, 7);
        QCOMPARE(snapshot.peers.size(), 1);
        QCOMPARE(snapshot.peers.at(0).name, u"[Other]"_s);
        QCOMPARE(snapshot.peers.at(0).seenBy, QList<int>{2});
        // The snapshot carries how many names are muted.
        QCOMPARE(snapshot.mutedNames, 1);
    }

    void pageEscapesEveryNameAndHidesSecrets()
    {
        RenderedFleet r;
        const QString page = QString::fromUtf8(renderStatusPage(r.snapshot()));
        // The raw name must be gone and the escaped one present; the first check alone would also
        // pass if the name were left out altogether.
        QVERIFY(!page.contains(RenderedFleet::Stranger));
        QVERIFY(page.contains(u"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;"_s));
        QVERIFY(!page.contains(u"<b>"_s));
        QVERIFY(page.contains(u"<tr id=\"slot-2\">"_s));
        QVERIFY(page.contains(u"<td class=\"status online\">ONLINE</td><td>1m 15s</td>"_s));
        QVERIFY(page.contains(u"&middot; up 1m 15s &middot;"_s)); // the fleet's uptime
        QVERIFY(page.contains(u"<td class=\"status offline\">OFFLINE</td>"_s));
        QVERIFY(page.contains(u"[Other]"_s));
        QVERIFY(!page.contains(u"<script"_s));
        QVERIFY(!page.contains(u"://"_s)); // nothing fetched from anywhere
        // 4242 and 4343 were passed in when Ann and the stranger arrived: their names may be
        // shown, these numbers may not.
        for (const QString &secret : {u"sekrit-pw"_s, u"pw2"_s, u"1002"_s, u"1007"_s, u"4242"_s, u"4343"_s})
            QVERIFY2(!page.contains(secret), qPrintable(secret));
    }

    // Text on the page stays readable from across a room: every pair of a
    // text colour and the background it stands on passes WCAG AA (4.5:1).
    void coloursPassAaContrast_data()
    {
        QTest::addColumn<QString>("text");       // selector whose color is the text's
        QTest::addColumn<QString>("background"); // selector whose background it stands on
        QTest::newRow("ONLINE badge") << u".online"_s << u".online"_s;
        QTest::newRow("OFFLINE badge") << u".offline"_s << u".offline"_s;
        QTest::newRow("page text") << u"body"_s << u"body"_s;
        QTest::newRow("summary") << u"p.summary"_s << u"body"_s;
        // Text and background can come from different rules: header cells take their text colour
        // from body but have a background of their own. Hence two selectors in each row.
        QTest::newRow("header cells") << u"body"_s << u"th"_s;
        QTest::newRow("table cells") << u"body"_s << u"table"_s;
        QTest::newRow("muted in the table") << u".muted"_s << u"table"_s;
        QTest::newRow("muted on the page") << u".muted"_s << u"body"_s;
    }
    void coloursPassAaContrast()
    {
        QFETCH(QString, text);
        QFETCH(QString, background);
        RenderedFleet r;
        const QString page = QString::fromUtf8(renderStatusPage(r.snapshot()));
        const QString foreground = styleValue(page, text, u"color"_s);
        const QString behind = styleValue(page, background, u"background"_s);
        // A selector or property missing from the style sheet comes back as an empty string, which
        // is no valid colour. It fails here, before a meaningless ratio is computed.
        QVERIFY2(QColor::fromString(foreground).isValid() && QColor::fromString(behind).isValid(),
                 qPrintable(foreground + u" on "_s + behind));
        const double ratio = contrast(foreground, behind);
        QVERIFY2(ratio >= 4.5, qPrintable(u"%1 on %2: %3:1"_s.arg(foreground, behind).arg(ratio, 0, 'f', 2)));
    }

    // Times read as the logs write them, in the fleet's zone, with the
    // zone named; the markup carries the exact moment.
    void timesAreLocalWithTheirZone_data()
    {
        QTest::addColumn<QDateTime>("taken");
        QTest::addColumn<QString>("shown");
        QTest::newRow("summer")
            << QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC)
            << u"<time datetime=\"2024-07-01T14:00:00+02:00\">2024-07-01 14:00:00 CEST</time>"_s;
        // One hour ahead of UTC takes 23:30:05 past midnight, so the date has to change as well as
        // the time.
        QTest::newRow("winter")
            << QDateTime(QDate(2024, 1, 15), QTime(23, 30, 5), Qt::UTC)
            << u"<time datetime=\"2024-01-16T00:30:05+01:00\">2024-01-16 00:30:05 CET</time>"_s;
    }
    void timesAreLocalWithTheirZone()
    {
        QFETCH(QDateTime, taken);
        QFETCH(QString, shown);
        const QTimeZone berlin("Europe/Berlin");
        if (!berlin.isValid())
            QSKIP("this system has no time zone data for Europe/Berlin");
        RenderedFleet r;
        // Gives slot 2 a last loss to show. Its time is replaced below, so the same text is
        // expected twice on the page.
        r.f.fixture.raise(2, WorldEvent::UniverseConnectionLost);
        FleetSnapshot snapshot = r.snapshot();
        // The zone and the times are set in the snapshot, which makes the result independent of
        // the machine's own zone and clock.
        snapshot.zone = berlin;
        snapshot.takenUtc = taken;
        snapshot.slotRows[0].lastLossUtc = taken;
        const QString page = QString::fromUtf8(renderStatusPage(snapshot));
        QCOMPARE(page.count(shown), 2); // as of, and slot 2's loss
        // The UTC form of the moment must not appear beside the local one.
        QVERIFY(!page.contains(taken.toString(Qt::ISODate)));
    }

    // The hour's chart: one bar per minute with lines, scaled to the
    // busiest minute, oldest on the left.
    void relayChartDrawsTheHour_data()
    {
        QTest::addColumn<QList<int>>("perMinute");
        QTest::addColumn<QString>("bars"); // the path's d, "" for none
        QTest::addColumn<QString>("label");
        QList<int> quiet(60, 0);
        QList<int> lastMinute = quiet;
        lastMinute[59] = 4;
        QList<int> twoMinutes = quiet;
        twoMinutes[0] = 2;
        twoMinutes[30] = 1;
        QList<int> faint = quiet;
        faint[10] = 1000;
        faint[11] = 1;
        QTest::newRow("a quiet hour") << quiet << QString() << u"no lines relayed in the last hour"_s;
        // Each minute is 3 units wide, so the last, number 59, starts at 59 * 3 = 177. As the
        // busiest minute it has the full height of 27.
        QTest::newRow("the minute under way") << lastMinute << u"M177 0h2v27h-2z"_s
                                              << u"4 lines relayed in the last hour, at most 4 a minute"_s;
        // Minute 30 starts at 90. Its one line against a maximum of 2 would be 13.5 high and is
        // drawn as 14, so its top is at 27 - 14 = 13.
        QTest::newRow("scaled to the busiest") << twoMinutes << u"M0 0h2v27h-2zM90 13h2v14h-2z"_s
                                               << u"3 lines relayed in the last hour, at most 2 a minute"_s;
        // One line against 1000 would be 0.027 high, which nobody could see. It gets height 1,
        // with its top at 26.
        QTest::newRow("a single line still shows")
            << faint << u"M30 0h2v27h-2zM33 26h2v1h-2z"_s
            << u"1001 lines relayed in the last hour, at most 1000 a minute"_s;
    }
    void relayChartDrawsTheHour()
    {
        QFETCH(QList<int>, perMinute);
        QFETCH(QString, bars);
        QFETCH(QString, label);
        const QString svg = relayChartSvg(perMinute);
        QVERIFY2(svg.startsWith(
                     u"<svg class=\"chart\" width=\"180\" height=\"28\" viewBox=\"0 0 180 28\" role=\"img\" "
                     "aria-label=\"%1\"><title>%1</title>"_s.arg(label)),
                 qPrintable(svg));
        // The space before d keeps an id attribute from matching. A chart without a path gives an
        // empty string here, as the quiet row expects.
        QCOMPARE(svg.section(u" d=\""_s, 1).section(u'"', 0, 0), bars);
        // The bars use the upper 27 of the 28 units and the base line fills the last one. It is
        // drawn even when the hour was quiet.
        QVERIFY(
            svg.endsWith(u"<rect fill=\"#767676\" x=\"0\" y=\"27\" width=\"180\" height=\"1\"/></svg>"_s));
        // Nothing that runs or fetches: the page's policy forbids both.
        for (const QString &banned : {u"<script"_s, u"on"_s + u"load"_s, u"href"_s, u"://"_s, u"style="_s})
            QVERIFY2(!svg.contains(banned), qPrintable(banned));
    }

    void pageDrawsEachSlotsHour()
    {
        RenderedFleet r;
        const QString page = QString::fromUtf8(renderStatusPage(r.snapshot()));
        // One chart for each slot row, so the offline slot 7 has one too.
        QCOMPARE(page.count(u"<svg class=\"chart\""_s), 2);
        // Ann's line, heard by slot 2 and relayed 75 seconds ago, stands in
        // the minute before the one under way.
        const QString row = page.section(u"<tr id=\"slot-2\">"_s, 1).section(u"</tr>"_s, 0, 0);
        // A single line is worded in the singular, and the closing quote shows that the "at most"
        // part is left out.
        QVERIFY2(row.contains(u"aria-label=\"1 line relayed in the last hour\""_s), qPrintable(row));
        // The minute before the current one is number 58, at 58 * 3 = 174. Its one line is also
        // the hour's maximum, so the bar has full height.
        QVERIFY2(row.contains(u" d=\"M174 0h2v27h-2z\""_s), qPrintable(row));
    }

    void jsonCarriesTheSameData()
    {
        RenderedFleet r;
        const QByteArray json = renderSlotsJson(r.snapshot());
        for (const QByteArray secret : {"sekrit-pw", "pw2", "1002", "1007", "4242", "4343"})
            QVERIFY2(!json.contains(secret), secret.constData());
        // The names are compared after parsing, so they must survive quotes, backslashes and line
        // breaks unchanged. HTML escapes would be wrong here and would fail the comparison.
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        const QJsonArray slotArray = root.value(u"slots"_s).toArray();
        QCOMPARE(slotArray.size(), 2);
        const QJsonObject first = slotArray.at(0).toObject();
        QCOMPARE(first.value(u"slot"_s).toInt(), 2);
        QCOMPARE(first.value(u"name"_s).toString(), u"Bot2"_s);
        QCOMPARE(first.value(u"world"_s).toString(), u"World2"_s);
        QCOMPARE(first.value(u"status"_s).toString(), u"ONLINE"_s);
        QCOMPARE(first.value(u"people"_s).toArray().at(1).toString(), RenderedFleet::Stranger);
        // Ann, the stranger and [Other].
        QCOMPARE(first.value(u"people_count"_s).toInt(), 3);
        QCOMPARE(first.value(u"lines_heard"_s).toInt(), 1);
        QCOMPARE(first.value(u"lines_shed"_s).toInt(), 2);
        QCOMPARE(slotArray.at(1).toObject().value(u"name"_s).toString(), RenderedFleet::Tricky);
        QCOMPARE(root.value(u"peers"_s).toArray().at(0).toObject().value(u"name"_s).toString(), u"[Other]"_s);
        QCOMPARE(root.value(u"muted_names"_s).toInt(), 1);
    }

    void metricsFollowTheTextFormat()
    {
        RenderedFleet r;
        const QString text = QString::fromUtf8(renderMetrics(r.snapshot()));
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        // This also guards the escaping: a raw line break in slot 7's name would leave a line
        // starting with "new", which lacks the prefix.
        for (const QString &line : lines)
            if (!line.startsWith(u'#'))
                QVERIFY2(line.startsWith(u"tevo_phonebot_"_s), qPrintable(line));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_up{slot=\"2\",name=\"Bot2\"} 1"_s));
        // With the C++ escapes removed, the label has a backslash before each quote, a doubled
        // backslash and \n for the line break, while <b> stays as it is.
        QVERIFY(
            lines.contains(u"tevo_phonebot_slot_up{slot=\"7\",name=\"Bot \\\"7\\\" \\\\ <b>\\nnew\"} 0"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_people_near{slot=\"2\",name=\"Bot2\"} 3"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_lines_heard_total{slot=\"2\",name=\"Bot2\"} 1"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_lines_relayed_total{slot=\"2\",name=\"Bot2\"} 1"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_lines_shed_total{slot=\"2\",name=\"Bot2\"} 2"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_lines_shed_total counter"_s));
        // The fleet's total is given as well as the count for slot 2; both are 2 because no other
        // slot dropped a line.
        QVERIFY(lines.contains(u"tevo_phonebot_lines_shed_total 2"_s));
        QVERIFY(
            lines.contains(u"tevo_phonebot_commands_total{command=\"AreYouAStandardTeVoPhoneBot?\"} 1"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_slot_whispers_total counter"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_slot_reconnects_total counter"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_event_pump_lag_seconds gauge"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slots_online 1"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_people_near 3"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_muted_names 1"_s));
        // Which build runs, and since when, as Prometheus programs give it.
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_build_info gauge"_s));
        QVERIFY(lines.contains(
            u"tevo_phonebot_build_info{version=\"%1\"} 1"_s.arg(QLatin1StringView(TevoVersion::Text))));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_start_time_seconds gauge"_s));
        // The space after the name and the anchor at the start pass over the comment lines about
        // this metric. If no sample is found, value(0) is an empty string, which reads as 0 and
        // fails the checks below.
        const QString start =
            lines.filter(QRegularExpression(u"^tevo_phonebot_start_time_seconds "_s)).value(0);
        const double started = start.section(u' ', 1).toDouble();
        // The metric is in seconds and the source in milliseconds, so the fraction must survive to
        // within a millisecond.
        QVERIFY2(qAbs(started - double(r.f.state().Stats.startedUtc().toMSecsSinceEpoch()) / 1000) < 0.001,
                 qPrintable(start));
        // The start time comes from the real clock, not from the nowMs the tests move; a minute's
        // slack allows for a slow run.
        QVERIFY(qAbs(started - double(QDateTime::currentSecsSinceEpoch())) < 60);
        QVERIFY(!text.contains(u"sekrit"_s));
    }

    // Slot 3's world, whose name is markup, is cut off now; slot 4's was
    // and is back.
    void outagesShowInEveryFormat()
    {
        StatusFleet f;
        OutageNotices outages(f.fleet(), false);
        // Besides the markup, "%1" is a placeholder to QString::arg: if the name went into a text
        // that is filled in further afterwards, another value would replace it.
        const QString deep = u"<i>Deep</i> 50%1"_s;
        f.fixture.fillSlot(3);
        // The world's name has to be in place before the login. cmdLogin_Click acts on the slot
        // the panel shows, so slot 3 is selected first.
        f.state().Details.setCell(3, DetailColumn::World, deep);
        f.fleet().SelectSlot(SlotNumber(3));
        f.fleet().cmdLogin_Click();
        f.login(4);
        QVERIFY(QString::fromUtf8(renderStatusPage(takeFleetSnapshot(f.fleet())))
                    .contains(u"Phone lines down: <span class=\"muted\">none</span> &middot; 0 outages"_s));

        f.fixture.raise(3, WorldEvent::UniverseConnectionLost);
        // Losing the universe and losing the world both count as outages. Slot 4's return takes
        // its world off the list of those down, but the count stays at 2.
        f.fixture.raise(4, WorldEvent::WorldConnectionLost);
        f.login(4);
        const FleetSnapshot snapshot = takeFleetSnapshot(f.fleet());
        QCOMPARE(snapshot.outages, 2u);
        QCOMPARE(snapshot.worldsDown, QStringList{deep});

        const QString page = QString::fromUtf8(renderStatusPage(snapshot));
        QVERIFY2(page.contains(u"Phone lines down: <span class=\"down\">&lt;i&gt;Deep&lt;/i&gt; 50%1</span> "
                               u"&middot; 2 outages since the start"_s),
                 qPrintable(page));
        QVERIFY(!page.contains(u"<i>"_s));

        const QJsonObject root = QJsonDocument::fromJson(renderSlotsJson(snapshot)).object();
        QCOMPARE(root.value(u"outages"_s).toInt(), 2);
        // JSON carries the name as it is, while the page had to escape it.
        QCOMPARE(root.value(u"worlds_down"_s).toArray(), QJsonArray{deep});

        const QStringList lines = QString::fromUtf8(renderMetrics(snapshot)).split(u'\n');
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_outages_total counter"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_outages_total 2"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_lines_down gauge"_s));
        // The metrics give the number of worlds down, here slot 3's alone.
        QVERIFY(lines.contains(u"tevo_phonebot_lines_down 1"_s));
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << qint64(42) << u"42s"_s;
        // 185 seconds are 3 minutes and 5 seconds; the smaller unit is padded to two digits.
        QTest::newRow("minutes") << qint64(185) << u"3m 05s"_s;
        // Two units are shown and the rest is cut off, not rounded: the 59 seconds do not turn 07m
        // into 08m.
        QTest::newRow("hours") << qint64(2 * 3600 + 7 * 60 + 59) << u"2h 07m"_s;
        QTest::newRow("days") << qint64(4 * 86400 + 3 * 3600) << u"4d 03h"_s;
        // A negative time reads as zero.
        QTest::newRow("clock went back") << qint64(-5) << u"0s"_s;
    }
    void durations()
    {
        QFETCH(qint64, seconds);
        QTEST(formatDuration(seconds), "text");
    }
};

TEVO_TEST_CLASS(RenderingTest)
#include "renderingtest.moc"
