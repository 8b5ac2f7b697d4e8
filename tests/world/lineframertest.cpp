/*
 * Feeds the line framer byte streams cut in various ways and checks that the same lines come out.
 * append() takes whatever a read delivered, and takeLine() is then called until it has no complete
 * line left. Further tests cover the length limit and long streams, and the last one covers the
 * login proof and its nonce.
 */
#include "world/lineframer.h"
#include "testregistry.h"
#include "world/loginproof.h"

#include <QTest>

class LineFramerTest final : public QObject
{
    Q_OBJECT

private slots:
    void splitsLines_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("one line") << QList<QByteArray>{"{}\n"} << QList<QByteArray>{"{}"};
        QTest::newRow("crlf") << QList<QByteArray>{"{\"a\":1}\r\n"} << QList<QByteArray>{"{\"a\":1}"};
        // The last chunk ends the first line and starts another. That "{}" has no newline yet, so
        // it is not handed out.
        QTest::newRow("split across reads")
            << QList<QByteArray>{"{\"op\":", "\"ping\"}", "\n{}"} << QList<QByteArray>{"{\"op\":\"ping\"}"};
        QTest::newRow("two in one read") << QList<QByteArray>{"a\nb\n"} << QList<QByteArray>{"a", "b"};
        QTest::newRow("lone cr kept inside") << QList<QByteArray>{"a\rb\n"} << QList<QByteArray>{"a\rb"};
    }
    void splitsLines()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        LineFramer framer;
        QList<QByteArray> got;
        for (const QByteArray &chunk : chunks) {
            QVERIFY(framer.append(chunk));
            QByteArray line;
            while (framer.takeLine(line))
                got << line;
        }
        QCOMPARE(got, lines);
    }

    void limitIsInclusiveOfNewline()
    {
        LineFramer fits;
        // The limit counts the newline: MaxLineBytes - 1 characters plus '\n' just fit, and one
        // character more fails.
        QVERIFY(fits.append(QByteArray(LineFramer::MaxLineBytes - 1, 'x') + '\n'));
        QByteArray line;
        QVERIFY(fits.takeLine(line));
        QCOMPARE(line.size(), LineFramer::MaxLineBytes - 1);

        LineFramer tooLong;
        tooLong.append(QByteArray(LineFramer::MaxLineBytes, 'x') + '\n');
        QVERIFY(!tooLong.takeLine(line));
        QVERIFY(tooLong.failed());

        LineFramer unterminated;
        // This much may still become a valid line if a newline comes next. One more ordinary byte
        // rules that out, so append() fails without waiting for the end of the line.
        QVERIFY(unterminated.append(QByteArray(LineFramer::MaxLineBytes - 1, 'x')));
        QVERIFY(!unterminated.append("y"));
    }

    // The framer takes lines from its buffer's front without moving the
    // rest each time, and counts an unfinished line from the new bytes
    // alone; both must still give every line whole, whatever the reads.
    void longStreamsStayWhole_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineBytes");
        QTest::addColumn<int>("readBytes");
        // A readBytes of 0 stands for the whole stream in one read.
        QTest::newRow("many short lines in one read") << 20000 << 3 << 0;
        // Each line takes 101 bytes with its newline, so a read of 4093 bytes ends 53 bytes into
        // its 41st line.
        QTest::newRow("lines across the compaction") << 300 << 100 << 4093;
        QTest::newRow("longest line a byte at a time") << 2 << int(LineFramer::MaxLineBytes) - 1 << 1;
        QTest::newRow("crlf lines in odd reads") << 5000 << 9 << 7;
    }
    void longStreamsStayWhole()
    {
        QFETCH(int, lines);
        QFETCH(int, lineBytes);
        QFETCH(int, readBytes);
        QByteArray stream;
        for (int i = 0; i < lines; ++i) {
            // Pads or cuts the number to the exact width: at width 3, 7 becomes "7xx" and 12345
            // becomes "123". The check below therefore shortens the expected number in the same
            // way.
            QByteArray line = QByteArray::number(i).leftJustified(lineBytes, 'x', true);
            // The '\r' replaces the last padding byte and is stripped by the framer, so a line of
            // 9 bytes comes out with 8.
            if (QByteArray(QTest::currentDataTag()).startsWith("crlf"))
                line.back() = '\r';
            stream += line + '\n';
        }
        const int read = readBytes == 0 ? int(stream.size()) : readBytes;
        LineFramer framer;
        QList<QByteArray> got;
        for (qsizetype at = 0; at < stream.size(); at += read) {
            QVERIFY(framer.append(stream.mid(at, read)));
            QByteArray line;
            while (framer.takeLine(line))
                got << line;
        }
        QCOMPARE(got.size(), lines);
        for (int i = 0; i < lines; ++i)
            QVERIFY(got.at(i).startsWith(QByteArray::number(i).left(lineBytes)));
        QCOMPARE(got.last().size(),
                 QByteArray(QTest::currentDataTag()).startsWith("crlf") ? lineBytes - 1 : lineBytes);
    }

    void proofIsHmacSha256OfNonce()
    {
        // RFC 4231 test case 2: key "Jefe", data "what do ya want for nothing?".
        QCOMPARE(loginProof(QStringLiteral("Jefe"), "what do ya want for nothing?"),
                 QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
        QVERIFY(proofsEqual("abc", "abc"));
        QVERIFY(!proofsEqual("abc", "abd"));
        // A proof that is only the beginning of the other does not count as equal.
        QVERIFY(!proofsEqual("abc", "ab"));
        const QByteArray nonce = makeNonce();
        QCOMPARE(nonce.size(), 32);
        // Two nonces in a row must differ, or a proof could be used again for a later login.
        QVERIFY(nonce != makeNonce());
    }
};

TEVO_TEST_CLASS(LineFramerTest)
#include "lineframertest.moc"
