#include "storage/ansitext.h"
#include "testregistry.h"

#include <QTest>

#include <clocale>

// Encodes under the C locale, whose character set is plain ASCII, so that
// characters outside it must become "?" and those after them survive.
class AnsiTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_saved = std::setlocale(LC_CTYPE, nullptr); }
    void cleanupTestCase() { std::setlocale(LC_CTYPE, m_saved.constData()); }

    void replacesWhatTheCharacterSetLacks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QStringLiteral("Ann:\thello\r\n") << QByteArray("Ann:\thello\r\n");
        QTest::newRow("one missing") << QStringLiteral("caf\u00e9 ok\r\n") << QByteArray("caf? ok\r\n");
        QTest::newRow("several missing")
            << QStringLiteral("\u00e9\u2013x\u00fc\r\n") << QByteArray("??x?\r\n");
        QTest::newRow("surrogate pair is one character")
            << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    }
    void replacesWhatTheCharacterSetLacks()
    {
        QFETCH(QString, text);
        std::setlocale(LC_CTYPE, "C");
        QTEST(AnsiText::encode(text), "bytes");
    }

    void splitsLinesOnCrLf()
    {
        QCOMPARE(AnsiText::splitLines("a\r\n\r\n b \r\nc"),
                 (QStringList{QStringLiteral("a"), QString(), QStringLiteral(" b "), QStringLiteral("c")}));
        QCOMPARE(AnsiText::splitLines(""), QStringList());
    }

private:
    QByteArray m_saved;
};

TEVO_TEST_CLASS(AnsiTextTest)
#include "ansitexttest.moc"
