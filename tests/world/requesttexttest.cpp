#include "world/requesttext.h"
#include "testregistry.h"
#include "world/protocolmessages.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// The say and whisper lines built around a text encoded once must be the
// very bytes the general request writer gives, for every character the
// relay may pass on; the universe reads either.
class RequestTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheGeneralWriter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << u"Ann:      hello there"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("quote, backslash, slash") << u"a\"b\\c/d"_s;
        QTest::newRow("named control characters") << u"\b\f\n\r\t"_s;
        QTest::newRow("other control characters") << u"\u0001\u001f\u0000x"_s;
        QTest::newRow("delete stays raw") << u"\u007f"_s;
        QTest::newRow("two and three bytes") << u"gr\u00fc\u00df \u20ac \u4e2d"_s;
        QTest::newRow("a pair: four bytes") << u"\U0001F600 smile"_s;
        QTest::newRow("lone high surrogate") << QString(QChar(char16_t(0xd83d))) + u"x"_s;
        QTest::newRow("lone low surrogate at the end") << u"x"_s + QChar(char16_t(0xde00));
        QTest::newRow("two highs then a low")
            << QString(QChar(char16_t(0xd83d))) + QChar(char16_t(0xd83d)) + QChar(char16_t(0xde00));
        QTest::newRow("mark and replacement") << u"\ufeff\ufffd"_s;
    }
    void matchesTheGeneralWriter()
    {
        QFETCH(QString, text);
        QCOMPARE(RequestText::line("say", 42, {}, RequestText::jsonString(text)),
                 requestLine(u"say"_s, 42, {{u"text"_s, text}}));
        QCOMPARE(RequestText::line("whisper", -7, "\"session\":1234,", RequestText::jsonString(text)),
                 requestLine(u"whisper"_s, -7, {{u"session"_s, 1234}, {u"text"_s, text}}));
    }

    // The kept encoding belongs to one text: another text, even one of the
    // same length in the same buffer, is encoded afresh.
    void cacheFollowsTheText()
    {
        QString text = u"first"_s;
        QCOMPARE(RequestText::cachedJsonString(text), "\"first\""_ba);
        QCOMPARE(RequestText::cachedJsonString(text), "\"first\""_ba);
        text.replace(0, 5, u"other"_s);
        QCOMPARE(RequestText::cachedJsonString(text), "\"other\""_ba);
        QCOMPARE(RequestText::cachedJsonString(QString()), "\"\""_ba);
    }
};

TEVO_TEST_CLASS(RequestTextTest)
#include "requesttexttest.moc"
