/*
 * Checks how AnsiText turns text into bytes and back, and how it splits bytes into lines. The
 * result depends on LC_CTYPE, which belongs to the whole process, so a case sets its locale before
 * it calls AnsiText. The locale found at the start is put back after each case, so that none leaks
 * into the next.
 */
#include "storage/ansitext.h"
#include "testregistry.h"

#include <QTest>

#include <clocale>

using namespace Qt::StringLiterals;

namespace {
constexpr const char *Latin1Locale = "de_DE.ISO-8859-1";

// Switches LC_CTYPE for one case; false when this machine lacks the locale.
bool useLocale(const QString &name)
{
    // A failed setlocale returns null and leaves the current locale as it was, so the caller can
    // skip without undoing anything.
    return std::setlocale(LC_CTYPE, name.toLatin1().constData()) != nullptr;
}
} // namespace

// The files' character set follows LC_CTYPE: UTF-8 for a UTF-8 locale and
// for the C locale, the named set for a legacy locale.
class AnsiTextTest final : public QObject
{
    Q_OBJECT

private slots:
    // A null name only asks for the current locale. The returned string may be overwritten by a
    // later setlocale, hence the copy in a QByteArray.
    void initTestCase() { m_saved = std::setlocale(LC_CTYPE, nullptr); }
    void cleanup() { std::setlocale(LC_CTYPE, m_saved.constData()); }

    void encodes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("held");
        QTest::newRow("C is UTF-8") << u"C"_s << u"Zo\u00eb \u2603"_s << QByteArray("Zo\xc3\xab \xe2\x98\x83")
                                    << true;
        // The expected bytes are split into two literals because a hex escape takes in every hex
        // digit that follows: "\x80b" would be read as one escape.
        QTest::newRow("C: emoji") << u"C"_s << u"a\U0001F600b"_s
                                  << QByteArray("a\xf0\x9f\x98\x80"
                                                "b")
                                  << true;
        QTest::newRow("UTF-8 locale") << u"C.UTF-8"_s << u"\u00e9"_s << QByteArray("\xc3\xa9") << true;
        QTest::newRow("Latin-1 holds")
            << QString::fromLatin1(Latin1Locale) << u"Zo\u00eb"_s << QByteArray("Zo\xeb") << true;
        // The euro sign and the en dash are not in ISO-8859-1 and become one "?" each, while
        // U+00E9 is byte E9 and the line end passes through.
        QTest::newRow("Latin-1 lacks some")
            << QString::fromLatin1(Latin1Locale) << u"\u20ac\u00e9\u2013x\r\n"_s << QByteArray("?\xe9?x\r\n")
            << false;
        // The emoji is two QChars, yet it must give one "?", not two.
        QTest::newRow("Latin-1: surrogate pair is one character")
            << QString::fromLatin1(Latin1Locale) << u"a\U0001F600b"_s << QByteArray("a?b") << false;
        QTest::newRow("plain ASCII") << QString::fromLatin1(Latin1Locale) << u"Ann:\thello"_s
                                     << QByteArray("Ann:\thello") << true;
        // A "?" in the output does not prove a loss, so canHold cannot be judged by searching the
        // encoded bytes for one.
        QTest::newRow("a literal ? is held")
            << QString::fromLatin1(Latin1Locale) << u"who?"_s << QByteArray("who?") << true;
    }
    void encodes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        if (!useLocale(locale))
            QSKIP("locale not installed (scripts/install-deps.sh builds it)");
        QTEST(AnsiText::encode(text), "bytes");
        QTEST(AnsiText::canHold(text), "held");
    }

    // Bytes that are not valid in the set come from Windows: windows-1252.
    void decodes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << u"C"_s << QByteArray("Zo\xc3\xab") << u"Zo\u00eb"_s;
        // EB before a space, a lone 80 and E7 before "o" are not valid UTF-8, so they are read as
        // windows-1252.
        QTest::newRow("windows-1252 under UTF-8")
            << u"C"_s << QByteArray("Zo\xeb \x80 Fran\xe7ois") << u"Zo\u00eb \u20ac Fran\u00e7ois"_s;
        QTest::newRow("Latin-1") << QString::fromLatin1(Latin1Locale) << QByteArray("Zo\xeb")
                                 << u"Zo\u00eb"_s;
    }
    void decodes()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, bytes);
        if (!useLocale(locale))
            QSKIP("locale not installed (scripts/install-deps.sh builds it)");
        QTEST(AnsiText::decode(bytes), "text");
    }

    void splitsLinesAndDecodesEachOnItsOwn()
    {
        QVERIFY(useLocale(u"C"_s));
        // Blank lines and outer spaces are kept, and a last line without a line end still counts.
        QCOMPARE(AnsiText::splitLines("a\r\n\r\n b \r\nc"),
                 (QStringList{u"a"_s, QString(), u" b "_s, u"c"_s}));
        QCOMPARE(AnsiText::splitLines(""), QStringList());
        // The first line is UTF-8 and the second is not. Decoding all the bytes as windows-1252
        // because of the second would turn C3 AB in the first into two characters.
        QCOMPARE(AnsiText::splitLines("Zo\xc3\xab\r\nZo\xeb\nlast"),
                 (QStringList{u"Zo\u00eb"_s, u"Zo\u00eb"_s, u"last"_s}));
    }

private:
    QByteArray m_saved;
};

TEVO_TEST_CLASS(AnsiTextTest)
#include "ansitexttest.moc"
