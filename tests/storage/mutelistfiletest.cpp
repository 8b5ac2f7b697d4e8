#include "testregistry.h"

#include "storage/mutelistfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QStringList entries(const MuteList &list)
{
    QStringList out;
    for (int k = 1; k <= MuteList::Capacity; ++k)
        out << list.entry(k);
    return out;
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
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
        QCOMPARE(file.readAll(), QByteArray("Ann\r\n spaced \r\n") + QByteArray("\r\n").repeated(98));
    }

    void loads_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("first");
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
        QStringList expected = first;
        while (expected.size() < MuteList::Capacity)
            expected << QString();
        QCOMPARE(entries(list), expected);
    }

    void linesBeyondHundredIgnored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MuteList.txt"_s);
        QByteArray contents;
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

    void failedSaveReportsError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"sub/MuteList.txt"_s);
        MuteList list;
        list.add(u"Ann"_s);
        const TextFile::Write written = MuteListFile::SaveMuteList(list, path); // the folder does not exist
        QVERIFY(!written.ok);
        QVERIFY(!written.reason.isEmpty());

        const QString taken = dir.filePath(u"taken"_s);
        QVERIFY(QDir().mkpath(taken));
        QVERIFY(!MuteListFile::SaveMuteList(list, taken).ok);
        QVERIFY(QFileInfo(taken).isDir());
    }
};

TEVO_TEST_CLASS(MuteListFileTest)
#include "mutelistfiletest.moc"
