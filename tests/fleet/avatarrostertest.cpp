/*
 * Checks the row numbering, refusals and session lookup of AvatarRoster through its public calls.
 * Each test builds its own roster, so nothing carries over between them, but within a test the
 * order of calls matters: an expected row follows from the inserts and removals before it. Rows
 * count from 1, and 0 from insert or remove means that nothing changed.
 */
#include "fleet/avatarroster.h"
#include "testregistry.h"

#include <QTest>

namespace {
// Joins row and name, as in "2:E", so that one comparison checks numbering, names and order
// together.
QStringList listing(const AvatarRoster &roster)
{
    QStringList out;
    for (const auto &[row, avatar] : roster.rows())
        out << QStringLiteral("%1:%2").arg(row).arg(avatar.Name);
    return out;
}
} // namespace

class AvatarRosterTest final : public QObject
{
    Q_OBJECT

private slots:
    void reusesLowestFreeRowAndListsInRowOrder()
    {
        AvatarRoster roster;
        QCOMPARE(roster.insert(QStringLiteral("A"), 1, 11), 1);
        QCOMPARE(roster.insert(QStringLiteral("B"), 2, 12), 2);
        QCOMPARE(roster.insert(QStringLiteral("C"), 3, 13), 3);
        QCOMPARE(roster.insert(QStringLiteral("D"), 4, 14), 4);
        QCOMPARE(roster.remove(QStringLiteral("B")), 2);
        QCOMPARE(roster.remove(QStringLiteral("D")), 4);
        QCOMPARE(roster.remove(QStringLiteral("C")), 3); // the free tail is given back
        // Rows were freed in the order 2, 4, 3; E gets 2, the lowest, not 3, the last freed.
        QCOMPARE(roster.insert(QStringLiteral("E"), 5, 15), 2);
        QCOMPARE(roster.insert(QStringLiteral("F"), 6, 16), 3);
        QCOMPARE(listing(roster),
                 (QStringList{QStringLiteral("1:A"), QStringLiteral("2:E"), QStringLiteral("3:F")}));
        // Session 12 left with B, although E now uses B's old row.
        QVERIFY(!roster.containsSession(12));
        QVERIFY(roster.containsSession(15));
        QCOMPARE(roster.find(QStringLiteral("E"))->CitizenNumber, 5);
    }

    void refusesPresentEmptyAndOverflowingNames()
    {
        AvatarRoster roster;
        QCOMPARE(roster.insert(QStringLiteral("Ann"), 1, 5), 1);
        QCOMPARE(roster.insert(QStringLiteral("Ann"), 2, 6), 0);
        QCOMPARE(roster.find(QStringLiteral("Ann"))->Session, 5); // first record kept
        QCOMPARE(roster.insert(QString(), 2, 6), 0);
        QCOMPARE(roster.insert(QStringLiteral("ann"), 2, 6), 2); // letter case differs
        // Ann and ann hold rows 1 and 2, so name "3" lands in row 3, and so on until the roster is
        // full.
        for (int i = 3; i <= AvatarRoster::Capacity; ++i)
            QCOMPARE(roster.insert(QString::number(i), 0, i), i);
        QCOMPARE(roster.insert(QStringLiteral("one too many"), 0, 1), 0);
        // Needs a Capacity of at least 500; the gap is then the only free row.
        QCOMPARE(roster.remove(QStringLiteral("500")), 500);
        QCOMPARE(roster.insert(QStringLiteral("late"), 0, 1), 500);
    }

    void sessionHeldByTwoRowsStaysUntilBothLeave()
    {
        AvatarRoster roster;
        roster.insert(QStringLiteral("A"), 0, 7);
        roster.insert(QStringLiteral("B"), 0, 7);
        roster.remove(QStringLiteral("A"));
        // B still holds session 7, so removing A must not forget it.
        QVERIFY(roster.containsSession(7));
        roster.remove(QStringLiteral("B"));
        QVERIFY(!roster.containsSession(7));
        QCOMPARE(roster.count(), 0);
        QCOMPARE(roster.remove(QStringLiteral("B")), 0);
    }
};

TEVO_TEST_CLASS(AvatarRosterTest)
#include "avatarrostertest.moc"
