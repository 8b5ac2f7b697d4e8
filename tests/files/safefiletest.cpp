/*
 * Checks what SafeFile does with a path that may hold a regular file, nothing, a FIFO, a device, a
 * folder, a link or too many bytes. Seven kinds run under both link policies; a link to a file
 * gets two rows of its own because its outcome depends on the policy. The test puts the object
 * into a fresh temporary folder, reads it whole, opens it for reading and opens it for appending,
 * in that order, since appending creates a missing file. Refusals are compared by their exact
 * reason, open descriptors by blocking state and access.
 */
#include "files/safefile.h"
#include "oddfiles.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>

using namespace Qt::StringLiterals;
using Outcome = SafeFile::Opened::Outcome;

namespace {
// Limit in bytes for readAll and for the oversized file. The "larger than 100 bytes" reason in the
// rows spells the number out, so the two change together.
constexpr qint64 Bound = 100;
const QByteArray Contents = "line\r\n";

// Whether the descriptor blocks again and has the access it was opened for.
bool blocksWith(const SafeFile::Opened &opened, int access)
{
    // F_GETFL gives -1 on a bad descriptor, and -1 has all bits set, so the sign is tested before
    // the flags. O_RDONLY is 0: a reader that had O_APPEND set would fail the comparison too.
    const int status = ::fcntl(opened.file.fd(), F_GETFL);
    return status >= 0 && !(status & O_NONBLOCK) && (status & (O_ACCMODE | O_APPEND)) == access;
}
} // namespace

class SafeFileTest final : public QObject
{
    Q_OBJECT

private slots:
    // Every call returns at once, whatever stands at the path; a FIFO
    // nobody writes to would hold a plain open() or read() for ever.
    void opensOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<SafeFile::Links>("links");
        QTest::addColumn<Outcome>("read");
        QTest::addColumn<Outcome>("append");
        QTest::addColumn<QString>("reason");
        const auto follow = SafeFile::Links::Follow;
        const auto refuse = SafeFile::Links::Refuse;
        const QString notRegular = u"it is not a regular file"_s;
        const QString link = u"it is a symbolic link and is not followed"_s;
        // The first pair spells its type out; the second, in bare braces, is converted to it.
        for (const auto &mode : {std::pair{follow, "following links"}, {refuse, "refusing links"}}) {
            // Plain names, not a structured binding: clang 14 cannot capture those.
            const SafeFile::Links links = mode.first;
            const char *const name = mode.second;
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(u"%1, %2"_s.arg(QLatin1String(what), QLatin1String(name))));
            };
            row("regular file") << u"regular"_s << links << Outcome::Opened << Outcome::Opened << QString();
            // Appending creates the file, so the reason here is compared for the read alone.
            row("missing") << u"missing"_s << links << Outcome::Missing << Outcome::Opened
                           << u"No such file or directory"_s;
            row("FIFO") << u"fifo"_s << links << Outcome::Refused << Outcome::Refused << notRegular;
            // Making a device node takes root. Without it the path is a link to a device, so with
            // links refused the link is what gets reported.
            row("device") << u"device"_s << links << Outcome::Refused << Outcome::Refused
                          << (::geteuid() == 0 || links == follow ? notRegular : link);
            row("folder") << u"folder"_s << links << Outcome::Refused << Outcome::Refused
                          << u"it is a folder"_s;
            row("link to /dev/zero") << u"link to device"_s << links << Outcome::Refused << Outcome::Refused
                                     << (links == follow ? notRegular : link);
            // The bound belongs to readAll; appending takes a file of whatever size.
            row("oversized") << u"oversized"_s << links << Outcome::Refused << Outcome::Opened
                             << u"it is larger than 100 bytes"_s;
        }
        QTest::newRow("link to a file, following links")
            << u"link to file"_s << follow << Outcome::Opened << Outcome::Opened << QString();
        QTest::newRow("link to a file, refusing links")
            << u"link to file"_s << refuse << Outcome::Refused << Outcome::Refused << link;
    }
    void opensOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(SafeFile::Links, links);
        QFETCH(Outcome, read);
        QFETCH(Outcome, append);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file"_s);
        // "regular" and "missing" are not in this table: the first is written below, the second
        // leaves the path empty.
        static const QHash<QString, OddFile> odd{{u"fifo"_s, OddFile::Fifo},
                                                 {u"device"_s, OddFile::Device},
                                                 {u"folder"_s, OddFile::Folder},
                                                 {u"link to device"_s, OddFile::LinkToDevice},
                                                 {u"link to file"_s, OddFile::LinkToFile},
                                                 {u"oversized"_s, OddFile::Oversized}};
        if (kind == u"regular"_s) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(Contents) == Contents.size());
        } else if (odd.contains(kind)) {
            const QString made = makeOddFile(path, odd.value(kind), Bound, Contents);
            QVERIFY2(made.isEmpty(), qPrintable(made));
        }

        const SafeFile::Contents contents = SafeFile::readAll(path, Bound, links);
        QCOMPARE(contents.outcome, read);
        QCOMPARE(contents.reason, reason);
        QCOMPARE(contents.bytes, read == Outcome::Opened ? Contents : QByteArray());

        const SafeFile::Opened reading = SafeFile::openForReading(path, links);
        // openForReading knows no bound, so the oversized file that readAll refuses opens here.
        QCOMPARE(reading.outcome, read == Outcome::Opened || kind == u"oversized"_s ? Outcome::Opened : read);
        QCOMPARE(reading.file.fd() >= 0, reading.ok());
        if (reading.ok())
            QVERIFY(blocksWith(reading, O_RDONLY));

        const SafeFile::Opened appending = SafeFile::openForAppending(path, links);
        QCOMPARE(appending.outcome, append);
        if (appending.ok()) {
            QVERIFY(blocksWith(appending, O_WRONLY | O_APPEND));
            QVERIFY(S_ISREG(appending.info.st_mode));
        } else {
            QCOMPARE(appending.reason, reason);
            // A refused open hands out no descriptor that a caller could write to or would have to
            // close.
            QCOMPARE(appending.file.fd(), -1);
        }
    }
};

TEVO_TEST_CLASS(SafeFileTest)
#include "safefiletest.moc"
