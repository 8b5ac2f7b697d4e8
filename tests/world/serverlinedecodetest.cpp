/*
 * Feeds literal JSON lines to decodeServerLine and checks both its verdict and the ServerMessage
 * it fills in. Rows from each _data function go through the test of the same name, with a new
 * message for each row. One test follows chat text through escapes, UTF-8 and duplicate members,
 * the next sorts lines into accepted, wrongly typed and not JSON. The last passes a ChatScreen
 * callback, which can claim a chat line before its text is kept.
 */
#include "testregistry.h"
#include "world/protocolmessages.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The lean decoder of server lines on the shapes and corners of JSON that
// matter: what a line says must come out exactly, what breaks the contract
// must be told apart from what is not JSON at all.
class ServerLineDecodeTest final : public QObject
{
    Q_OBJECT

private slots:
    // Rows that spell out a whole line must repeat session 5 and name Ann, because the test checks
    // both for every row. In the event name row the literal is broken before "chat" since c is a
    // hex digit and would otherwise be taken into the \xbf escape.
    void decodesChatText_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        // The argument is spliced in as it stands, its JSON quotes included, so a row decides how
        // its text is escaped and may even add further members after it.
        auto chat = [](const QByteArray &quotedText) {
            return "{\"ev\":\"chat\",\"session\":5,\"name\":\"Ann\",\"text\":" + quotedText + "}";
        };
        QTest::newRow("plain") << chat("\"hello\"") << u"hello"_s;
        QTest::newRow("escapes") << chat("\"a\\\"b\\\\c\\/d\\n\\t\\u00e9\\ud83d\\ude00\"")
                                 << u"a\"b\\c/d\n\t\u00e9\U0001F600"_s;
        QTest::newRow("raw UTF-8") << chat("\"gr\xc3\xbc\xc3\x9f dich\"") << u"gr\u00fc\u00df dich"_s;
        // Found by the fuzzer: a byte-order mark inside a text is a character.
        QTest::newRow("mark after an escape") << chat("\"\\\"\xef\xbb\xbfthere\"") << u"\"\ufeffthere"_s;
        // The same three bytes as in the row above, but here they open the text and vanish, while
        // after an escaped quote they stay as U+FEFF.
        QTest::newRow("mark first, no escapes: dropped as QJsonDocument does")
            << chat("\"\xef\xbb\xbfthere\"") << u"there"_s;
        // An unknown member comes before ev, so the decoder cannot rely on ev being first, and its
        // nested brackets must be skipped in balance to find the next member.
        QTest::newRow("unknown members skipped")
            << "{\"x1\":[1,{\"a\":[true,null]}],\"ev\":\"chat\",\"session\":5,\"name\":\"Ann\",\"text\":\"hi\",\"more\":{}}"_ba
            << u"hi"_s;
        // The spliced argument closes the first text and opens a second, giving
        // "text":"one","text":"two" in one object.
        QTest::newRow("the last of two wins") << chat("\"one\",\"text\":\"two\"") << u"two"_s;
        // Found by the fuzzer: an event name read as QJsonDocument reads it.
        QTest::newRow("mark first in the event name")
            << "{\"ev\":\"\xef\xbb\xbf"
               "chat\",\"session\":5,\"name\":\"Ann\",\"text\":\"hi\"}"_ba
            << u"hi"_s;
        QTest::newRow("escaped member name")
            << "{\"ev\":\"chat\",\"session\":5,\"name\":\"Ann\",\"t\\u0065xt\":\"hi\"}"_ba << u"hi"_s;
    }
    void decodesChatText()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, text);
        ServerMessage message;
        // The verdict is compared first because a failed QCOMPARE returns from the test, so the
        // fields are looked at only after a successful decode.
        QCOMPARE(decodeServerLine(line, message), DecodeResult::Ok);
        QCOMPARE(message.kind, ServerMessage::Kind::Chat);
        QCOMPARE(message.text, text);
        QCOMPARE(message.name, u"Ann"_s);
        QCOMPARE(message.session, 5);
    }

    void tellsBadFieldsFromBrokenLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("result");
        // Ok also covers lines with nothing known in them, BadField is valid JSON whose known
        // member has the wrong type or range, and NotAnObject is malformed JSON or a top level
        // that is no object.
        const int ok = int(DecodeResult::Ok);
        const int bad = int(DecodeResult::BadField);
        const int broken = int(DecodeResult::NotAnObject);
        // An integer field is judged by value, not spelling: 1.0 is 1 and 1e1 is 10, while 0.5 in
        // the next row has no integer value.
        QTest::newRow("integral double") << "{\"re\":1.0,\"rc\":1e1}"_ba << ok;
        QTest::newRow("fraction") << "{\"re\":1,\"rc\":0.5}"_ba << bad;
        // 4294967296 is 2^32, one more than even an unsigned 32-bit integer holds, so it has to be
        // rejected rather than wrapped to 0.
        QTest::newRow("beyond 32 bits") << "{\"re\":4294967296,\"rc\":0}"_ba << bad;
        QTest::newRow("string for a number") << "{\"re\":\"1\",\"rc\":0}"_ba << bad;
        QTest::newRow("reply id null") << "{\"re\":null,\"rc\":0}"_ba << bad;
        QTest::newRow("ev not a string") << "{\"ev\":5}"_ba << bad;
        // Fields the client does not keep still have their types.
        QTest::newRow("avatar number a string")
            << "{\"ev\":\"avatar_add\",\"session\":4,\"name\":\"Ann\",\"av\":\"3\"}"_ba << bad;
        QTest::newRow("chat type a number")
            << "{\"ev\":\"chat\",\"session\":4,\"name\":\"Ann\",\"text\":\"hi\",\"type\":1}"_ba << bad;
        QTest::newRow("universe name a number")
            << "{\"ev\":\"welcome\",\"nonce\":\"00ff\",\"universe\":7}"_ba << bad;
        // An event the client does not know is still Ok, so a new kind of event is not mistaken
        // for a broken line.
        QTest::newRow("unknown event") << "{\"ev\":\"future\",\"x\":[]}"_ba << ok;
        QTest::newRow("no re, no ev") << "{\"hello\":\"there\"}"_ba << ok;
        // The largest double is about 1.8e308, so 1e400 cannot be represented at all. That makes
        // the whole line broken, unlike 2^32 above, which is only a bad field.
        QTest::newRow("number out of a double's range") << "{\"re\":1e400,\"rc\":0}"_ba << broken;
        QTest::newRow("unknown escape") << "{\"ev\":\"chat\",\"text\":\"\\q\"}"_ba << broken;
        QTest::newRow("invalid UTF-8") << "{\"ev\":\"named_text\",\"text\":\"\xff\"}"_ba << broken;
        // The bytes ed a0 80 would decode to U+D800, a surrogate, which UTF-8 does not allow to be
        // encoded.
        QTest::newRow("encoded surrogate")
            << "{\"ev\":\"named_text\",\"text\":\"\xed\xa0\x80\"}"_ba << broken;
        QTest::newRow("trailing comma") << "{\"re\":1,\"rc\":0,}"_ba << broken;
        QTest::newRow("garbage after") << "{\"re\":1,\"rc\":0} x"_ba << broken;
        QTest::newRow("array") << "[1,2]"_ba << broken;
        QTest::newRow("empty") << QByteArray() << broken;
        // The outer object counts as a level: 1023 arrays inside it make 1024, the deepest
        // accepted, and the 1024 arrays of the next row make 1025.
        QTest::newRow("deepest nesting allowed")
            << "{\"a\":" + QByteArray(1023, '[') + QByteArray(1023, ']') + "}" << ok;
        QTest::newRow("nesting too deep")
            << "{\"a\":" + QByteArray(1024, '[') + QByteArray(1024, ']') + "}" << broken;
    }
    void tellsBadFieldsFromBrokenLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, result);
        ServerMessage message;
        QCOMPARE(int(decodeServerLine(line, message)), result);
        // A screen that would set every chat line aside changes no verdict
        // on a broken one.
        if (result != int(DecodeResult::Ok))
            QCOMPARE(int(decodeServerLine(line, message,
                                          [](qint32, const QString &, QByteArrayView) { return true; })),
                     result);
    }

    // The screen sees the session, the decoded name and the text as it
    // came; what it sets aside keeps no text, and a text with escapes is
    // never offered to it.
    void screensChatAsRead_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QByteArray>("rawText");
        QTest::newRow("plain text")
            << "{\"ev\":\"chat\",\"session\":7,\"name\":\"[Bot1]\",\"text\":\"Ann:      hi\"}"_ba << true
            << "Ann:      hi"_ba;
        QTest::newRow("UTF-8 kept as it came")
            << "{\"ev\":\"chat\",\"session\":7,\"name\":\"[Bot1]\",\"text\":\"gr\xc3\xbc\xc3\x9f\"}"_ba
            << true << "gr\xc3\xbc\xc3\x9f"_ba;
        QTest::newRow("escaped name decoded")
            << "{\"ev\":\"chat\",\"session\":7,\"name\":\"[Bot\\u0031]\",\"text\":\"x\"}"_ba << true
            << "x"_ba;
        // The line still decodes as Ok; only the screening is skipped, so the message must not
        // come out as ScreenedChat.
        QTest::newRow("escaped text not offered")
            << "{\"ev\":\"chat\",\"session\":7,\"name\":\"[Bot1]\",\"text\":\"a\\nb\"}"_ba << false
            << QByteArray();
        QTest::newRow("not chat") << "{\"ev\":\"named_text\",\"text\":\"[Bot1]: x\"}"_ba << false
                                  << QByteArray();
    }
    void screensChatAsRead()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, offered);
        QFETCH(QByteArray, rawText);
        QByteArray seen;
        QString seenName;
        qint32 seenSession = 0;
        // This screen claims whatever it is offered, so the message kind alone shows whether it
        // was consulted. The text is copied because a QByteArrayView owns no bytes.
        const ChatScreen screen = [&](qint32 session, const QString &name, QByteArrayView text) {
            seenSession = session;
            seenName = name;
            seen = text.toByteArray();
            return true;
        };
        ServerMessage message;
        QCOMPARE(decodeServerLine(line, message, screen), DecodeResult::Ok);
        QCOMPARE(message.kind == ServerMessage::Kind::ScreenedChat, offered);
        // Checked for rows that are not offered too: seen then keeps its initial empty value,
        // which equals their empty rawText.
        QCOMPARE(seen, rawText);
        if (offered) {
            QCOMPARE(seenName, u"[Bot1]"_s);
            QCOMPARE(seenSession, 7);
            QVERIFY(message.text.isEmpty());
        }
    }
};

TEVO_TEST_CLASS(ServerLineDecodeTest)
#include "serverlinedecodetest.moc"
