#include "statusfleet.h"
#include "testregistry.h"

#include "status/fleetsnapshot.h"
#include "status/metricstext.h"
#include "status/slotsjson.h"
#include "status/statuspage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Slot 2 is online near Ann and a stranger whose name is markup, and had
// two relayed lines to drop; slot 7 is set up but offline and its bot name
// has every character the formats must escape.
struct RenderedFleet
{
    RenderedFleet()
    {
        f.login(2);
        f.arrive(2, u"Ann"_s, 11, 4242);
        f.arrive(2, Stranger, 12, 4343);
        f.arrive(2, u"[Other]"_s, 13);
        f.say(2, u"[Other]"_s, 13, u"#AreYouAStandardTeVoPhoneBot?"_s);
        f.say(2, u"Ann"_s, 11, u"hello"_s);
        // Slot 2's universe fell behind twice (the relay counts it so).
        f.state().Stats.lineShed(2);
        f.state().Stats.lineShed(2);
        f.fixture.fillSlot(7);
        f.state().Details.setCell(7, DetailColumn::BotName, Tricky);
        f.state().Details.setCell(7, DetailColumn::PrivilegePassword, u"sekrit-pw"_s);
        f.state().Mutes.add(u"Troll"_s);
        f.nowMs += 75000;
    }

    FleetSnapshot snapshot() { return takeFleetSnapshot(f.fleet()); }

    static inline const QString Stranger = u"<script>alert(\"x\")</script>&"_s;
    static inline const QString Tricky = u"Bot \"7\" \\ <b>\nnew"_s;
    StatusFleet f;
};

} // namespace

class RenderingTest final : public QObject
{
    Q_OBJECT

private slots:
    void snapshotHoldsTheUsedSlotsOnly()
    {
        RenderedFleet r;
        const FleetSnapshot snapshot = r.snapshot();
        QCOMPARE(snapshot.slotRows.size(), 2);
        const SlotSnapshot &online = snapshot.slotRows.at(0);
        QCOMPARE(online.slot, 2);
        QVERIFY(online.online);
        QCOMPARE(online.universe, u"universe.test:6670"_s);
        QCOMPARE(online.people, (QStringList{u"Ann"_s, RenderedFleet::Stranger, u"[Other]"_s}));
        QCOMPARE(online.secondsInState, 75);
        QCOMPARE(online.heardLastMinute, 0); // the line was 75 seconds ago
        QCOMPARE(online.linesHeard, 1u);
        QCOMPARE(snapshot.slotRows.at(1).slot, 7);
        QCOMPARE(snapshot.peers.size(), 1);
        QCOMPARE(snapshot.peers.at(0).name, u"[Other]"_s);
        QCOMPARE(snapshot.peers.at(0).seenBy, QList<int>{2});
        QCOMPARE(snapshot.mutedNames, 1);
    }

    void pageEscapesEveryNameAndHidesSecrets()
    {
        RenderedFleet r;
        const QString page = QString::fromUtf8(renderStatusPage(r.snapshot()));
        QVERIFY(!page.contains(RenderedFleet::Stranger));
        QVERIFY(page.contains(u"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;"_s));
        QVERIFY(!page.contains(u"<b>"_s));
        QVERIFY(page.contains(u"<tr id=\"slot-2\">"_s));
        QVERIFY(page.contains(u"<td class=\"status online\">ONLINE</td><td>1m 15s</td>"_s));
        QVERIFY(page.contains(u"<td class=\"status offline\">OFFLINE</td>"_s));
        QVERIFY(page.contains(u"[Other]"_s));
        QVERIFY(!page.contains(u"<script"_s));
        QVERIFY(!page.contains(u"://"_s)); // nothing fetched from anywhere
        for (const QString &secret : {u"sekrit-pw"_s, u"pw2"_s, u"1002"_s, u"1007"_s, u"4242"_s, u"4343"_s})
            QVERIFY2(!page.contains(secret), qPrintable(secret));
    }

    void jsonCarriesTheSameData()
    {
        RenderedFleet r;
        const QByteArray json = renderSlotsJson(r.snapshot());
        for (const QByteArray secret : {"sekrit-pw", "pw2", "1002", "1007", "4242", "4343"})
            QVERIFY2(!json.contains(secret), secret.constData());
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        const QJsonArray slotArray = root.value(u"slots"_s).toArray();
        QCOMPARE(slotArray.size(), 2);
        const QJsonObject first = slotArray.at(0).toObject();
        QCOMPARE(first.value(u"slot"_s).toInt(), 2);
        QCOMPARE(first.value(u"name"_s).toString(), u"Bot2"_s);
        QCOMPARE(first.value(u"world"_s).toString(), u"World2"_s);
        QCOMPARE(first.value(u"status"_s).toString(), u"ONLINE"_s);
        QCOMPARE(first.value(u"people"_s).toArray().at(1).toString(), RenderedFleet::Stranger);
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
        for (const QString &line : lines)
            if (!line.startsWith(u'#'))
                QVERIFY2(line.startsWith(u"tevo_phonebot_"_s), qPrintable(line));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_up{slot=\"2\",name=\"Bot2\"} 1"_s));
        QVERIFY(
            lines.contains(u"tevo_phonebot_slot_up{slot=\"7\",name=\"Bot \\\"7\\\" \\\\ <b>\\nnew\"} 0"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_people_near{slot=\"2\",name=\"Bot2\"} 3"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_lines_heard_total{slot=\"2\",name=\"Bot2\"} 1"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_lines_relayed_total{slot=\"2\",name=\"Bot2\"} 1"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slot_lines_shed_total{slot=\"2\",name=\"Bot2\"} 2"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_lines_shed_total counter"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_lines_shed_total 2"_s));
        QVERIFY(
            lines.contains(u"tevo_phonebot_commands_total{command=\"AreYouAStandardTeVoPhoneBot?\"} 1"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_slot_whispers_total counter"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_slot_reconnects_total counter"_s));
        QVERIFY(lines.contains(u"# TYPE tevo_phonebot_event_pump_lag_seconds gauge"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_slots_online 1"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_people_near 3"_s));
        QVERIFY(lines.contains(u"tevo_phonebot_muted_names 1"_s));
        QVERIFY(!text.contains(u"sekrit"_s));
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << qint64(42) << u"42s"_s;
        QTest::newRow("minutes") << qint64(185) << u"3m 05s"_s;
        QTest::newRow("hours") << qint64(2 * 3600 + 7 * 60 + 59) << u"2h 07m"_s;
        QTest::newRow("days") << qint64(4 * 86400 + 3 * 3600) << u"4d 03h"_s;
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
