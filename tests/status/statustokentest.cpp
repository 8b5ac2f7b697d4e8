/*
 * Runs loadOrCreateStatusToken on paths in temporary directories and checks both what it returns
 * and what it leaves on disk, then checks statusTokenMatches by itself. A function whose name ends
 * in _data fills a table, and the function it is named after runs once for each row. Success is
 * read from an empty error and a filled value, refusal from an empty value and, in the
 * table-driven cases, a reason in the error. The file cases make their own directories, so nothing
 * on disk carries over from one row to the next.
 */
#include "status/private/statustoken.h"
#include "oddfiles.h"
#include "testregistry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class StatusTokenTest final : public QObject
{
    Q_OBJECT

private slots:
    // The first call has to make the missing folders config and config/sub as well as the file. A
    // second call on the same path must give the stored value back, and a call on another path a
    // different one, which shows that the value is neither remade each time nor a constant.
    void madeOnceInAPrivateFileThenKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config/sub/status-page.token"));
        const StatusToken made = loadOrCreateStatusToken(path);
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        QCOMPARE(made.value.size(), 32);
        // fromHex skips characters that are not hex digits and toHex writes lower case, so only
        // lower-case hex digits survive the round trip unchanged. The 32 digits stand for 16
        // bytes.
        QVERIFY(QByteArray::fromHex(made.value).toHex() == made.value);

        struct stat info
        {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also carries. The file must have exactly
        // read and write for its owner.
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("config/sub"))).constData(), &info), 0);
        // Only the bits of group and others are tested here; what the owner may do with the folder
        // is left open.
        QCOMPARE(info.st_mode & 077, 0u);

        QCOMPARE(loadOrCreateStatusToken(path).value, made.value);
        QTemporaryDir other;
        QVERIFY(loadOrCreateStatusToken(other.filePath(QStringLiteral("t"))).value != made.value);
    }

    void badFilesAreRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        // Well-formed content: 32 lower-case hex digits and a newline. In the first two rows only
        // the mode can therefore be the cause of the refusal.
        const QByteArray good = "0123456789abcdef0123456789abcdef\n";
        QTest::newRow("group readable") << good << 0640 << QStringLiteral("may be read by others");
        QTest::newRow("world readable") << good << 0604 << QStringLiteral("may be read by others");
        QTest::newRow("not a token") << QByteArray("hello\n") << 0600
                                     << QStringLiteral("does not hold a token");
        QTest::newRow("upper case") << good.toUpper() << 0600 << QStringLiteral("does not hold a token");
        // trimmed() takes the newline off so that the two digits join the token: 34 valid digits,
        // an even number, wrong only in length.
        QTest::newRow("too long") << good.trimmed() + "00\n"
                                  << 0600 << QStringLiteral("does not hold a token");
        QTest::newRow("empty") << QByteArray() << 0600 << QStringLiteral("does not hold a token");
    }
    void badFilesAreRefusedAndLeftAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("status-page.token"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The mode is set by chmod after the file is written and closed, because the mode a new
        // file gets depends on the umask of the test run.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

        const StatusToken token = loadOrCreateStatusToken(path);
        QVERIFY(token.value.isEmpty());
        QVERIFY2(token.error.contains(reason), qPrintable(token.error));
        // Each row's mode leaves the owner's read bit set, so the file can be opened again to show
        // that the refusal did not rewrite it.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // What is not a regular file of ours is refused at once and left as it
    // is: a FIFO held start-up with --status-listen in open() for ever.
    void oddFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<OddFile>("kind");
        QTest::addColumn<QString>("reason");
        const QString notRegular = QStringLiteral("it is not a regular file");
        const QString link = QStringLiteral("it is a symbolic link and is not followed");
        QTest::newRow("FIFO") << OddFile::Fifo << notRegular;
        // Making a device node takes privilege. Root is therefore expected to meet a device at the
        // path, any other user a symbolic link, and the reason differs with it.
        QTest::newRow("device") << OddFile::Device << (::geteuid() == 0 ? notRegular : link);
        QTest::newRow("folder") << OddFile::Folder << QStringLiteral("it is a folder");
        QTest::newRow("link to /dev/zero") << OddFile::LinkToDevice << link;
        QTest::newRow("link to a token") << OddFile::LinkToFile << link;
    }
    void oddFilesAreRefusedAtOnce()
    {
        QFETCH(OddFile, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("status-page.token"));
        const QString made = makeOddFile(path, kind, 0, "0123456789abcdef0123456789abcdef\n");
        QVERIFY2(made.isEmpty(), qPrintable(made));
        struct stat before = {};
        // lstat describes the entry at the path itself. stat would follow a link and compare its
        // target, so a replaced link could go unnoticed.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

        const StatusToken token = loadOrCreateStatusToken(path);
        QVERIFY(token.value.isEmpty());
        QCOMPARE(token.error, QStringLiteral("cannot use the status token file %1: %2").arg(path, reason));
        struct stat after = {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
        // st_mode holds the file type as well as the permissions. With the same inode number too,
        // the entry was neither swapped for a new file nor given other permissions.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // The link dangles: its target is never made. Opening the path for creation through the link
    // would make the target, which the last check would catch.
    void aLinkIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        const QString path = dir.filePath(QStringLiteral("status-page.token"));
        QVERIFY(QFile::link(target, path));
        QVERIFY(loadOrCreateStatusToken(path).value.isEmpty());
        QVERIFY(!QFile::exists(target));
    }

    void comparison_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << QByteArray("0123456789abcdef0123456789abcdef") << true;
        // This row and the next differ from the token in one digit, at the end and at the start,
        // so a comparison that skips either end fails.
        QTest::newRow("last digit") << QByteArray("0123456789abcdef0123456789abcdee") << false;
        QTest::newRow("first digit") << QByteArray("1123456789abcdef0123456789abcdef") << false;
        QTest::newRow("prefix") << QByteArray("0123456789abcdef") << false;
        QTest::newRow("longer") << QByteArray("0123456789abcdef0123456789abcdef0") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void comparison()
    {
        QFETCH(QByteArray, given);
        QTEST(statusTokenMatches(given, "0123456789abcdef0123456789abcdef"), "matches");
        // An empty expected token must match nothing, not even the empty input of the last row,
        // where both sides are equal. A failed load gives an empty value, which must not let a
        // caller in without a token.
        QVERIFY(!statusTokenMatches(given, QByteArray()));
    }
};

TEVO_TEST_CLASS(StatusTokenTest)
#include "statustokentest.moc"
