/*
 * Tests the main window against the fleet behind it, in both directions: clicks and typed text
 * must reach the state and the panel, and changes made in the core must show in the widgets.
 * Logins and shutdowns run against a test SDK whose results can be set per slot and whose calls
 * are kept in a journal. Each test has its own UiFixture. The two shutdown tests destroy the
 * window themselves, since what its destruction does, or no longer does, is part of what they
 * check.
 */
#include "fleet/fleetlimits.h"
#include "testregistry.h"
#include "uifixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// The texts of a frame's labels from top to bottom.
QStringList labelsTopToBottom(QWidget *frame)
{
    // The search is recursive, so labels inside nested widgets of the frame are found too.
    QList<QLabel *> labels = frame->findChildren<QLabel *>();
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) {
        // A plain y() is relative to the label's own parent; mapping to the window makes labels
        // with different parents comparable.
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    QStringList texts;
    for (QLabel *label : labels)
        texts << label->text();
    return texts;
}

// A radio button's hit area is its indicator and text, not the centre of
// the width a layout stretched it to.
void clickOption(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}
} // namespace

class MainWindowTest final : public QObject
{
    Q_OBJECT

private slots:
    void captionsAndLabels()
    {
        UiFixture f;
        frmMain &w = *f.window;
        QVERIFY(w.windowTitle().startsWith(u"TeVo PhoneBot"_s));
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.Frame2->title(), u"Login Details"_s);
        QCOMPARE(w.Frame1->title(), u"Bot Status"_s);
        QCOMPARE(w.Frame3->title(), u"Logging Options"_s);
        QCOMPARE(w.Frame4->title(), u"Bot Options"_s);
        QCOMPARE(labelsTopToBottom(w.Frame2),
                 (QStringList{u"Citizen Number:"_s, u"Privilege Password:"_s, u"Universe (blank if AW):"_s,
                              u"Port (blank for default):"_s, u"Bot Name:"_s, u"World:"_s, u"Coordinates:"_s,
                              u"Location Description:"_s, u"Avatar Number:"_s}));
        // Each label stands left of the box of its column, in the panel's order.
        const QList<int> columns = {1, 2, 9, 10, 3, 4, 5, 8, 6};
        QList<QLabel *> labels = w.Frame2->findChildren<QLabel *>();
        std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
        // The text comparison above has already failed the test unless there are exactly nine
        // labels, so the index stays inside the nine columns. For example, the third label from
        // the top, the universe, belongs to column 9, and the last, the avatar number, to column
        // 6.
        for (qsizetype i = 0; i < labels.size(); ++i) {
            QLineEdit *box = w.txtDetails(columns.at(i));
            QCOMPARE(labels.at(i)->buddy(), box);
            QVERIFY(labels.at(i)->x() < box->x());
            // The box's middle is mapped into the frame's coordinates, as the box may sit in a
            // nested widget. Less than 6 pixels of difference leaves room for label and box being
            // of unequal height.
            QVERIFY(qAbs(labels.at(i)->geometry().center().y() -
                         box->mapTo(w.Frame2, QPoint(0, box->height() / 2)).y()) < 6);
        }
        // The status column exists in the details but has no box to type into, so callers of
        // txtDetails() can get null.
        QVERIFY(w.txtDetails(DetailColumn::Status) == nullptr);

        QStringList buttons;
        for (QPushButton *button :
             {w.cmdApply, w.cmdLogin, w.cmdLogout, w.cmdMuteList, w.cmdAbout, w.cmdExit}) {
            buttons << button->text();
            // Compared with the right edge of the login frame, so a button moved under or into the
            // frame fails here.
            QVERIFY(button->x() > w.Frame2->x() + w.Frame2->width()); // the column on the right
        }
        QCOMPARE(buttons,
                 (QStringList{u"Apply"_s, u"Login"_s, u"Logout"_s, u"Mute List"_s, u"About"_s, u"Exit"_s}));
        QVERIFY(w.cmdApply->y() < w.cmdLogin->y() && w.cmdAbout->y() < w.cmdExit->y());
        QCOMPARE(w.Picture1->size(), QSize(100, 100));
        QCOMPARE(w.lblBotNum->text(), u"Bot Number:"_s);
        QCOMPARE(w.cmdPrevious->text(), u"<<"_s);
        QCOMPARE(w.cmdNext->text(), u">>"_s);
        QCOMPARE(w.optLog->text(), u"Log"_s);
        QCOMPARE(w.optNotLog->text(), u"Don't Log"_s);
        QCOMPARE(w.chkLogMain->text(), u"Compiled Log"_s);
        QCOMPARE(w.chkLogInd->text(), u"Separate Logs"_s);
        QCOMPARE(w.Label1->text(), u"Welcome Message (Leave blank if no message required):"_s);
        QCOMPARE(w.Label2->text(), u"Disconnect Options (what bot does when it loses connection):"_s);
        QCOMPARE(w.chkReconnect->text(), u"Attempt to reconnect in 30 seconds"_s);
        QCOMPARE(w.chkAlert->text(), u"Notify with message"_s);

        // The avatar-number box is half as wide as the others.
        const int full = w.txtDetails(DetailColumn::BotName)->width();
        // Twice the narrow width may miss the full one by 12 pixels: with a full width of 200,
        // anything from 94 to 106 passes.
        QVERIFY(qAbs(w.txtDetails(DetailColumn::AvatarNumber)->width() * 2 - full) <= 12);
        // Close to the client area the operator knows, at the default font.
        QVERIFY(qAbs(w.width() - 549) < 60 && qAbs(w.height() - 521) < 60);
    }

    void opensOnSlotOneOffline()
    {
        UiFixture f;
        QCOMPARE(f.window->lblBotNumber->text(), u"1"_s);
        QCOMPARE(f.window->lblStatus->text(), u"OFFLINE"_s);
        // Notifying is the choice a fresh window starts with; disconnectPairDrivesTheOption()
        // relies on it when it expects the first click to clear this box.
        QVERIFY(f.window->chkAlert->isChecked());
        QVERIFY(!f.window->chkReconnect->isChecked());
    }

    void arrowsWrapAround_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("to");
        // The two ends use the slot count constant, so these rows stay right if the number of
        // slots changes. The row for slot 7 is the plain step without a wrap.
        QTest::newRow("<< on slot 1") << 1 << false << FleetLimits::SlotCount;
        QTest::newRow(">> on the last slot") << FleetLimits::SlotCount << true << 1;
        QTest::newRow(">> on slot 7") << 7 << true << 8;
    }
    void arrowsWrapAround()
    {
        QFETCH(int, from);
        QFETCH(bool, next);
        QFETCH(int, to);
        UiFixture f;
        f.fleet->SelectSlot(SlotNumber(from));
        // Makes sure the starting slot is really shown; otherwise a wrong result below could come
        // from the selection and not from the arrow.
        QCOMPARE(f.window->lblBotNumber->text(), QString::number(from));
        QTest::mouseClick(next ? f.window->cmdNext : f.window->cmdPrevious, Qt::LeftButton);
        QCOMPARE(f.state().CurrentSlot, to);
        QCOMPARE(f.window->lblBotNumber->text(), QString::number(to));
    }

    void typedDetailsStayWithTheirSlot()
    {
        UiFixture f;
        f.fleet->SelectSlot(SlotNumber(4));
        // The same box serves all slots and only its text is exchanged, so this pointer stays good
        // while the test steps around.
        QLineEdit *name = f.window->txtDetails(DetailColumn::BotName);
        QTest::keyClicks(name, u"Relay Four"_s);
        // Apply has not been pressed: the text reaches the slot's details as it is typed.
        QCOMPARE(f.state().Details.cell(4, DetailColumn::BotName), u"Relay Four"_s);
        QTest::mouseClick(f.window->cmdNext, Qt::LeftButton);
        // Slot 5 has no name yet, so the box must be blank and must not carry slot 4's text along.
        QCOMPARE(name->text(), QString());
        QTest::mouseClick(f.window->cmdPrevious, Qt::LeftButton);
        QCOMPARE(name->text(), u"Relay Four"_s);

        // Emptying a box empties the slot's column.
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        QCOMPARE(f.state().Details.cell(4, DetailColumn::BotName), QString());

        // The welcome message is a single value of the state, not a cell of the selected slot.
        QTest::keyClicks(f.window->txtMessage, u"Hello"_s);
        QCOMPARE(f.state().WelcomeMessage, u"Hello"_s);
    }

    void passwordIsMasked()
    {
        UiFixture f;
        QLineEdit *password = f.window->txtDetails(DetailColumn::PrivilegePassword);
        QTest::keyClicks(password, u"secret"_s);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The box shows one mask character for each typed one, six here, while the state keeps the
        // plain text that the login needs.
        QCOMPARE(password->displayText(), u"******"_s);
        QCOMPARE(f.state().Details.cell(1, DetailColumn::PrivilegePassword), u"secret"_s);
    }

    void statusLabelFollowsTheLogin()
    {
        UiFixture f;
        f.typeDetails(2);
        QTest::mouseClick(f.window->cmdLogin, Qt::LeftButton);
        QCOMPARE(f.window->lblStatus->text(), u"ONLINE"_s);
        // The defaults the login put into the empty universe and port show.
        QCOMPARE(f.window->txtDetails(DetailColumn::Universe)->text(), u"universe.test"_s);
        QCOMPARE(f.window->txtDetails(DetailColumn::Port)->text(), u"6670"_s);
        // Stepping to a slot that is not logged in and back shows that the label follows the
        // selected slot, not the latest login.
        QTest::mouseClick(f.window->cmdNext, Qt::LeftButton);
        QCOMPARE(f.window->lblStatus->text(), u"OFFLINE"_s);
        QTest::mouseClick(f.window->cmdPrevious, Qt::LeftButton);
        QCOMPARE(f.window->lblStatus->text(), u"ONLINE"_s);
        QTest::mouseClick(f.window->cmdLogout, Qt::LeftButton);
        QCOMPARE(f.window->lblStatus->text(), u"OFFLINE"_s);
        QVERIFY(f.messages.current() == nullptr);
    }

    // The login steps hold the thread for seconds: meanwhile Login and
    // Logout are disabled under a busy cursor, and afterwards all is as
    // before, with the status and messages the login gives anyway.
    void loginShowsItIsUnderWay_data()
    {
        QTest::addColumn<qint32>("createSession"); // its result; -1: details missing
        // An empty message means that no box may appear; the last check of the test turns a
        // missing box into an empty string to match it.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("logs in") << 0 << u"ONLINE"_s << QString();
        QTest::newRow("fails") << 21 << u"OFFLINE"_s << u"Login failed. Error: 21"_s;
        QTest::newRow("details missing")
            << -1 << u"OFFLINE"_s << u"You must enter data in all fields unless otherwise stated."_s;
    }
    void loginShowsItIsUnderWay()
    {
        QFETCH(qint32, createSession);
        QFETCH(QString, status);
        QFETCH(QString, message);
        UiFixture f;
        if (createSession >= 0) {
            f.typeDetails(3);
            // Sets what the test SDK returns for the call: 0 lets the login succeed, and 21 must
            // turn up in the error message.
            f.sdk(3).setResult(WorldOperation::CreateSession, createSession);
        } else {
            f.fleet->SelectSlot(SlotNumber(3));
        }
        struct Seen
        {
            bool login = true;
            bool logout = true;
            std::optional<Qt::CursorShape> cursor;
        };
        QList<Seen> during;
        // The click below returns only after the login is over, so the disabled buttons and the
        // cursor can be seen only from inside the SDK calls. The observer therefore notes them
        // there, and the checks follow once the click is done.
        f.sdk(3).setCallObserver([&](WorldOperation operation) {
            if (operation == WorldOperation::CreateSession || operation == WorldOperation::UpdateState) {
                // There is no override cursor when none is set, so the null pointer is kept as an
                // empty optional and fails the comparison later instead of being read.
                const QCursor *cursor = QGuiApplication::overrideCursor();
                during << Seen{f.window->cmdLogin->isEnabled(), f.window->cmdLogout->isEnabled(),
                               cursor ? std::optional(cursor->shape()) : std::nullopt};
            }
        });
        f.window->activateWindow();
        // Keyboard focus is given only in an active window, so the focus check at the end needs
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.window->cmdLogin->setFocus();
        QTest::mouseClick(f.window->cmdLogin, Qt::LeftButton);

        // With details missing, neither observed call may happen. In the other cases at least one
        // must have been seen, or the loop below would pass without checking anything.
        QCOMPARE(during.isEmpty(), createSession < 0);
        for (const Seen &seen : during) {
            QVERIFY(!seen.login && !seen.logout);
            QCOMPARE(seen.cursor, std::optional(Qt::WaitCursor));
        }
        QVERIFY(f.window->cmdLogin->isEnabled() && f.window->cmdLogout->isEnabled());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        // The focus that the disabled button lost comes back to it.
        QCOMPARE(f.window->focusWidget(), f.window->cmdLogin);
        QCOMPARE(f.window->lblStatus->text(), status);
        QCOMPARE(f.messages.current() ? f.messages.current()->text() : QString(), message);
    }

    void loggingOptionsEnableTheBoxes()
    {
        UiFixture f;
        frmMain &w = *f.window;
        // Neither option is chosen at first, which is a third state besides the two that the
        // clicks below produce.
        QVERIFY(!w.optLog->isChecked() && !w.optNotLog->isChecked());
        QVERIFY(!w.chkLogMain->isEnabled() && !w.chkLogInd->isEnabled());

        clickOption(w.optLog);
        QVERIFY(w.chkLogMain->isEnabled() && w.chkLogInd->isEnabled());
        // Clicked near the left edge for the same reason as in clickOption(): the middle of a
        // stretched box may lie outside its hit area.
        QTest::mouseClick(w.chkLogMain, Qt::LeftButton, {}, QPoint(8, w.chkLogMain->height() / 2));
        QVERIFY(w.chkLogMain->isChecked());
        QVERIFY(f.fleet->panel().logging().chkLogMainChecked);

        clickOption(w.optNotLog);
        QVERIFY(w.optNotLog->isChecked() && !w.optLog->isChecked());
        QVERIFY(!w.chkLogMain->isEnabled() && !w.chkLogInd->isEnabled());
        // Choosing not to log also clears the tick instead of merely greying it out, and the panel
        // must agree, as the next check shows.
        QVERIFY(!w.chkLogMain->isChecked());
        QVERIFY(!f.fleet->panel().logging().chkLogMainChecked);
        QVERIFY(f.fleet->panel().logging().optNotLog);
    }

    void disconnectPairDrivesTheOption()
    {
        UiFixture f;
        clickOption(f.window->chkReconnect);
        QCOMPARE(f.fleet->panel().disconnectOption(), DisconnectOption::AttemptReconnect);
        QVERIFY(!f.window->chkAlert->isChecked());
        // A choice made by the core shows as well.
        f.fleet->panel().chkAlert_Click();
        QVERIFY(f.window->chkAlert->isChecked());
        QVERIFY(!f.window->chkReconnect->isChecked());
    }

    void remoteStepsShowInThePanel()
    {
        // A reconnection or remote command steps the panel: the window
        // follows without being asked.
        UiFixture f;
        f.fleet->SelectSlot(SlotNumber(9));
        QCOMPARE(f.window->lblBotNumber->text(), u"9"_s);
        // Writes to the details behind the window's back. The steps to slot 10 and back to slot 9
        // then make the window load the box again, which is when the new world must show.
        f.state().Details.setCell(9, DetailColumn::World, u"Far"_s);
        f.fleet->cmdNext_Click();
        f.fleet->cmdPrevious_Click();
        QCOMPARE(f.window->txtDetails(DetailColumn::World)->text(), u"Far"_s);
    }

    void exitShutsDownOnceAndRemovesTheIcon()
    {
        UiFixture f;
        QSignalSpy removal(f.fleet.get(), &Fleet::trayIconRemovalRequested);
        QSignalSpy exit(f.fleet.get(), &Fleet::exitRequested);
        // Drops the calls made while the fixture was set up, so the counts below cover the exit
        // alone.
        f.world.journal.clear();
        QTest::mouseClick(f.window->cmdExit, Qt::LeftButton);
        QCOMPARE(exit.size(), 1);
        QCOMPARE(removal.size(), 1);
        // One shutdown call for each slot, whether or not it was ever logged in.
        QCOMPARE(f.world.journal.callsOf(WorldOperation::ShutdownInstance).size(),
                 size_t(FleetLimits::SlotCount));
        // Destroying the window after an exit must not shut the instances down again, so the count
        // has to stay the same.
        f.window.reset();
        QCOMPARE(f.world.journal.callsOf(WorldOperation::ShutdownInstance).size(),
                 size_t(FleetLimits::SlotCount));
    }

    void closingRemovesTheIconThenShutsDown()
    {
        UiFixture f;
        QSignalSpy removal(f.fleet.get(), &Fleet::trayIconRemovalRequested);
        QSignalSpy closed(f.window.get(), &frmMain::closed);
        f.world.journal.clear();
        f.window->close();
        QCOMPARE(removal.size(), 1);
        QCOMPARE(closed.size(), 1);
        // Closing only removes the icon and reports itself; the instances are still up at this
        // point. They are shut down when the window is destroyed below, which fixes the order of
        // the two steps.
        QVERIFY(f.world.journal.callsOf(WorldOperation::ShutdownInstance).empty());
        f.window.reset();
        QCOMPARE(f.world.journal.callsOf(WorldOperation::ShutdownInstance).size(),
                 size_t(FleetLimits::SlotCount));
    }
};

// Adds the class to the registry during static initialisation, as in the other test files of the
// folder.
TEVO_TEST_CLASS(MainWindowTest)
#include "mainwindowtest.moc"
