/*
 * Checks that a mute list survives the trip to its text file and back. Position carries meaning:
 * line k is entry k, an empty line is a free entry, and a save writes all hundred lines. Loading
 * replaces what the list held, even when the file is missing or unreadable, so several tests first
 * add the name "stale" to see it vanish. The expected lists are padded to the full capacity so
 * that free entries are compared too.
 */
#include "testregistry.h"

#include "storage/mutelistfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Entries are numbered from 1, so entry k lands at index k - 1. Free entries come out as empty
// strings and the result has Capacity items, which makes gaps visible in a comparison.
QStringList entries(const MuteList &list)
{
    QStringList out;
    for (int k = 1; k <= MuteList::Capacity; ++k)
        out << list.entry(k);
    return out;
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    // The file closes when this goes out of scope, so the bytes are written out before the caller
    // loads them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class MuteListFileTest final : public QObject
{
    Q_OBJECT

private slots:
    void savesHundredCrLfLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MuteList.txt"_s);
        MuteList list;
        list.add(u"Ann"_s);
        list.add(u" spaced "_s);
        QVERIFY(MuteListFile::SaveMuteList(list, path).ok);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Two names and 98 empty lines make the hundred, and the spaces around the second name are
        // kept.
        QCOMPARE(file.readAll(), QByteArray("Ann\r\n spaced \r\n") + QByteArray("\r\n").repeated(98));
    }

    void loads_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("first");
        // Three lines and 97 empty ones fill the file exactly; the empty second line must stay a
        // gap and not pull B forward.
        QTest::newRow("hand-edited gaps kept")
            << QByteArray("A\r\n\r\nB\r\n") + QByteArray("\r\n").repeated(97)
            << QStringList{u"A"_s, QString(), u"B"_s, QString()};
        QTest::newRow("short file") << QByteArray("A\r\nB\r\n") << QStringList{u"A"_s, u"B"_s, QString()};
        QTest::newRow("empty file") << QByteArray() << QStringList{QString()};
        QTest::newRow("lone LF ends") << QByteArray("A\nB\n") << QStringList{u"A"_s, u"B"_s, QString()};
    }
    void loads()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, first);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MuteList.txt"_s);
        writeRaw(path, contents);
        MuteList list;
        list.add(u"stale"_s);
        MuteListFile::LoadMuteList(list, path);
        // A row lists only the leading entries; the rest must be empty up to Capacity.
        QStringList expected = first;
        while (expected.size() < MuteList::Capacity)
            expected << QString();
        QCOMPARE(entries(list), expected);
        // The bytes alone, as the fuzzer feeds them, read the same.
        MuteList parsed;
        parsed.add(u"stale"_s);
        QCOMPARE(MuteListFile::parseMuteList(parsed, contents), TextFile::Read::Outcome::Read);
        QCOMPARE(entries(parsed), expected);
    }

    void linesBeyondHundredIgnored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MuteList.txt"_s);
        QByteArray contents;
        // N1 to N105 is five lines too many: N100 is the last one kept, and the list is then full,
        // so add refuses another name.
        for (int k = 1; k <= 105; ++k)
            contents += "N" + QByteArray::number(k) + "\r\n";
        writeRaw(path, contents);
        MuteList list;
        MuteListFile::LoadMuteList(list, path);
        QCOMPARE(list.entry(100), u"N100"_s);
        QVERIFY(!list.contains(u"N101"_s));
        QVERIFY(!list.add(u"more"_s));
    }

    void gapFilledByNextName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MuteList.txt"_s);
        writeRaw(path, "A\r\n\r\nB\r\n");
        MuteList list;
        MuteListFile::LoadMuteList(list, path);
        QVERIFY(list.add(u"C"_s));
        // C takes the free entry 2, and B stays at 3 instead of moving up.
        QCOMPARE(entries(list).mid(0, 4), (QStringList{u"A"_s, u"C"_s, u"B"_s, QString()}));
    }

    void missingFileGivesEmptyList()
    {
        QTemporaryDir dir;
        MuteList list;
        list.add(u"stale"_s);
        MuteListFile::LoadMuteList(list, dir.filePath(u"absent.txt"_s));
        QCOMPARE(entries(list), QStringList(MuteList::Capacity, QString()));
    }

    // Names from a Windows file survive a save, and a line break inside a
    // name cannot split the file and shift the entries behind it.
    void saveKeepsEveryEntryOnItsLine()
    {
        const QByteArray saved = std::setlocale(LC_CTYPE, nullptr);
        // A failing QVERIFY returns from the test early, so the locale is restored by a guard and
        // not by a last statement.
        const auto restore = qScopeGuard([&] { std::setlocale(LC_CTYPE, saved.constData()); });
        std::setlocale(LC_CTYPE, "C");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MuteList.txt"_s);
        // EB is not valid UTF-8 here and is read as windows-1252, while the second line is valid
        // UTF-8; one file may mix both.
        writeRaw(path, "Zo\xeb\r\nFran\xc3\xa7ois\r\n");
        MuteList list;
        MuteListFile::LoadMuteList(list, path);
        QCOMPARE(list.entry(1), u"Zo\u00eb"_s);
        QCOMPARE(list.entry(2), u"Fran\u00e7ois"_s);
        // CR and LF are each replaced by a space on saving, so "A\r\nB\nC" becomes "A  B C" with
        // two spaces after A.
        list.add(u"A\r\nB\nC"_s);
        list.add(u"D"_s);
        QVERIFY(MuteListFile::SaveMuteList(list, path).ok);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Zo\xc3\xab\r\nFran\xc3\xa7ois\r\nA  B C\r\nD\r\n") +
                                     QByteArray("\r\n").repeated(96));
    }

    // Anything but a regular file of sane size is unreadable, at once.
    void oddFilesAreUnreadable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // A blocking open of a FIFO waits for a writer and /dev/zero never ends, so a loader that
        // simply read them would hang here instead of failing.
        QTest::newRow("FIFO") << u"fifo"_s << u"it is not a regular file"_s;
        QTest::newRow("link to /dev/zero") << u"zero"_s << u"it is not a regular file"_s;
        QTest::newRow("folder") << u"folder"_s << u"it is a folder"_s;
        // The reason spells out the limit, so a change of TextFile::MaxBytes needs this text
        // changed too. The file made for this row is one byte larger than the limit.
        QTest::newRow("too large") << u"large"_s << u"it is larger than 1048576 bytes"_s;
    }
    void oddFilesAreUnreadable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MuteList.txt"_s);
        if (kind == u"fifo"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"zero"_s)
            QVERIFY(QFile::link(u"/dev/zero"_s, path));
        else if (kind == u"folder"_s)
            QVERIFY(QDir().mkdir(path));
        else
            writeRaw(path, QByteArray(TextFile::MaxBytes + 1, '\n'));
        MuteList list;
        list.add(u"stale"_s);
        QString why;
        QCOMPARE(MuteListFile::LoadMuteList(list, path, &why), TextFile::Read::Outcome::Unreadable);
        QCOMPARE(why, reason);
        // An unreadable file empties the list as well; the old names do not stay.
        QVERIFY(!list.contains(u"stale"_s));
    }

    void failedSaveReportsError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"sub/MuteList.txt"_s);
        MuteList list;
        list.add(u"Ann"_s);
        const TextFile::Write written = MuteListFile::SaveMuteList(list, path); // the folder does not exist
        QVERIFY(!written.ok);
        QVERIFY(!written.reason.isEmpty());

        // Here a folder already has the file's name: the save must fail and leave the folder in
        // place.
        const QString taken = dir.filePath(u"taken"_s);
        QVERIFY(QDir().mkpath(taken));
        QVERIFY(!MuteListFile::SaveMuteList(list, taken).ok);
        QVERIFY(QFileInfo(taken).isDir());
    }
};

TEVO_TEST_CLASS(MuteListFileTest)
#include "mutelistfiletest.moc"
