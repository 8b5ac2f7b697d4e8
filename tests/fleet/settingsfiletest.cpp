/*
 * Saves and loads Settings.ini through a whole fleet and checks the file byte for byte, the values
 * that come back and the messages the operator gets. Most tests press Apply in one fixture, damage
 * or copy its files, and call Form_Load in a second one, which stands for the next start of the
 * program. The file holds nine lines for each slot and then a welcome line, with privilege
 * passwords sealed under a key kept in a folder of its own. A sealed line therefore needs both the
 * file and its key in place before Form_Load.
 */
#include "fleetfixture.h"
#include "oddfiles.h"
#include "testregistry.h"

#include "fleet/private/slotlisttext.h"
#include "fleet/settingslayout.h"
#include "storage/secretkey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <clocale>
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Gives "<missing>" for a file that cannot be opened, so that a comparison tells it from an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY in a helper returns from the helper alone: the failure is recorded, but the
// calling test goes on. The file is closed, and its bytes written out, when the function returns.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Every stored value of every slot, odd ones included, and the status
// column set so that a save that stored it would show.
void fillOddValues(FleetState &state)
{
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        if (slot % 7 == 0)
            continue; // left empty: nine empty lines
        // The column number is part of the value, so a value stored under the wrong slot or column
        // is noticed: slot 1, column 2 holds "s1c2".
        for (const auto &[column, key, label] : SettingsLayout::Fields)
            state.Details.setCell(slot, column, u"s%1c%2"_s.arg(slot).arg(column));
    }
    // Blanks at both ends, a lone blank, "#" signs and accents: a load or save that trimmed, took
    // "#" for a comment or changed the encoding would lose one of them.
    state.Details.setCell(1, DetailColumn::BotName, u"  Zo\u00eb  "_s);
    state.Details.setCell(2, DetailColumn::World, u" "_s);
    state.Details.setCell(3, DetailColumn::LocationDescription, u"#who \u00e9t\u00e9 # "_s);
    state.Details.setCell(4, DetailColumn::PrivilegePassword, u" pass word "_s);
    state.Details.setCell(5, DetailColumn::Status, StatusOnline);
    state.WelcomeMessage = u" Welcome! Say #help for \u00fcber-commands. "_s;
}
// Gives the second fixture the first one's key, as a restart of the same
// user's program finds it.
void shareKey(const FleetFixture &from, FleetFixture &to)
{
    // mkdir fails if the folder exists, so the second fixture must not have made a key before
    // this. The mode is the owner's alone because a key folder that others may write to is
    // refused.
    QVERIFY(QDir().mkdir(to.fleet->config().keyDirectory,
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::copy(QDir(from.fleet->config().keyDirectory).filePath(SecretKey::FileName),
                        QDir(to.fleet->config().keyDirectory).filePath(SecretKey::FileName)));
}

// QFile::copy does not overwrite, so the target must have no settings file yet.
void copySettings(const FleetFixture &from, FleetFixture &to)
{
    QVERIFY(QFile::copy(from.fleet->dataPath(u"Settings.ini"_s), to.fleet->dataPath(u"Settings.ini"_s)));
}
// Gives 0 when stat fails, which no expected mode equals.
unsigned modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}
} // namespace

class SettingsFileTest final : public QObject
{
    Q_OBJECT

private slots:
    void applyThenLoadBringsBackEveryValue()
    {
        FleetFixture saved;
        fillOddValues(saved.state());
        saved.fleet->cmdApply_Click();
        QVERIFY(saved.notifier.messages.isEmpty());

        const QByteArray bytes = readFile(saved.fleet->dataPath(u"Settings.ini"_s));
        // As many CRLF pairs as line feeds, checked two lines below, means that no line ends in a
        // bare LF.
        QCOMPARE(bytes.count("\r\n"), SettingsLayout::LineCount);
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes.count('\n'), SettingsLayout::LineCount);
        // Splitting at LF leaves the CR at the end of each line, hence the "\r" in the expected
        // texts.
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.at(0), QByteArray("s1c1\r"));
        QCOMPARE(lines.at(2), QByteArray("  Zo\xc3\xab  \r"));
        QCOMPARE(lines.at(6), QByteArray("s1c8\r")); // the status column is skipped
        // Indexes count from 0: with nine lines for a slot, slot 7 starts at 9 * 6 = 54.
        QCOMPARE(lines.at(SettingsLayout::LinesPerSlot * 6), QByteArray("\r")); // slot 7 is empty
        // WelcomeLine counts from 1, the list from 0. The literal is broken after \xbc because the
        // "be" of "ber" would be read as more hex digits.
        QCOMPARE(lines.at(SettingsLayout::WelcomeLine - 1), QByteArray(" Welcome! Say #help for \xc3\xbc"
                                                                       "ber-commands. \r"));

        FleetFixture loaded;
        copySettings(saved, loaded);
        shareKey(saved, loaded);
        loaded.fleet->Form_Load();
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            for (const auto &[column, key, label] : SettingsLayout::Fields)
                QCOMPARE(loaded.state().Details.cell(slot, column), saved.state().Details.cell(slot, column));
            // Slot 5 was ONLINE when it was saved; a stored status would show here.
            QCOMPARE(loaded.state().Details.cell(slot, DetailColumn::Status), StatusOffline);
        }
        QCOMPARE(loaded.state().WelcomeMessage, saved.state().WelcomeMessage);
        QVERIFY(loaded.notifier.messages.isEmpty());
        // Notes are a second channel beside the messages; a clean load uses neither.
        QVERIFY(loaded.notifier.notes.isEmpty());
    }

    void passwordsAreNeverStoredInClear()
    {
        FleetFixture f;
        fillOddValues(f.state());
        f.fleet->cmdApply_Click();
        const QByteArray bytes = readFile(f.fleet->dataPath(u"Settings.ini"_s));
        QVERIFY(!bytes.contains("pass word"));
        // The plain password of slot 1, an ordinary value beside slot 4's odd one.
        QVERIFY(!bytes.contains("s1c2"));
        const QList<QByteArray> lines = bytes.split('\n');
        const QByteArray &first = lines.at(1);
        QVERIFY2(first.startsWith("tvs1:"), first.constData());
        // Slot 7 has no password. Its line stays empty instead of holding a sealed empty text.
        QCOMPARE(lines.at(SettingsLayout::LinesPerSlot * 6 + 1),
                 QByteArray("\r")); // an empty password is an empty line
        // A fresh nonce each time: the same password seals differently.
        f.fleet->cmdApply_Click();
        QVERIFY(readFile(f.fleet->dataPath(u"Settings.ini"_s)).split('\n').at(1) != first);

        // The first Apply made the key and its folder. Both must be closed to other users, and the
        // size shows that the file holds the raw key bytes with no encoding or line end.
        const QString key = QDir(f.fleet->config().keyDirectory).filePath(SecretKey::FileName);
        QCOMPARE(modeOf(key), 0600u);
        QCOMPARE(modeOf(f.fleet->config().keyDirectory), 0700u);
        QCOMPARE(QFileInfo(key).size(), SecretKey::Bytes);
    }

    void fileWrittenInClearLoadsAndTheNextApplyProtectsIt()
    {
        FleetFixture f;
        QByteArray clear;
        for (int line = 1; line <= SettingsLayout::LineCount; ++line)
            clear += (line == 2 ? "secret one" : line == 11 ? "tvs:plain" : "") + QByteArray("\r\n");
        writeFile(f.fleet->dataPath(u"Settings.ini"_s), clear);
        f.fleet->Form_Load();
        QCOMPARE(f.state().Details.cell(1, DetailColumn::PrivilegePassword), u"secret one"_s);
        // Close to the sealed form but without its version number: in clear.
        QCOMPARE(f.state().Details.cell(2, DetailColumn::PrivilegePassword), u"tvs:plain"_s);
        QVERIFY(f.notifier.messages.isEmpty());

        f.fleet->cmdApply_Click();
        const QByteArray bytes = readFile(f.fleet->dataPath(u"Settings.ini"_s));
        QVERIFY(!bytes.contains("secret one"));
        QVERIFY(!bytes.contains("tvs:plain"));
        // A third fixture that gets nothing but the file and the key shows that the sealed lines
        // hold the same two texts.
        FleetFixture again;
        copySettings(f, again);
        shareKey(f, again);
        again.fleet->Form_Load();
        QCOMPARE(again.state().Details.cell(1, DetailColumn::PrivilegePassword), u"secret one"_s);
        QCOMPARE(again.state().Details.cell(2, DetailColumn::PrivilegePassword), u"tvs:plain"_s);
    }

    // Files in use hold lines sealed by earlier builds. This one was sealed
    // for slot 1 under the key 0x01, 0x02, ... 0x20: a change to the seal's
    // format or to what it is bound to would leave every stored password
    // unopened, and only this test would tell.
    void passwordSealedByAnEarlierBuildStillOpens()
    {
        FleetFixture f;
        const QString keyDirectory = f.fleet->config().keyDirectory;
        // Folder and key file get the owner-only modes the program demands; with looser ones the
        // load would refuse the key and the test would fail for another reason.
        QVERIFY(QDir().mkdir(keyDirectory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QByteArray key;
        for (int i = 1; i <= SecretKey::Bytes; ++i)
            key += char(i);
        const QString keyFile = QDir(keyDirectory).filePath(SecretKey::FileName);
        writeFile(keyFile, key);
        QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray sealed = "tvs1:AnFFMVOPTztAk2yZl7Zemw+zL4Y0STQynGzjmCDrvYU1TvA9Z/9IaLIOlk2CmeF/";
        // lineOf counts lines from 1, as the loop below does.
        const int passwordLine = SettingsLayout::lineOf(1, DetailColumn::PrivilegePassword);
        QByteArray file;
        for (int line = 1; line <= SettingsLayout::LineCount; ++line)
            file += (line == passwordLine ? sealed : QByteArray()) + "\r\n";
        writeFile(f.fleet->dataPath(u"Settings.ini"_s), file);

        f.fleet->Form_Load();
        QCOMPARE(f.state().Details.cell(1, DetailColumn::PrivilegePassword), u"ann-priv"_s);
        QVERIFY(f.notifier.messages.isEmpty());
    }

    // A sealed line that does not open is no password: each case leaves the
    // slots it hits empty and names them in one message, the rest load.
    void unopenedPasswordsStartEmpty_data()
    {
        // "damage" names what is done to the saved lines or to the key, "reason" the part of the
        // message that must explain it.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        const QString damaged = u"sealed with another key, or the lines are damaged"_s;
        QTest::newRow("damaged line") << u"flip"_s << damaged;
        // Lines that no longer read as Base64, or not as this version's:
        // they were taken as passwords in clear and sealed over on Apply.
        QTest::newRow("last character cut") << u"cut"_s << damaged;
        QTest::newRow("space added at the end") << u"space"_s << damaged;
        QTest::newRow("space added in front") << u"space in front"_s << damaged;
        QTest::newRow("tvs2: in place of tvs1:") << u"tvs2"_s << damaged;
        QTest::newRow("prefix alone") << u"prefix alone"_s << damaged;
        // Both lines are intact and the key is right, but a seal is bound to its slot. Opening
        // fails as it does with a wrong key, so the reason is the same.
        QTest::newRow("lines swapped between slots") << u"swap"_s << u"sealed with another key"_s;
        QTest::newRow("another user's key") << u"other key"_s << u"sealed with another key"_s;
        QTest::newRow("key lost") << u"no key"_s << u"settings.key does not exist"_s;
    }
    void unopenedPasswordsStartEmpty()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        FleetFixture saved;
        fillOddValues(saved.state());
        saved.fleet->cmdApply_Click();
        QList<QByteArray> lines = readFile(saved.fleet->dataPath(u"Settings.ini"_s)).split('\n');
        // Indexes from 0: slot 3 starts at 9 * 2 = 18 and its password is the second line, 19; for
        // slot 8 that is 9 * 7 + 1 = 64.
        const int slot3 = 9 * 2 + 1;
        const int slot8 = 9 * 7 + 1;
        for (int line : {slot3, slot8}) {
            // A reference, so the edits land in the list. With the CR at size() - 1, the last
            // character of the sealed text is at size() - 2, and a blank inserted at size() - 1
            // goes between the two. Index 10 lies behind the five characters of the prefix, so the
            // flip damages the sealed part.
            QByteArray &text = lines[line]; // its CR is last
            if (damage == u"flip"_s)
                text[10] = text[10] == 'A' ? 'B' : 'A';
            else if (damage == u"cut"_s)
                text.remove(text.size() - 2, 1);
            else if (damage == u"space"_s)
                text.insert(text.size() - 1, ' ');
            else if (damage == u"space in front"_s)
                text.prepend(' ');
            else if (damage == u"tvs2"_s)
                text.replace(0, 5, "tvs2:");
            else if (damage == u"prefix alone"_s)
                text = "tvs1:\r";
        }
        if (damage == u"swap"_s) {
            std::swap(lines[slot3], lines[slot8]);
        }
        FleetFixture loaded;
        writeFile(loaded.fleet->dataPath(u"Settings.ini"_s), lines.join('\n'));
        if (damage == u"other key"_s) {
            // Its settings file is not used; the Apply is there to make a valid key that did not
            // seal these lines.
            FleetFixture other;
            other.fillSlot(1);
            other.fleet->cmdApply_Click(); // makes a key of its own
            shareKey(other, loaded);
        } else if (damage != u"no key"_s) {
            shareKey(saved, loaded);
        }
        loaded.fleet->Form_Load();

        // Without the right key no sealed line opens; the other kinds of damage touch slots 3 and
        // 8 alone.
        const bool all = damage == u"other key"_s || damage == u"no key"_s;
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            const bool hit = all || slot == 3 || slot == 8;
            // Slots that had no password, such as 7, compare as empty on either side.
            QCOMPARE(loaded.state().Details.cell(slot, DetailColumn::PrivilegePassword),
                     hit ? QString() : saved.state().Details.cell(slot, DetailColumn::PrivilegePassword));
        }
        // Just the password is lost: the other values of a slot that was hit still load.
        QCOMPARE(loaded.state().Details.cell(3, DetailColumn::BotName), u"s3c3"_s);
        QCOMPARE(loaded.notifier.messages.size(), 1);
        const QString message = loaded.notifier.messages.at(0);
        // Slots 7 and 14 are missing from the list because an empty line has nothing to open and
        // so cannot fail.
        QVERIFY2(message.startsWith(all ? u"The privilege passwords of slots 1 to 6, 8 to 13, 15 to 20,"_s
                                        : u"The privilege passwords of slots 3 and 8 in "_s),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY(message.endsWith(u"They start empty: type them again and press Apply. Until then Apply keeps "
                                 "their lines as they are."_s));

        // Nothing is lost while the key is away: Apply writes the lines back,
        // and once the right key is there again they open.
        loaded.state().Details.setCell(FleetLimits::SlotCount, DetailColumn::PrivilegePassword, u"fresh"_s);
        // The last slot has a newly typed password, so this Apply has to save a new value and keep
        // the unopened lines in the same run.
        loaded.fleet->cmdApply_Click();
        const QList<QByteArray> after = readFile(loaded.fleet->dataPath(u"Settings.ini"_s)).split('\n');
        // Compared as bytes: a kept line is written back as it was read, damage included, and is
        // not sealed a second time.
        QCOMPARE(after.at(slot3), lines.at(slot3));
        QCOMPARE(after.at(slot8), lines.at(slot8));
    }

    // A key file that others could read, or that is not a plain file of
    // ours, is refused by name and no password is written anywhere.
    void unsafeKeyFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("mode 0644") << u"0644"_s << u"may be read by other users"_s;
        QTest::newRow("symbolic link") << u"link"_s << u"is a symbolic link and is not followed"_s;
        QTest::newRow("folder") << u"folder"_s << u"it is a folder"_s;
        QTest::newRow("FIFO") << u"fifo"_s << u"is not a regular file"_s;
        QTest::newRow("not a key") << u"short"_s << u"does not hold a key"_s;
        QTest::newRow("folder writable by others") << u"open folder"_s << u"may be written by other users"_s;
    }
    void unsafeKeyFileIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        FleetFixture f;
        f.fillSlot(1);
        // This first Apply succeeds and makes the key, the folder and the file that the refused
        // one below must leave alone.
        f.fleet->cmdApply_Click();
        const QString folder = f.fleet->config().keyDirectory;
        const QString key = QDir(folder).filePath(SecretKey::FileName);
        const QByteArray before = readFile(f.fleet->dataPath(u"Settings.ini"_s));
        if (kind == u"0644"_s) {
            QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                   QFile::ReadOther));
        } else if (kind == u"open folder"_s) {
            // The key itself keeps its mode here. Whoever may write to the folder could swap the
            // file in it, so the folder's mode counts as well.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::WriteOther | QFile::ExeOther));
        } else {
            // The good key makes room for an object of another kind under the same name. The link
            // leads to a regular file that exists, so it can be refused for nothing but being a
            // link.
            QVERIFY(QFile::remove(key));
            if (kind == u"link"_s)
                QVERIFY(QFile::link(f.fleet->dataPath(u"Settings.ini"_s), key));
            else if (kind == u"folder"_s)
                QVERIFY(QDir().mkdir(key));
            else if (kind == u"fifo"_s)
                QCOMPARE(::mkfifo(QFile::encodeName(key).constData(), 0600), 0);
            else
                writeFile(key, "short");
            // Mode 0600 rules out the "other users" refusal, so the short file is refused for its
            // contents.
            QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
        }
        // A password typed anew, which this Apply would have to seal with the refused key.
        f.state().Details.setCell(1, DetailColumn::PrivilegePassword, u"new secret"_s);
        f.fleet->cmdApply_Click();
        // The whole save is given up, not just the password line: the file is what the first Apply
        // wrote.
        QCOMPARE(readFile(f.fleet->dataPath(u"Settings.ini"_s)), before);
        QCOMPARE(f.notifier.messages.size(), 1);
        const QString message = f.notifier.messages.at(0);
        QVERIFY2(message.contains(key) && message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains(u"no password was written"_s), qPrintable(message));
        // The message may name the key file but must not repeat the password.
        QVERIFY(!message.contains(u"new secret"_s));
    }

    // Settings.ini that is not a regular file of sane size is not read and
    // not waited on: every slot starts empty and one message names it. A
    // link to a regular file is that file.
    void oddSettingsFilesAreNotRead_data()
    {
        QTest::addColumn<OddFile>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << OddFile::Fifo << u"it is not a regular file"_s;
        QTest::newRow("device") << OddFile::Device << u"it is not a regular file"_s;
        QTest::newRow("link to /dev/zero") << OddFile::LinkToDevice << u"it is not a regular file"_s;
        QTest::newRow("folder") << OddFile::Folder << u"it is a folder"_s;
        QTest::newRow("over 1 MiB") << OddFile::Oversized << u"it is larger than 1048576 bytes"_s;
        QTest::newRow("link to a file") << OddFile::LinkToFile << QString();
    }
    void oddSettingsFilesAreNotRead()
    {
        QFETCH(OddFile, kind);
        QFETCH(QString, reason);
        FleetFixture f;
        const QString path = f.fleet->dataPath(u"Settings.ini"_s);
        // A full set of empty lines, then "1001" put in front of the first CRLF, which makes it
        // the citizen number of slot 1.
        QByteArray lines = QByteArray("\r\n").repeated(SettingsLayout::LineCount);
        lines.prepend("1001");
        // Gives an empty text on success, otherwise what went wrong. The limit, 1024 * 1024, is
        // the 1048576 of the expected reason.
        const QString made = makeOddFile(path, kind, 1024 * 1024, lines);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        f.fleet->Form_Load();
        // An empty reason marks the row whose file must load: the link to a regular file.
        if (reason.isEmpty()) {
            QCOMPARE(f.state().Details.cell(1, DetailColumn::CitizenNumber), u"1001"_s);
            QCOMPARE(f.notifier.messages, QStringList());
            return;
        }
        QCOMPARE(f.state().Details.cell(1, DetailColumn::CitizenNumber), QString());
        // The list is compared as a whole, so a second message about the same file would fail too.
        QCOMPARE(
            f.notifier.messages,
            QStringList{u"%1 could not be read (%2); every slot starts empty. Apply would replace it."_s.arg(
                path, reason)});
    }

    // Apply replaces the file with a new one, which belongs to whoever
    // saves: as root it took another user's file from them. The owner,
    // group and mode stay.
    void applyKeepsTheOwnerGroupAndMode()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("this system has no user nobody");
        FleetFixture f;
        const QString path = f.fleet->dataPath(u"Settings.ini"_s);
        writeFile(path, "old\r\n");
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::chown(name.constData(), nobody->pw_uid, nobody->pw_gid), 0);
        // 0604 lets others read but not the group. The usual umasks do not give a new file this
        // mode, so finding it afterwards shows that it was carried over.
        QCOMPARE(::chmod(name.constData(), 0604), 0);
        f.fillSlot(1);
        f.fleet->cmdApply_Click();
        QCOMPARE(f.notifier.messages, QStringList());
        struct stat info = {};
        QCOMPARE(::stat(name.constData(), &info), 0);
        QCOMPARE(info.st_uid, nobody->pw_uid);
        QCOMPARE(info.st_gid, nobody->pw_gid);
        // The mask 07777 takes in the set-id and sticky bits, so a bit added by the save would
        // show.
        QCOMPARE(info.st_mode & 07777, 0604u);
        // Shows that the save took place; an untouched old file would pass the owner and mode
        // checks as well.
        QVERIFY(readFile(path).startsWith("1001\r\n"));
    }

    // A file from Windows holds its accents in windows-1252, which is not
    // UTF-8: those lines read as windows-1252, the UTF-8 ones as UTF-8.
    void windows1252FileLoadsItsAccents()
    {
        // setlocale returns a pointer into storage that a later call may overwrite, so the name is
        // copied. The locale belongs to the whole process, and the guard puts it back for the
        // tests that follow, even after a failed check.
        const QByteArray saved = std::setlocale(LC_CTYPE, nullptr);
        const auto restore = qScopeGuard([&] { std::setlocale(LC_CTYPE, saved.constData()); });
        std::setlocale(LC_CTYPE, "C");
        FleetFixture f;
        QByteArray contents = QByteArray("\r\n").repeated(SettingsLayout::LineCount);
        // Seven lines take the place of the first CRLF: number, password, name, world, two empty
        // ones and the description. The name and world hold bytes that are not valid UTF-8, the
        // description is UTF-8.
        contents.replace(0, 2, "1\r\n\r\nFran\xe7ois\r\nCaf\xe9 \x80\r\n\r\n\r\nZo\xc3\xab\r\n");
        writeFile(f.fleet->dataPath(u"Settings.ini"_s), contents);
        f.fleet->Form_Load();
        QCOMPARE(f.state().Details.cell(1, DetailColumn::BotName), u"Fran\u00e7ois"_s);
        // Byte 0x80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so
        // this line tells the two apart.
        QCOMPARE(f.state().Details.cell(1, DetailColumn::World), u"Caf\u00e9 \u20ac"_s);
        QCOMPARE(f.state().Details.cell(1, DetailColumn::LocationDescription), u"Zo\u00eb"_s);
        QVERIFY(f.notifier.messages.isEmpty());
    }

    // A value the file cannot hold exactly is not saved as "?": Apply saves
    // nothing, names each such value, and a corrected value saves.
    void applyRefusesValuesTheFileCannotHold()
    {
        const QByteArray saved = std::setlocale(LC_CTYPE, nullptr);
        const auto restore = qScopeGuard([&] { std::setlocale(LC_CTYPE, saved.constData()); });
        // Values are saved in the character set of the locale, so the test needs one that lacks
        // some characters.
        if (!std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"))
            QSKIP("locale not installed (scripts/install-deps.sh builds it)");
        FleetFixture f;
        const QString path = f.fleet->dataPath(u"Settings.ini"_s);
        // Known contents, so that a save that wrote something would show.
        writeFile(path, "old\r\n");
        f.state().Details.setCell(3, DetailColumn::BotName, u"Zo\u00eb"_s); // Latin-1 holds it
        f.state().Details.setCell(4, DetailColumn::World, u"\u041c\u0438\u0440"_s);
        f.state().Details.setCell(5, DetailColumn::PrivilegePassword, u"\u2603"_s); // sealed as UTF-8
        // The file has one line for a value, so a text with a line break in it cannot be read back
        // as it was.
        f.state().WelcomeMessage = u"Hi\r\nthere"_s;
        f.fleet->cmdApply_Click();
        QCOMPARE(readFile(path), QByteArray("old\r\n"));
        // Slot 3's name and slot 5's password are not in the message: the character set holds the
        // one, and the other is sealed.
        QCOMPARE(
            f.notifier.messages,
            QStringList{
                u"The settings could not be saved to %1 (its character set ISO-8859-1 cannot hold the "
                "World of slot 4, the welcome message exactly). They hold until the program is closed."_s.arg(
                    path)});

        f.state().Details.setCell(4, DetailColumn::World, u"Mir"_s);
        f.state().WelcomeMessage = u"Hi"_s;
        f.fleet->cmdApply_Click();
        // Still the one message from the first Apply: the corrected save adds none.
        QCOMPARE(f.notifier.messages.size(), 1);
        // Index 9 * 2 + 2 = 20 is the name of slot 3, and \xeb is its accented letter as the
        // single byte of ISO-8859-1.
        QCOMPARE(readFile(path).split('\n').at(9 * 2 + 2), QByteArray("Zo\xeb\r"));
    }

    // The old file stays byte for byte whenever the new one cannot be
    // written whole; the values stay in memory and the operator is told once.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("disk full") << u"full"_s;
        QTest::newRow("read-only folder") << u"read-only"_s;
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, how);
        // Root passes over folder modes, so the save would succeed and the case could not be
        // shown.
        if (how == u"read-only"_s && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        FleetFixture f;
        const QString path = f.fleet->dataPath(u"Settings.ini"_s);
        const QByteArray old = QByteArray("old\r\n").repeated(SettingsLayout::LineCount);
        writeFile(path, old);
        fillOddValues(f.state());

        struct rlimit saved = {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Called by hand before the file is checked and again by the guard, which does no harm
        // since it sets the same values. The guard covers a check that fails in between, and being
        // declared after f it runs while f's folder still exists.
        const auto restore = [&] {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            QFile::setPermissions(f.dataDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        const auto guard = qScopeGuard(restore);
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error that the save can report.
        if (how == u"full"_s) {
            // A file size limit fails the write as a full disk does.
            std::signal(SIGXFSZ, SIG_IGN);
            // The soft limit alone is lowered. The hard one stays, so restore can raise the soft
            // one again without root.
            struct rlimit small = saved;
            // The new settings are far longer than 100 bytes, so the save breaks off partway.
            small.rlim_cur = 100;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            // Without write permission on the folder no new file can be created in it, though the
            // old one could still be read.
            QVERIFY(QFile::setPermissions(f.dataDir.path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        f.fleet->cmdApply_Click();
        // Needed before the checks below, which must not run under the small limit or with the
        // folder closed.
        restore();

        QCOMPARE(readFile(path), old);
        QCOMPARE(f.notifier.messages.size(), 1);
        QVERIFY(
            f.notifier.messages.at(0).startsWith(u"The settings could not be saved to "_s + path + u" ("_s));
        QCOMPARE(f.state().Details.cell(1, DetailColumn::BotName), u"  Zo\u00eb  "_s);
        // The listing shows the old file alone: no half-written copy is left beside it.
        QCOMPARE(QDir(f.dataDir.path()).entryList(QDir::Files), QStringList{u"Settings.ini"_s});
    }

    // What the operator is told to do names the way this front end saves:
    // the window's Apply, or the settings commands where no window exists.
    void messagesNameHowTheFrontEndSaves_data()
    {
        // "situation" is what the test sets up, "told" the words that this front end must use for
        // it.
        QTest::addColumn<SettingsSaver>("saver");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("told");
        const SettingsSaver apply = SettingsSaver::ApplyButton;
        const SettingsSaver commands = SettingsSaver::SettingsCommands;
        QTest::newRow("no file, window") << apply << u"missing"_s << u"until Apply saves the settings."_s;
        QTest::newRow("no file, command line") << commands << u"missing"_s << u"until --set saves a value."_s;
        QTest::newRow("unreadable, window") << apply << u"unreadable"_s << u"Apply would replace it."_s;
        QTest::newRow("unreadable, command line")
            << commands << u"unreadable"_s << u"; every slot starts empty."_s;
        QTest::newRow("sealed, key missing, window")
            << apply << u"unopened"_s << u"type them again and press Apply."_s;
        QTest::newRow("sealed, key missing, command line")
            << commands << u"unopened"_s << u"set them again with --password-stdin SLOT."_s;
        QTest::newRow("save fails, window")
            << apply << u"unsaved"_s << u"They hold until the program is closed."_s;
        QTest::newRow("save fails, command line") << commands << u"unsaved"_s << u"a directory)."_s;
    }
    void messagesNameHowTheFrontEndSaves()
    {
        QFETCH(SettingsSaver, saver);
        QFETCH(QString, situation);
        QFETCH(QString, told);
        FleetFixture f(QLocale(QLocale::English, QLocale::UnitedStates), saver);
        const QString path = f.fleet->dataPath(u"Settings.ini"_s);
        if (situation == u"unreadable"_s || situation == u"unsaved"_s) {
            // A folder under the file's name fails both reading and writing, and does so for root
            // as well.
            QVERIFY(QDir().mkdir(path)); // neither read nor written as a file
        } else if (situation == u"unopened"_s) {
            FleetFixture other;
            // Three slots in a row, so that the message has to name them as "slots 2 to 4".
            for (int slot : {2, 3, 4})
                other.fillSlot(slot);
            other.fleet->cmdApply_Click();
            copySettings(other, f); // without its key
        }
        f.fleet->Form_Load();
        if (situation == u"unsaved"_s) {
            // Form_Load has already reported the folder as unreadable; that message is dropped so
            // that the failed save is judged alone.
            f.notifier.messages.clear();
            f.fleet->cmdApply_Click();
        }
        // The text may come as a message or as a note depending on the situation, so both lists
        // are searched and together must hold exactly one.
        const QString said = (f.notifier.messages + f.notifier.notes).join(u'\n');
        QCOMPARE((f.notifier.messages + f.notifier.notes).size(), 1);
        QVERIFY2(said.contains(told), qPrintable(said));
        // No window words where there is no window, no options in a window.
        if (saver == SettingsSaver::ApplyButton)
            QVERIFY2(!said.contains(u"--"_s), qPrintable(said));
        else
            QVERIFY2(!said.contains(u"Apply"_s) && !said.contains(u"press"_s), qPrintable(said));
        if (situation == u"unopened"_s)
            QVERIFY2(said.startsWith(u"The privilege passwords of slots 2 to 4 in "_s), qPrintable(said));
    }

    void slotListsReadAsWords_data()
    {
        // The name ends in an underscore because "slots" is a macro of Qt.
        QTest::addColumn<QList<int>>("slots_");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QList<int>{7} << u"slot 7"_s;
        QTest::newRow("two apart") << QList<int>{3, 8} << u"slots 3 and 8"_s;
        // Two neighbours are joined by "and"; "to" begins at three in a row.
        QTest::newRow("two in a row") << QList<int>{3, 4} << u"slots 3 and 4"_s;
        QTest::newRow("a run") << QList<int>{1, 2, 3} << u"slots 1 to 3"_s;
        // The run 10 to 12 stays one item among the commas, while 20 and 21 are two items, the
        // last of which gets the "and".
        QTest::newRow("runs and singles") << QList<int>{1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 20, 21}
                                          << u"slots 1 to 6, 8, 10 to 12, 20 and 21"_s;
    }
    void slotListsReadAsWords()
    {
        QFETCH(QList<int>, slots_);
        QTEST(slotListText(slots_), "text");
    }
};

TEVO_TEST_CLASS(SettingsFileTest)
#include "settingsfiletest.moc"
