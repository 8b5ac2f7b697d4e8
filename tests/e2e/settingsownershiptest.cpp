/*
 * Runs the phonebot binary as a child process on a prepared Settings.ini and checks who owns the
 * file afterwards. initTestCase looks up the user nobody and redirects the configuration folder,
 * and each data row then gets its own data folder. Three rows run as root on a file of nobody's;
 * the fourth runs as nobody on root's file and must fail without changing it. Ownership is
 * compared as text, so a failure prints both sides.
 */
#include "fleet/settingslayout.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
struct Owner
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;

    // As ls -n shows them, for a comparison that prints what differs.
    QString text() const { return u"%1:%2 %3"_s.arg(uid).arg(gid).arg(mode, 4, 8, QChar(u'0')); }
};

QString ownerOf(const QString &path)
{
    // A failed stat gives a text no Owner can produce, so a vanished file fails the comparison.
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return u"<missing>"_s;
    // st_mode also carries the file type: a regular file's 0100640 is masked to 0640.
    return Owner{info.st_uid, info.st_gid, info.st_mode & 07777}.text();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

// The settings commands replace Settings.ini with a new file, which
// belongs to whoever runs them: root setting up another user's fleet took
// the file from its owner. They keep its owner, group and mode, or, when
// they cannot give the new file away, save nothing and say why.
class SettingsOwnershipTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here skips every case of the class.
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("this system has no user nobody");
        // The mode stays 0 because each case picks its own.
        m_nobody = {nobody->pw_uid, nobody->pw_gid, 0};
        // The child inherits this environment, so its configuration stays out of the real user's
        // folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }

    void ownerGroupAndModeAreKept_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("byNobody");
        QTest::newRow("--set by root") << QStringList{u"--set"_s, u"1.name=Kept"_s} << QByteArray() << false;
        QTest::newRow("--apply by root") << QStringList{u"--apply"_s} << QByteArray() << false;
        QTest::newRow("--password-stdin by root")
            << QStringList{u"--password-stdin"_s, u"1"_s} << QByteArray("pw\n") << false;
        // nobody may write root's file but cannot give a new one to root.
        QTest::newRow("--set by nobody, refused")
            << QStringList{u"--set"_s, u"1.name=Kept"_s} << QByteArray() << true;
    }
    void ownerGroupAndModeAreKept()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(bool, byNobody);
        QTemporaryDir data;
        const QString path = QDir(data.path()).filePath(u"Settings.ini"_s);
        QFile file(path);
        // The first line holds 1001 and the others are empty, LineCount lines in all.
        const QByteArray before = "1001\r\n" + QByteArray("\r\n").repeated(SettingsLayout::LineCount - 1);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        file.close();
        const Owner owner = byNobody ? Owner{0, 0, 0666} : Owner{m_nobody.uid, m_nobody.gid, 0640};
        QCOMPARE(::chown(QFile::encodeName(path).constData(), owner.uid, owner.gid), 0);
        // An explicit chmod sets the exact mode, whatever the umask left at creation.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), owner.mode), 0);
        // QTemporaryDir admits its owner alone; nobody must be able to enter it and create files
        // there.
        if (byNobody)
            QCOMPARE(::chmod(QFile::encodeName(data.path()).constData(), 0777), 0);

        QStringList command{QStringLiteral(TEVO_PHONEBOT_BIN), u"--data-dir"_s, data.path()};
        command += arguments;
        // Clearing the groups drops root's supplementary ones, which would otherwise survive the
        // change of user.
        if (byNobody)
            command = QStringList{u"--reuid=%1"_s.arg(m_nobody.uid), u"--regid=%1"_s.arg(m_nobody.gid),
                                  u"--clear-groups"_s} +
                      command;
        QProcess process;
        // takeFirst removes the program from the same list that start receives by reference,
        // leaving just its arguments.
        process.start(byNobody ? u"setpriv"_s : command.takeFirst(), command);
        QVERIFY(process.waitForStarted(5000));
        process.write(input);
        // Ends the child's standard input, so a read to the end cannot hang.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(10000));
        const QByteArray errors = process.readAllStandardError();

        QCOMPARE(ownerOf(path), owner.text());
        // A visible temporary file left beside the settings fails here.
        QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{u"Settings.ini"_s});
        if (byNobody) {
            QCOMPARE(process.exitCode(), 1);
            QVERIFY2(errors.contains("(its owner root (0) and group root (0) cannot be kept: Operation not "
                                     "permitted)"),
                     errors.constData());
            QCOMPARE(readFile(path), before);
        } else {
            QVERIFY2(process.exitCode() == 0, errors.constData());
            // --apply may leave the bytes as they were; the other commands must change them. An
            // unreadable file would pass this line but fails the next.
            QVERIFY(readFile(path) != before || arguments == QStringList{u"--apply"_s});
            QVERIFY(readFile(path).startsWith("1001\r\n"));
        }
    }

private:
    QTemporaryDir m_config;
    Owner m_nobody;
};

TEVO_TEST_CLASS(SettingsOwnershipTest)
#include "settingsownershiptest.moc"
