#include "world/sendbudget.h"
#include "testregistry.h"

#include <QTest>

using Kind = SendBudget::Kind;

// Which requests a backed-up or fast bot still queues.
class SendBudgetTest final : public QObject
{
    Q_OBJECT

private slots:
    void unsentBytesBound_data()
    {
        QTest::addColumn<bool>("sheddable");
        QTest::addColumn<qint64>("unsent");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("admitted");
        constexpr qint64 shed = SendBudget::ShedBytes;
        constexpr qint64 max = SendBudget::MaxUnsentBytes;
        QTest::newRow("sheddable, filling the shed bound") << true << shed - 100 << qint64(100) << true;
        QTest::newRow("sheddable, one byte past it") << true << shed - 100 << qint64(101) << false;
        QTest::newRow("kept, past the shed bound") << false << shed << qint64(100) << true;
        QTest::newRow("kept, filling the memory bound") << false << max - 100 << qint64(100) << true;
        QTest::newRow("kept, one byte past it") << false << max - 100 << qint64(101) << false;
    }
    void unsentBytesBound()
    {
        QFETCH(bool, sheddable);
        QFETCH(qint64, unsent);
        QFETCH(qint64, bytes);
        QFETCH(bool, admitted);
        SendBudget budget;
        QCOMPARE(budget.admit(sheddable ? Kind::Sheddable : Kind::Kept, unsent, bytes, 0), admitted);
    }

    // At the pace a sheddable request gives way; a kept one still goes and
    // uses the pace, so the next sheddable ones make room for it.
    void paceGivesWayToKeptRequests()
    {
        SendBudget budget;
        const int burst = int(SendBudget::PaceBurst);
        const int kept = 10;
        for (int i = 0; i < kept; ++i)
            QVERIFY(budget.admit(Kind::Kept, 0, 100, 0));
        int sheddable = 0;
        while (budget.admit(Kind::Sheddable, 0, 100, 0))
            ++sheddable;
        QCOMPARE(sheddable, burst - kept);
        QVERIFY(budget.admit(Kind::Kept, 0, 100, 0));

        // A millisecond later the pace has room for as many as it allows
        // in a millisecond, and no more.
        const qint64 oneMs = 1000000;
        const int perMs = int(SendBudget::PacePerSecond / 1000);
        sheddable = 0;
        while (budget.admit(Kind::Sheddable, 0, 100, oneMs))
            ++sheddable;
        QCOMPARE(sheddable, perMs);
    }
};

TEVO_TEST_CLASS(SendBudgetTest)
#include "sendbudgettest.moc"
