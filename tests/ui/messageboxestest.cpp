#include "testregistry.h"
#include "uifixture.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class MessageBoxesTest final : public QObject
{
    Q_OBJECT

private slots:
    void boxesComeOneAtATimeInOrder()
    {
        UiFixture f;
        f.messages.showMessage(u"first"_s);
        f.messages.showMessage(u"second"_s);
        QMessageBox *box = f.messages.current();
        QVERIFY(box);
        QCOMPARE(box->text(), u"first"_s);
        QCOMPARE(box->windowTitle(), u"TeVo PhoneBot"_s);
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // The box on screen is not counted: of two messages one is shown and one waits.
        QCOMPARE(f.messages.waiting(), 1);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        // current() is tested before its text is read, as it may be null between two boxes.
        QTRY_VERIFY(f.messages.current() && f.messages.current()->text() == u"second"_s);
        QTest::mouseClick(f.messages.current()->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(f.messages.current() == nullptr);
        QCOMPARE(f.messages.waiting(), 0);
    }

    void boxRaisedInATickDoesNotBlockTheNext()
    {
        // The event pump's own timer raises the loss of slot 12; while its
        // box is on screen the next tick still runs and raises slot 13's.
        UiFixture f;
        f.sdk(12).queueEvent(WorldEvent::WorldConnectionLost);
        f.fleet->startTimers();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.current() != nullptr, 10000);
        QCOMPARE(f.messages.current()->text(), u"Slot number 12 has lost connection to world."_s);
        QVERIFY(f.messages.current()->isVisible());

        // Queued only once slot 12's box is visible, so the waiting message below must come from a
        // tick that ran while that box was open.
        f.sdk(13).queueEvent(WorldEvent::UniverseConnectionLost);
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.waiting(), 1, 10000);
        QCOMPARE(f.messages.current()->text(), u"Slot number 12 has lost connection to world."_s);
        QCOMPARE(f.state().CurrentSlot, 13);
        QCOMPARE(f.window->lblBotNumber->text(), u"13"_s);

        QTest::mouseClick(f.messages.current()->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(f.messages.current() &&
                    f.messages.current()->text() == u"Slot number 13 has lot connection to universe."_s);
    }

    // A short message must not make a box too narrow for its title in a
    // real title bar, where the window's icon and three buttons stand
    // beside it, each at least as wide as a line of the title's font.
    void aShortMessageLeavesRoomForTheTitle()
    {
        UiFixture f;
        f.typeDetails(1);
        f.sdk(1).setResult(WorldOperation::CreateSession, 21);
        QTest::mouseClick(f.window->cmdLogin, Qt::LeftButton);
        QMessageBox *box = f.messages.current();
        QVERIFY(box);
        QCOMPARE(box->text(), u"Login failed. Error: 21"_s);
        QCOMPARE(box->windowTitle(), u"TeVo PhoneBot"_s);
        QTRY_VERIFY(box->isVisible());
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        const QFontMetrics metrics(font);
        const int titleBar = metrics.horizontalAdvance(box->windowTitle()) + 4 * metrics.height();
        QVERIFY2(box->width() >= titleBar, qPrintable(u"%1 < %2"_s.arg(box->width()).arg(titleBar)));
    }
};

TEVO_TEST_CLASS(MessageBoxesTest)
#include "messageboxestest.moc"
