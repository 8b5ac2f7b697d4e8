#include "world/sendqueue.h"
#include "testregistry.h"

#include <QTest>

using Kind = SendQueue::Kind;
using Verdict = SendQueue::Verdict;

namespace {
constexpr qint64 Ms = 1000000; // in nanoseconds

QByteArray lineOf(qint64 bytes, char fill = 'x')
{
    return QByteArray(bytes, fill);
}
} // namespace

// What a bot sends at once, what waits and what is shed, for a universe
// that answers slower than the fleet relays.
class SendQueueTest final : public QObject
{
    Q_OBJECT

private slots:
    // Kept requests go at once while the socket has room for them, however
    // much else waits.
    void keptRequestsGoUntilTheSocketIsFull_data()
    {
        QTest::addColumn<qint64>("unsent");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("sent");
        constexpr qint64 max = SendQueue::MaxUnsentBytes;
        QTest::newRow("an empty socket") << qint64(0) << qint64(100) << true;
        QTest::newRow("filling it") << max - 100 << qint64(100) << true;
        QTest::newRow("one byte past it") << max - 100 << qint64(101) << false;
    }
    void keptRequestsGoUntilTheSocketIsFull()
    {
        QFETCH(qint64, unsent);
        QFETCH(qint64, bytes);
        QFETCH(bool, sent);
        SendQueue queue;
        queue.sent(SendQueue::InFlightBytes); // nothing answered: shed-able ones would wait
        QVERIFY(queue.offer(Kind::Sheddable, lineOf(100), 0, 0) == Verdict::Held);
        QCOMPARE(queue.offer(Kind::Kept, lineOf(bytes), unsent, 0) == Verdict::Send, sent);
        QCOMPARE(queue.offer(Kind::Kept, lineOf(bytes), unsent, 0) == Verdict::Refused, !sent);
    }

    // Shed-able lines go while little awaits a reply, then wait in order
    // for the replies, and past HeldBytes they are refused.
    void shedableLinesWaitForRepliesThenGiveWay()
    {
        SendQueue queue;
        constexpr qint64 size = 1024;
        int sent = 0;
        while (queue.offer(Kind::Sheddable, lineOf(size), 0, 0) == Verdict::Send) {
            queue.sent(size);
            ++sent;
        }
        QCOMPARE(sent, int(SendQueue::InFlightBytes / size));
        QVERIFY(!queue.waitsForPace());
        int held = 1; // the line that found no room
        while (queue.offer(Kind::Sheddable, lineOf(size, char('a' + held % 26)), 0, 0) == Verdict::Held)
            ++held;
        QCOMPARE(held, int(SendQueue::HeldBytes / size));
        QCOMPARE(queue.heldBytes(), held * size);
        QVERIFY(!queue.takeDue(0)); // nothing answered yet

        // Each reply lets the oldest held line go, in the order offered.
        queue.answered();
        const std::optional<QByteArray> first = queue.takeDue(0);
        QVERIFY(first);
        QCOMPARE(first->at(0), 'x');
        queue.sent(size);
        QVERIFY(!queue.takeDue(0));
        queue.answered();
        const std::optional<QByteArray> second = queue.takeDue(0);
        QVERIFY(second);
        QCOMPARE(second->at(0), 'b');
        // What went out left room for as much again.
        QVERIFY(queue.offer(Kind::Sheddable, lineOf(size), 0, 0) == Verdict::Held);
        QVERIFY(queue.offer(Kind::Sheddable, lineOf(size), 0, 0) == Verdict::Held);
        QVERIFY(queue.offer(Kind::Sheddable, lineOf(size), 0, 0) == Verdict::Refused);

        queue.clear();
        QCOMPARE(queue.heldBytes(), 0);
        QVERIFY(queue.offer(Kind::Sheddable, lineOf(size), 0, 0) == Verdict::Send);
    }

    // A backlog of kept requests the universe was slow to answer weighs
    // nothing once answered, and the replies that come later still count.
    void answeredBacklogLeavesRoomForSheddableLines()
    {
        SendQueue queue;
        const qint64 size = 100;
        const int backlog = 20000; // far past what an emptied list keeps
        for (int i = 0; i < backlog; ++i)
            queue.sent(size);
        QVERIFY(queue.offer(Kind::Sheddable, lineOf(size), 0, 0) == Verdict::Held);
        for (int i = 0; i < backlog; ++i)
            queue.answered();
        QVERIFY(queue.takeDue(Ms));
        const qint64 inFlight = SendQueue::InFlightBytes;
        queue.sent(inFlight);
        QVERIFY(queue.offer(Kind::Sheddable, lineOf(size), 0, Ms) == Verdict::Held);
        queue.answered();
        QVERIFY(queue.takeDue(2 * Ms));
    }

    // With replies coming at once, the pace alone holds shed-able lines
    // back; kept requests use it too, so the shed-able ones make room.
    void paceHoldsShedableLinesBelowTheUniversesLimit()
    {
        SendQueue queue;
        const int burst = int(SendQueue::PaceBurst);
        const int kept = 10;
        for (int i = 0; i < kept; ++i)
            QVERIFY(queue.offer(Kind::Kept, lineOf(10), 0, 0) == Verdict::Send);
        int sent = 0;
        while (queue.offer(Kind::Sheddable, lineOf(10), 0, 0) == Verdict::Send)
            ++sent; // answered at once: never sent() here
        QCOMPARE(sent, burst - kept);
        QVERIFY(queue.waitsForPace());
        for (int i = 0; i < 100; ++i)
            QVERIFY(queue.offer(Kind::Sheddable, lineOf(10), 0, 0) == Verdict::Held);
        QVERIFY(!queue.takeDue(0));

        // A millisecond later as many go as the pace allows in one.
        int due = 0;
        while (queue.takeDue(Ms))
            ++due;
        QCOMPARE(due, int(SendQueue::PacePerSecond / 1000));
        QVERIFY(queue.waitsForPace());
    }
};

TEVO_TEST_CLASS(SendQueueTest)
#include "sendqueuetest.moc"
