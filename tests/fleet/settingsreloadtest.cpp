#include "fleetfixture.h"
#include "testregistry.h"

#include "fleet/settingslayout.h"
#include "fleet/settingsreload.h"
#include "storage/mutelistfile.h"
#include "storage/textfile.h"
#include "world/worldattributes.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The fleet of every case: slots 2 and 3 filled and online, slot 4 filled
// and offline, the welcome "Hi", "Zed" muted, and the files holding exactly
// that, with empty universe and port fields (the default the logins put
// into memory) and the passwords in clear.
struct ReloadFixture : FleetFixture
{
    ReloadFixture()
    {
        fleet->Form_Load();
        for (int slot : {2, 3, 4})
            fillSlot(slot);
        file = state().Details;
        welcome = u"Hi"_s;
        fleet->panel().txtMessage_Change(welcome);
        state().Mutes.add(u"Zed"_s);
        writeMuteList({u"Zed"_s});
        for (int slot : {2, 3}) {
            fleet->SelectSlot(SlotNumber(slot));
            fleet->cmdLogin_Click();
        }
        writeSettings();
        for (int slot : {2, 3, 4})
            sdk(slot).clearCalls();
        notifier.messages.clear();
        notifier.notes.clear();
    }

    void writeSettings()
    {
        const QStringList lines =
            SettingsLayout::toLines(file, welcome, [](int, const QString &password) { return password; });
        QVERIFY(TextFile::writeLines(fleet->dataPath(SettingsLayout::FileName), lines).ok);
    }
    void writeMuteList(const QStringList &names)
    {
        MuteList list;
        for (const QString &name : names)
            list.add(name);
        QVERIFY(MuteListFile::SaveMuteList(list, fleet->dataPath(MuteListFileName)).ok);
    }
    bool sessionTouched(int slot) const
    {
        const ScriptedWorldControl &control = const_cast<ReloadFixture *>(this)->sdk(slot);
        return control.countOf(WorldOperation::CreateSession) +
                   control.countOf(WorldOperation::DestroySession) >
               0;
    }

    BotDetails file;
    QString welcome;
};
} // namespace

class SettingsReloadTest final : public QObject
{
    Q_OBJECT

private slots:
    // Slot 2's line in the file is changed; slot 3 is left as it was in
    // every row and must never be touched.
    void onlyChangedLoginDetailsLogInAgain_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("relogin");
        QTest::newRow("nothing") << 0 << QString() << false;
        QTest::newRow("location description")
            << int(DetailColumn::LocationDescription) << u"By the gate"_s << false;
        QTest::newRow("universe written as the default")
            << int(DetailColumn::Universe) << u"universe.test"_s << false;
        QTest::newRow("port written as the default") << int(DetailColumn::Port) << u"6670"_s << false;
        QTest::newRow("bot name") << int(DetailColumn::BotName) << u"Bot2b"_s << true;
        QTest::newRow("password") << int(DetailColumn::PrivilegePassword) << u"new-pw"_s << true;
        QTest::newRow("coordinates") << int(DetailColumn::Coordinates) << u"3N 3W"_s << true;
        QTest::newRow("another port") << int(DetailColumn::Port) << u"7000"_s << true;
        QTest::newRow("a name with a trailing space") << int(DetailColumn::BotName) << u"Bot2 "_s << true;
    }
    void onlyChangedLoginDetailsLogInAgain()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(bool, relogin);
        ReloadFixture f;
        if (column)
            f.file.setCell(2, column, value);
        f.writeSettings();

        QVERIFY(SettingsReload(*f.fleet).reload());
        QCOMPARE(f.sessionTouched(2), relogin);
        QVERIFY(!f.sessionTouched(3));
        QVERIFY(f.state().Details.isOnline(2));
        QVERIFY(f.state().Details.isOnline(3));
        QCOMPARE(f.notifier.messages, QStringList());
        if (!column)
            return;
        QCOMPARE(f.state().Details.cell(2, column), value);
        if (relogin) {
            const QString port = column == DetailColumn::Port ? value : u"6670"_s;
            QCOMPARE(f.sdk(2).callsOf(WorldOperation::CreateSession).front().toString(),
                     u"2 CreateSession(universe.test, %1)"_s.arg(port));
            QCOMPARE(f.sdk(2).stringAttribute(WorldAttribute::LoginName),
                     f.file.cell(2, DetailColumn::BotName));
            QCOMPARE(f.sdk(2).stringAttribute(WorldAttribute::LoginPrivilegePassword),
                     f.file.cell(2, DetailColumn::PrivilegePassword));
        }
    }

    // Offline slot 4 and emptied slot 3, with or without being among the
    // slots to run.
    void offlineAndEmptiedSlots_data()
    {
        QTest::addColumn<bool>("changeSlot4");
        QTest::addColumn<QList<int>>("toRun");
        QTest::addColumn<bool>("slot4Online");
        QTest::newRow("changed, to run") << true << QList<int>{2, 3, 4} << true;
        QTest::newRow("changed, not to run") << true << QList<int>{2, 3} << false;
        QTest::newRow("unchanged, to run") << false << QList<int>{2, 3, 4} << false;
    }
    void offlineAndEmptiedSlots()
    {
        QFETCH(bool, changeSlot4);
        QFETCH(QList<int>, toRun);
        QFETCH(bool, slot4Online);
        ReloadFixture f;
        f.fleet->panel().chkReconnect_Click();
        if (changeSlot4)
            f.file.setCell(4, DetailColumn::World, u"Elsewhere"_s);
        for (const SettingsLayout::Field &field : SettingsLayout::Fields)
            f.file.setCell(3, field.column, QString());
        f.writeSettings();

        QVERIFY(SettingsReload(*f.fleet).reload([&] { return toRun; }));
        QCOMPARE(f.state().Details.isOnline(4), slot4Online);
        QCOMPARE(f.sdk(4).countOf(WorldOperation::CreateSession) > 0, slot4Online);
        QCOMPARE(f.state().Details.cell(4, DetailColumn::World), f.file.cell(4, DetailColumn::World));
        // The slot taken out of the file is logged out and left alone: no
        // login, no message about empty fields, no reconnection.
        QVERIFY(!f.state().Details.isOnline(3));
        QCOMPARE(f.sdk(3).countOf(WorldOperation::DestroySession), 1);
        QCOMPARE(f.sdk(3).countOf(WorldOperation::CreateSession), 0);
        QVERIFY(!f.state().slot(3).ReconnectPending);
        QCOMPARE(f.notifier.messages, QStringList());
        QVERIFY(!f.sessionTouched(2));
    }

    // The operator reads why the new details fail either way; under
    // "Attempt to reconnect" the bot is also tried again, as after a lost
    // connection.
    void aFailedNewLoginFollowsTheDisconnectOption_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("notify") << false;
        QTest::newRow("reconnect") << true;
    }
    void aFailedNewLoginFollowsTheDisconnectOption()
    {
        QFETCH(bool, reconnect);
        ReloadFixture f;
        if (reconnect)
            f.fleet->panel().chkReconnect_Click();
        f.file.setCell(2, DetailColumn::World, u"Nowhere"_s);
        f.writeSettings();
        f.sdk(2).setResult(WorldOperation::EnterWorld, 466);

        QVERIFY(SettingsReload(*f.fleet).reload());
        QVERIFY(!f.state().Details.isOnline(2));
        QCOMPARE(f.state().slot(2).ReconnectPending, reconnect);
        QCOMPARE(f.notifier.messages, QStringList{u"Login failed. Error: 466"_s});
    }

    void welcomeMessageAndMuteListTakeEffect()
    {
        ReloadFixture f;
        f.state().MuteFileUnreadable = true;
        f.welcome = u"Welcome back"_s;
        f.file.setCell(2, DetailColumn::BotName, u"Bot2b"_s);
        f.file.setCell(4, DetailColumn::Port, u"7000"_s);
        f.writeSettings();
        f.writeMuteList({u"Ann"_s, u"Bob"_s});
        QSignalSpy welcomeShown(&f.fleet->panel(), &SlotPanel::welcomeMessageChanged);

        QVERIFY(SettingsReload(*f.fleet).reload());
        QCOMPARE(f.state().WelcomeMessage, u"Welcome back"_s);
        QCOMPARE(welcomeShown.count(), 1);
        QVERIFY(f.state().Mutes.contains(u"Ann"_s));
        QVERIFY(f.state().Mutes.contains(u"Bob"_s));
        QVERIFY(!f.state().Mutes.contains(u"Zed"_s));
        QVERIFY(!f.state().MuteFileUnreadable);
        QCOMPARE(f.notifier.notes,
                 QStringList{u"Reloaded Settings.ini and MuteList.txt in %1; new login details "
                             u"for slots 2 and 4."_s.arg(f.dataDir.path())});

        f.notifier.notes.clear();
        QVERIFY(SettingsReload(*f.fleet).reload());
        QCOMPARE(f.notifier.notes,
                 QStringList{u"Reloaded Settings.ini and MuteList.txt in %1; no slot's login "
                             u"details changed."_s.arg(f.dataDir.path())});
    }

    // Each file is bad in its own way while slot 2's name also changed:
    // nothing at all may change, and the one message says why.
    void aBadFileChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("told");
        QTest::newRow("settings missing") << u"missing"_s << u"Settings.ini is missing"_s;
        QTest::newRow("settings cut short")
            << u"short"_s << u"Settings.ini holds only 450 of its 451 lines"_s;
        QTest::newRow("settings a folder") << u"folder"_s << u"Settings.ini could not be read"_s;
        QTest::newRow("password that does not open")
            << u"sealed"_s << u"the privilege password of slot 3 in "_s;
        QTest::newRow("mute list a folder") << u"mute folder"_s << u"MuteList.txt could not be read"_s;
    }
    void aBadFileChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, told);
        ReloadFixture f;
        f.file.setCell(2, DetailColumn::BotName, u"Bot2b"_s);
        f.welcome = u"Changed"_s;
        f.writeSettings();
        f.writeMuteList({u"Ann"_s});
        const QString settings = f.fleet->dataPath(SettingsLayout::FileName);
        const QString mutes = f.fleet->dataPath(MuteListFileName);
        if (damage == u"missing"_s) {
            QVERIFY(QFile::remove(settings));
        } else if (damage == u"short"_s) {
            QStringList lines = TextFile::readLines(settings).lines;
            lines.removeLast();
            QVERIFY(TextFile::writeLines(settings, lines).ok);
        } else if (damage == u"folder"_s) {
            QVERIFY(QFile::remove(settings));
            QVERIFY(QDir().mkdir(settings));
        } else if (damage == u"sealed"_s) {
            // The sealed form over 40 bytes (a nonce and a tag) that no key
            // opens; there is no key at all yet.
            f.file.setCell(3, DetailColumn::PrivilegePassword,
                           u"tvs1:"_s + QString::fromLatin1(QByteArray(40, 'x').toBase64()));
            f.writeSettings();
        } else {
            QVERIFY(QFile::remove(mutes));
            QVERIFY(QDir().mkdir(mutes));
        }
        const BotDetails before = f.state().Details;

        QVERIFY(!SettingsReload(*f.fleet).reload([] { return QList<int>{2, 3, 4}; }));
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
            for (int column = 1; column <= DetailColumn::Count; ++column)
                QCOMPARE(f.state().Details.cell(slot, column), before.cell(slot, column));
        QCOMPARE(f.state().WelcomeMessage, u"Hi"_s);
        QVERIFY(f.state().Mutes.contains(u"Zed"_s));
        QVERIFY(!f.state().Mutes.contains(u"Ann"_s));
        for (int slot : {2, 3, 4})
            QVERIFY(!f.sessionTouched(slot));
        QCOMPARE(f.notifier.messages.size(), 1);
        const QString message = f.notifier.messages.constFirst();
        QVERIFY2(message.startsWith(u"Nothing was reloaded: "_s) && message.contains(told),
                 qPrintable(message));
        QCOMPARE(f.notifier.notes, QStringList());
    }
};

TEVO_TEST_CLASS(SettingsReloadTest)
#include "settingsreloadtest.moc"
