/*
 * Feeds an EventFloodGuard events directly, without a control or a queue, and checks what it
 * admits and what its notice says. The second argument of admit() is the queue length the guard is
 * told, so a test can claim an empty or a full queue at will. Refused events are counted until
 * takeNotice() reports them, and release() gives a speaker back one place. The interval between
 * notices is tested on a clock the test moves by hand.
 */
#include "world/eventfloodguard.h"
#include "testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QueuedWorldEvent eventOf(WorldEvent kind, qint32 session, const QString &name)
{
    QueuedWorldEvent event;
    event.event = kind;
    event.session = session;
    event.name = name;
    return event;
}
} // namespace

// Which events a flooded queue turns away, and how often the operator hears of it.
class EventFloodGuardTest final : public QObject
{
    Q_OBJECT

private slots:
    void speakerCapAppliesToChatAndMovesOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("capped");
        QTest::newRow("chat") << int(WorldEvent::ChatHeard) << true;
        QTest::newRow("moves") << int(WorldEvent::AvatarChanged) << true;
        QTest::newRow("named texts") << int(WorldEvent::NamedTextReceived) << true;
        QTest::newRow("arrivals") << int(WorldEvent::AvatarArrived) << false;
        QTest::newRow("departures") << int(WorldEvent::AvatarLeft) << false;
    }
    void speakerCapAppliesToChatAndMovesOnly()
    {
        QFETCH(int, kind);
        QFETCH(bool, capped);
        EventFloodGuard guard;
        const QueuedWorldEvent event = eventOf(WorldEvent(kind), 5, u"Ann"_s);
        const int cap = EventFloodGuard::MaxQueuedPerSpeaker;
        for (int i = 0; i < cap; ++i)
            QVERIFY(guard.admit(event, std::size_t(i)));
        // For a capped kind this is event number cap + 1 from one speaker and is refused; arrivals
        // and departures still pass, since losing one would leave a wrong picture of who is there.
        QCOMPARE(guard.admit(event, cap), !capped);
        // Another speaker is not held back (named texts have none), and a
        // raised line makes room.
        QCOMPARE(guard.admit(eventOf(WorldEvent(kind), 6, u"Bob"_s), cap),
                 WorldEvent(kind) != WorldEvent::NamedTextReceived);
        // For a capped kind the speaker had cap events counted and the extra one was refused, so
        // one release leaves cap - 1 and exactly one more fits.
        guard.release(event);
        QVERIFY(guard.admit(event, cap));
        // A bot speaks for many and has no share of its own.
        const QueuedWorldEvent bot = eventOf(WorldEvent(kind), 8, u"[Relay]"_s);
        // The third argument marks the speaker as a bot; twice the cap shows that no share is
        // applied, not just a larger one.
        for (int i = 0; i < 2 * cap; ++i)
            QVERIFY(guard.admit(bot, cap, true));
        // The queue's own bound holds for every kind.
        QVERIFY(!guard.admit(eventOf(WorldEvent(kind), 7, u"Cleo"_s), EventFloodGuard::MaxQueued));
    }

    // The notice says what was dropped: lines of chat, moves as events.
    void noticeSaysWhatWasDropped_data()
    {
        QTest::addColumn<QList<int>>("kinds"); // one speaker each, session 10 on, named P10 on
        QTest::addColumn<QString>("notice");
        const int chat = int(WorldEvent::ChatHeard);
        const int moves = int(WorldEvent::AvatarChanged);
        const QString lines = u" were dropped: they came faster than the bot could relay them."_s;
        const QString events = u" were dropped: they came faster than the bot could handle them."_s;
        QTest::newRow("chat") << QList<int>{chat} << u"400 lines from P10"_s + lines;
        QTest::newRow("moves") << QList<int>{moves} << u"400 events from P10"_s + events;
        QTest::newRow("chat and moves")
            << QList<int>{chat, moves}
            << u"400 lines from P10"_s + lines + u" 400 events from P11"_s + events;
        // Five speakers, three of them named: P13 with lines and P14 with events become the 2
        // other people. The single arg() call fills all three %1 marks with the same ending.
        QTest::newRow("more people than a notice names")
            << QList<int>{chat, chat, chat, chat, moves}
            << u"400 lines from P10%1 400 lines from P11%1 400 lines from P12%1 2 other people's lines or "
               u"events "
               "were dropped as well."_s.arg(lines);
    }
    void noticeSaysWhatWasDropped()
    {
        QFETCH(QList<int>, kinds);
        EventFloodGuard guard;
        const int cap = EventFloodGuard::MaxQueuedPerSpeaker;
        for (qsizetype s = 0; s < kinds.size(); ++s) {
            const QueuedWorldEvent event =
                eventOf(WorldEvent(kinds.at(s)), qint32(10 + s), u"P%1"_s.arg(10 + s));
            // The queue length is given as 0 throughout, so only the speaker's cap can refuse.
            // Each speaker sends cap + 400 events and none is released, which leaves exactly 400
            // dropped.
            for (int i = 0; i < cap + 400; ++i)
                guard.admit(event, 0);
        }
        QTEST(guard.takeNotice().value_or(QString()), "notice");
    }

    void operatorHearsOncePerMinute()
    {
        qint64 now = 1000;
        // The guard reads the time through this reference, so now must be declared before it.
        EventFloodGuard guard([&now] { return now; });
        const QueuedWorldEvent ann = eventOf(WorldEvent::ChatHeard, 5, u"Ann"_s);
        const int cap = EventFloodGuard::MaxQueuedPerSpeaker;
        QCOMPARE(guard.takeNotice(), std::nullopt);
        for (int i = 0; i < cap + 3; ++i)
            guard.admit(ann, 0);
        // A named text carries no speaker, so its refusal by the full queue is reported in a
        // sentence of its own.
        guard.admit(eventOf(WorldEvent::NamedTextReceived, 0, {}), EventFloodGuard::MaxQueued);
        QCOMPARE(guard.takeNotice(), u"3 lines from Ann were dropped: they came faster than the bot could "
                                     "relay them. 1 events were dropped: the world sent more than the bot "
                                     "could handle."_s);
        QCOMPARE(guard.takeNotice(), std::nullopt);

        // Nothing was released, so Ann is still at her cap and this line is dropped too. The last
        // notice was at 1000: one millisecond short of the interval nothing is told, and on the
        // full interval the waiting drop is reported.
        guard.admit(ann, 0);
        now += EventFloodGuard::NoticeIntervalMs - 1;
        QCOMPARE(guard.takeNotice(), std::nullopt);
        now += 1;
        QCOMPARE(guard.takeNotice(), u"1 lines from Ann were dropped: they came faster than the bot could "
                                     "relay them."_s);
        // After a quiet minute there is nothing to tell.
        now += 2 * EventFloodGuard::NoticeIntervalMs;
        QCOMPARE(guard.takeNotice(), std::nullopt);
    }
};

TEVO_TEST_CLASS(EventFloodGuardTest)
#include "eventfloodguardtest.moc"
