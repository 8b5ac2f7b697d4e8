#include "relay/shednotices.h"
#include "relay/speakershares.h"
#include "testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 Ms = 1000000; // in nanoseconds

QString dropped(int count)
{
    return count == 1 ? u"1 relayed line was dropped: the universe takes them slower than the fleet relays "
                        "them."_s
                      : u"%1 relayed lines were dropped: the universe takes them slower than the fleet "
                        "relays them."_s.arg(count);
}

QStringList texts(const QList<ShedNotices::Notice> &notices)
{
    QStringList out;
    for (const ShedNotices::Notice &notice : notices)
        out << u"%1: %2"_s.arg(notice.slot).arg(notice.text);
    return out;
}
} // namespace

// Which relayed lines may be dropped, and how the operator hears of it.
class RelaySheddingTest final : public QObject
{
    Q_OBJECT

private slots:
    void speakerShareIsAPersonsChatRate()
    {
        SpeakerShares shares;
        const int burst = int(SpeakerShares::Burst);
        for (int i = 0; i < burst; ++i)
            QVERIFY(shares.withinShare(u"Ann"_s, 0));
        QVERIFY(!shares.withinShare(u"Ann"_s, 0));
        QVERIFY(shares.withinShare(u"Bob"_s, 0)); // each speaker has their own
        // One line more for each 1 / rate seconds.
        const qint64 step = qint64(1000 / SpeakerShares::PerSecond) * Ms;
        QVERIFY(!shares.withinShare(u"Ann"_s, step - Ms));
        QVERIFY(shares.withinShare(u"Ann"_s, step));
        QVERIFY(!shares.withinShare(u"Ann"_s, step));
    }

    // A crowd of speakers who each said a line long ago is forgotten once
    // the table is full, and forgetting them changes nobody's share.
    void idleSpeakersAreForgotten()
    {
        SpeakerShares shares;
        for (int i = 0; i < SpeakerShares::ForgetAbove; ++i)
            QVERIFY(shares.withinShare(u"P%1"_s.arg(i), 0));
        QCOMPARE(shares.tracked(), SpeakerShares::ForgetAbove);
        const qint64 later = 60000 * Ms;
        for (int i = 0; i < SpeakerShares::Burst; ++i)
            QVERIFY(shares.withinShare(u"Ann"_s, later));
        QVERIFY(!shares.withinShare(u"Ann"_s, later));
        QCOMPARE(shares.tracked(), qsizetype(1));
        for (int i = 0; i < SpeakerShares::Burst; ++i)
            QVERIFY(shares.withinShare(u"P1"_s, later));
        QVERIFY(!shares.withinShare(u"P1"_s, later));
    }

    void noticesComeOnceAMinutePerSlot()
    {
        ShedNotices notices;
        QVERIFY(!notices.nextDueInMs(0));
        QVERIFY(notices.dropped(5));
        QVERIFY(!notices.dropped(5));
        QVERIFY(!notices.dropped(5));
        QCOMPARE(notices.nextDueInMs(0), std::optional<qint64>(0));
        QCOMPARE(texts(notices.takeDue(0)), QStringList{u"5: "_s + dropped(3)});
        QVERIFY(!notices.nextDueInMs(0));

        // Within the minute slot 5 waits; slot 7, never told, does not.
        QVERIFY(notices.dropped(5));
        QVERIFY(notices.dropped(7));
        QCOMPARE(texts(notices.takeDue(1000)), QStringList{u"7: "_s + dropped(1)});
        QCOMPARE(notices.nextDueInMs(1000), std::optional<qint64>(ShedNotices::IntervalMs - 1000));
        QVERIFY(!notices.dropped(5));
        QCOMPARE(texts(notices.takeDue(ShedNotices::IntervalMs - 1)), QStringList());
        QCOMPARE(texts(notices.takeDue(ShedNotices::IntervalMs)), QStringList{u"5: "_s + dropped(2)});
    }
};

TEVO_TEST_CLASS(RelaySheddingTest)
#include "relaysheddingtest.moc"
