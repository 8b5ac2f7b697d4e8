#include "relay/echomemory.h"
#include "relay/private/relaychain.h"
#include "testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

class EchoMemoryTest final : public QObject
{
    Q_OBJECT

private slots:
    // The memory holds "Cleo:      hi", said relaying session 7.
    void tellsEchoesFromNewLines_data()
    {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<qint32>("session");
        QTest::addColumn<bool>("echo");
        QTest::newRow("the line itself") << u"Cleo:      hi"_s << 20 << true;
        // Each further relay adds a name, a colon and spaces in front, so the remembered line is
        // found at the end of the heard one.
        QTest::newRow("wrapped by another fleet") << u"[B1]:      Cleo:      hi"_s << 20 << true;
        QTest::newRow("wrapped twice") << u"[C1]:      [B1]:      Cleo:      hi"_s << 20 << true;
        // The gap after the colon may be wider than in the remembered line and still count as the
        // same.
        QTest::newRow("re-attributed, more spaces") << u"Cleo:            hi"_s << 20 << true;
        // Ending alike is not enough: what stands before the remembered line must be a complete
        // relay prefix, not the first part of a longer name.
        QTest::newRow("another name ending alike") << u"Mr Cleo:      hi"_s << 20 << false;
        QTest::newRow("another name glued on") << u"XCleo:      hi"_s << 20 << false;
        QTest::newRow("more after it") << u"Cleo:      hi there"_s << 20 << false;
        QTest::newRow("only the text") << u"hi"_s << 20 << false;
        // The person at session 7 may say the same thing again, so a repeat from there is new.
        QTest::newRow("from the session relayed") << u"Cleo:      hi"_s << 7 << false;
    }
    void tellsEchoesFromNewLines()
    {
        QFETCH(QString, heard);
        QFETCH(qint32, session);
        QFETCH(bool, echo);
        EchoMemory memory;
        memory.remember(u"Cleo:      hi"_s, SessionId(7));
        QCOMPARE(memory.isEcho(heard, SessionId(session)), echo);
    }

    // What the fleet said wrapped reaches it again less wrapped by another
    // road; a plain line of a bot is never such a copy.
    void knowsALessWrappedCopy()
    {
        EchoMemory memory;
        memory.remember(u"[A2]:      Cleo:      hi"_s, SessionId(7));
        QVERIFY(memory.isEcho(u"Cleo:      hi"_s, SessionId(20)));
        // At least the inner name has to match; otherwise anyone saying "hi" would be silenced.
        QVERIFY(!memory.isEcho(u"hi"_s, SessionId(20)));
        QVERIFY(!memory.isEcho(u"Ann:      hi"_s, SessionId(20)));
    }

    // A copy wrapped past 255 characters lost its end in the world.
    void knowsACutCopy()
    {
        EchoMemory memory;
        // The line has 11 + 240 = 251 characters. The prefix adds 11, making 262, so the cut to
        // 255 removes the last seven.
        const QString said = u"Cleo:      "_s + QString(240, u'x');
        memory.remember(said, SessionId(7));
        const QString wrapped = (u"[B1]:      "_s + said).left(255);
        QVERIFY(memory.isEcho(wrapped, SessionId(20)));
        // Not cut: the same start with a different end is a new line.
        QVERIFY(!memory.isEcho(u"[B1]:      Cleo:      xxx"_s, SessionId(20)));
    }

    void forgetsAfterHalfAMinuteAndWhenFull()
    {
        qint64 now = 0;
        EchoMemory memory;
        // The clock reads the local variable by reference, so assigning to now moves time for the
        // memory.
        memory.setClock([&] { return now; });
        memory.remember(u"Cleo:      hi"_s, SessionId(7));
        now = EchoMemory::LifetimeMs - 1;
        QVERIFY(memory.isEcho(u"Cleo:      hi"_s, SessionId(20)));
        // The limit is exclusive: one millisecond earlier the line is still known, at exactly
        // LifetimeMs it is gone.
        now = EchoMemory::LifetimeMs;
        QVERIFY(!memory.isEcho(u"Cleo:      hi"_s, SessionId(20)));

        memory.remember(u"Cleo:      hi"_s, SessionId(7));
        // With Cleo's line these fill the memory to exactly Capacity, so it must still be known.
        // One more line pushes out the oldest, which is hers. Time stands still here, so age plays
        // no part.
        for (int i = 0; i < EchoMemory::Capacity - 1; ++i)
            memory.remember(u"Dan:      %1"_s.arg(i), SessionId(8));
        QVERIFY(memory.isEcho(u"Cleo:      hi"_s, SessionId(20)));
        memory.remember(u"Dan:      one more"_s, SessionId(8));
        QVERIFY(!memory.isEcho(u"Cleo:      hi"_s, SessionId(20)));
    }

    void readsTheRelayChain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("person") << u"hi"_s << QStringList{};
        QTest::newRow("one relay") << u"Cleo:      hi"_s << QStringList{u"Cleo"_s};
        // Names come out from the outermost relay inwards. The colon in "hi: there" has one space
        // after it and does not start another link.
        QTest::newRow("relayed again")
            << u"[B1]:      Cleo:      hi: there"_s << QStringList{u"[B1]"_s, u"Cleo"_s};
        QTest::newRow("more spaces") << u"Cleo:            hi"_s << QStringList{u"Cleo"_s};
        // A colon inside a name does not end it; only one followed by enough spaces does.
        QTest::newRow("colon in a name") << u"Re:Zero:      hi"_s << QStringList{u"Re:Zero"_s};
        // Five spaces are too few and six are enough, as the "one relay" row shows.
        QTest::newRow("too few spaces") << u"Cleo:     hi"_s << QStringList{};
        QTest::newRow("no name") << u":      hi"_s << QStringList{};
        // A prefix of 67 characters is taken as ordinary text, not as a name.
        QTest::newRow("too long for a name") << QString(67, u'n') + u":      hi"_s << QStringList{};
    }
    void readsTheRelayChain()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QStringList found;
        // The names are views into text, so each is copied into a string of its own before the
        // comparison.
        for (const QStringView name : RelayChainNames(text))
            found << name.toString();
        QCOMPARE(found, names);
    }
};

TEVO_TEST_CLASS(EchoMemoryTest)
#include "echomemorytest.moc"
