/*
 * Exercises the about box and the mute-list window by clicking the real buttons, then compares the
 * widgets with the fleet's state and with the mute list saved on disk. Both windows and the input
 * box are open without blocking the click that raised them, so a test can go on to inspect and
 * answer them in the same function. Each test builds its own UiFixture, fills the mute list where
 * it needs names, and only then opens the window, because the rows are read at opening.
 */
#include "testregistry.h"
#include "uifixture.h"

#include "storage/mutelistfile.h"
#include "ui/frmabout.h"
#include "ui/frmmutelist.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
QString muteFile(UiFixture &f)
{
    return f.fleet->dataPath(u"MuteList.txt"_s);
}

QStringList rows(const frmMuteList &window)
{
    QStringList texts;
    for (int row = 0; row < window.lstMuteList->count(); ++row)
        texts << window.lstMuteList->item(row)->text();
    return texts;
}

// Answers the mute-list window's open input box.
void answer(frmMuteList &window, const QString &name, bool accept = true)
{
    QInputDialog *input = window.inputBox();
    // A failed check returns from this helper only, and the calling test runs on to its own
    // checks.
    QVERIFY(input);
    QTRY_VERIFY(input->isVisible());
    if (accept) {
        auto *edit = input->findChild<QLineEdit *>();
        // Typed as key events, so the text takes the same way into the box as an operator's input.
        QTest::keyClicks(edit, name);
        input->accept();
    } else {
        input->reject();
    }
}

// A small window of the main window: the window manager is told it belongs
// there (a transient of it), and it opens centred over it.
void checkAttachedTo(QWidget &dialog, QWidget &main)
{
    QCOMPARE(dialog.windowType(), Qt::Dialog);
    // A widget has a window handle only once its native window exists, so callers wait until the
    // dialog is visible before they come here.
    QVERIFY(dialog.windowHandle());
    QCOMPARE(dialog.windowHandle()->transientParent(), main.windowHandle());
    // The tolerance is the sum of both distances, which absorbs rounding of the centres: an offset
    // of 2,-2 gives 4 and passes, 3,2 gives 5 and fails.
    const QPoint offset = dialog.geometry().center() - main.geometry().center();
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(u"%1,%2 off the main window's centre"_s.arg(offset.x()).arg(offset.y())));
}

void select(frmMuteList &window, int row)
{
    // Rows count from 1 here, like the mute list's entries, so row 2 is item 1. Row 0 would ask
    // for item -1 and get a null pointer, which is why the test without a selection must not call
    // this.
    QListWidgetItem *item = window.lstMuteList->item(row - 1);
    window.lstMuteList->setCurrentItem(item);
    item->setSelected(true);
}
} // namespace

class DialogsTest final : public QObject
{
    Q_OBJECT

private slots:
    void aboutBoxTexts()
    {
        UiFixture f;
        QTest::mouseClick(f.window->cmdAbout, Qt::LeftButton);
        frmAbout *about = f.window->aboutBox();
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), u"About TeVo PhoneBot"_s);
        QCOMPARE(about->lblTitle->text(), u"TeVo PhoneBot"_s);
        QCOMPARE(about->lblVersion->text(), u"Version 2.5.1, compiled for AW SDK Build 63"_s);
        QCOMPARE(about->lblDescription->text(),
                 u"This is a Phone Bot system designed to create up to 20 instances."_s);
        QVERIFY(!about->Label1->text().isEmpty());
        QVERIFY(!about->Label2->text().isEmpty());
        QCOMPARE(about->cmdOK->text(), u"OK"_s);
        // Which folder the settings, the mute list and the logs are in.
        QCOMPARE(about->lblDataFolder->text(), u"Data folder: "_s + f.dataDir.path());
        checkAttachedTo(*about, *f.window);
        // Not modal: the main window keeps working.
        QVERIFY(!about->isModal());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The click reaches the main window while the box is still open and steps from slot 1 to
        // slot 2, which a modal box would have prevented.
        QTest::mouseClick(f.window->cmdNext, Qt::LeftButton);
        QCOMPARE(f.state().CurrentSlot, 2);
        QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        QTRY_VERIFY(f.window->aboutBox() == nullptr);
    }

    void muteListShowsHundredRows()
    {
        UiFixture f;
        f.state().Mutes.add(u"Ann"_s);
        f.state().Mutes.add(u"Bob"_s);
        f.state().Mutes.add(u"Cleo"_s);
        QTest::mouseClick(f.window->cmdMuteList, Qt::LeftButton);
        frmMuteList *window = f.window->muteListWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"Mute List"_s);
        QTRY_VERIFY(window->isVisible());
        checkAttachedTo(*window, *f.window);
        QVERIFY(!window->isModal());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(window->cmdAdd->text(), u"Add"_s);
        QCOMPARE(window->cmdRemove->text(), u"Remove"_s);
        QCOMPARE(window->cmdExit->text(), u"Main Menu"_s);
        const QStringList shown = rows(*window);
        QCOMPARE(shown.size(), 100);
        QCOMPARE(shown.mid(0, 3), (QStringList{u"Ann"_s, u"Bob"_s, u"Cleo"_s}));
        // Three names and 97 blank rows make up the fixed 100; unused entries are shown as empty
        // rows and not left out.
        QCOMPARE(shown.mid(3), QStringList(97, QString()));

        // A second press changes nothing in the open window.
        f.state().Mutes.add(u"Dan"_s);
        QTest::mouseClick(f.window->cmdMuteList, Qt::LeftButton);
        QCOMPARE(f.window->muteListWindow(), window);
        // Dan is the fourth entry of the state by now, so a row still blank at index 3 shows that
        // the open window was not filled again.
        QCOMPARE(rows(*window).at(3), QString());

        QTest::mouseClick(window->cmdExit, Qt::LeftButton);
        QTRY_VERIFY(f.window->muteListWindow() == nullptr);
    }

    void addPutsTheAnswerIntoTheFirstFreeEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a name") << u"Eve"_s << true << QStringList{u"Ann"_s, u"Eve"_s};
        // Duplicates are not filtered: Ann then stands in entries 1 and 2.
        QTest::newRow("a listed name again") << u"Ann"_s << true << QStringList{u"Ann"_s, u"Ann"_s};
        QTest::newRow("kept as typed") << u" Eve "_s << true << QStringList{u"Ann"_s, u" Eve "_s};
        // Cancelling leaves entry 2 blank, yet the test below still expects the file to be
        // written.
        QTest::newRow("cancelled") << u"Eve"_s << false << QStringList{u"Ann"_s, QString()};
    }
    void addPutsTheAnswerIntoTheFirstFreeEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(QStringList, expected);
        UiFixture f;
        f.state().Mutes.add(u"Ann"_s);
        QTest::mouseClick(f.window->cmdMuteList, Qt::LeftButton);
        frmMuteList &window = *f.window->muteListWindow();
        QTest::mouseClick(window.cmdAdd, Qt::LeftButton);
        QCOMPARE(window.inputBox()->labelText(), u"Name of user to add to Mute List"_s);
        // The box must start empty, since answer() adds its keys to whatever text is there.
        QCOMPARE(window.inputBox()->textValue(), QString());
        answer(window, typed, accept);
        QCOMPARE(rows(window).mid(0, 2), expected);
        // Saved through the mute list's file, even for an empty answer.
        QVERIFY(QFile::exists(muteFile(f)));
        MuteList saved;
        // Loaded into a fresh list, so the next check can pass only on what the file holds. Entry
        // 2 counts from 1 and matches index 1 of the expected rows.
        MuteListFile::LoadMuteList(saved, muteFile(f));
        QCOMPARE(saved.entry(2), expected.at(1));
        QVERIFY(f.messages.current() == nullptr);
    }

    void fullListSaysSoAfterTheInputBox()
    {
        UiFixture f;
        // Fills all 100 entries, Name1 to Name100, so no free one is left for the answer.
        for (int k = 1; k <= 100; ++k)
            f.state().Mutes.add(u"Name%1"_s.arg(k));
        QTest::mouseClick(f.window->cmdMuteList, Qt::LeftButton);
        frmMuteList &window = *f.window->muteListWindow();
        QTest::mouseClick(window.cmdAdd, Qt::LeftButton);
        QVERIFY(f.messages.current() == nullptr); // the question comes first
        answer(window, u"Extra"_s);
        QVERIFY(f.messages.current());
        QCOMPARE(f.messages.current()->text(), u"Error: You can only have a max of 100 names"_s);
        QCOMPARE(rows(window).at(99), u"Name100"_s);
        QVERIFY(!f.state().Mutes.contains(u"Extra"_s));
        // A refused name writes nothing, unlike a cancelled box on a list with free entries, which
        // does save.
        QVERIFY(!QFile::exists(muteFile(f)));
    }

    void removeTakesTheSelectedRow_data()
    {
        QTest::addColumn<int>("row"); // 0: nothing selected
        QTest::addColumn<QStringList>("expected");
        // Removing B moves C up from entry 3 to entry 2 and leaves entry 3 blank.
        QTest::newRow("row 2") << 2 << QStringList{u"A"_s, u"C"_s, QString()};
        // Row 50 lies behind the three names, so its removal shifts only blanks and the names stay
        // where they are.
        QTest::newRow("a blank row") << 50 << QStringList{u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("no selection") << 0 << QStringList{u"A"_s, u"B"_s, u"C"_s};
    }
    void removeTakesTheSelectedRow()
    {
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        UiFixture f;
        for (const QString &name : {u"A"_s, u"B"_s, u"C"_s})
            f.state().Mutes.add(name);
        QTest::mouseClick(f.window->cmdMuteList, Qt::LeftButton);
        frmMuteList &window = *f.window->muteListWindow();
        if (row)
            select(window, row);
        QTest::mouseClick(window.cmdRemove, Qt::LeftButton);
        QCOMPARE(rows(window).mid(0, 3), expected);
        // The entries close up, but the window keeps its 100 rows.
        QCOMPARE(rows(window).size(), 100);
        // Written again for any removal, untouched without a selection.
        QCOMPARE(QFile::exists(muteFile(f)), row != 0);
        if (row) {
            MuteList saved;
            MuteListFile::LoadMuteList(saved, muteFile(f));
            // For row 2 this is C, which moved up; for row 50 it is still B.
            QCOMPARE(saved.entry(2), expected.at(1));
            // The selection is dropped after a removal, so pressing Remove again does not take the
            // name that moved into the row.
            QVERIFY(window.lstMuteList->selectedItems().isEmpty());
        }
    }

    void removeOfTheLastRow()
    {
        UiFixture f;
        for (int k = 1; k <= 100; ++k)
            f.state().Mutes.add(u"N%1"_s.arg(k));
        QTest::mouseClick(f.window->cmdMuteList, Qt::LeftButton);
        frmMuteList &window = *f.window->muteListWindow();
        // The last entry has no successor to move up. It must simply become blank, with N99 left
        // in row 99, which is index 98.
        select(window, 100);
        QTest::mouseClick(window.cmdRemove, Qt::LeftButton);
        QCOMPARE(f.state().Mutes.entry(100), QString());
        QCOMPARE(rows(window).at(98), u"N99"_s);
    }
};

// Runs during static initialisation, before main(), so the class is in the registry when the tests
// start. The moc file is included below it because a Q_OBJECT class defined in a .cpp needs its
// generated code in the same translation unit.
TEVO_TEST_CLASS(DialogsTest)
#include "dialogstest.moc"
