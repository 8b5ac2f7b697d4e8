/*
 * Checks SealedText::looksSealed against a table of lines: in the rows that count as sealed, tvs
 * in lower case, a version in digits and a colon stand at the front, with at most blanks before
 * them.
 */
#include "storage/sealedtext.h"
#include "testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Where a password written in clear ends and a damaged sealed line
// begins: the second is never taken as a password.
class SealedTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void looksSealed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("sealed");
        QTest::newRow("a password") << u"hunter2"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("the mark alone") << u"tvs"_s << false;
        QTest::newRow("no version") << u"tvs:abc"_s << false;
        QTest::newRow("no colon") << u"tvs1abc"_s << false;
        QTest::newRow("a letter for a version") << u"tvsx:abc"_s << false;
        QTest::newRow("other letter case") << u"TVS1:abc"_s << false;
        // The mark counts only at the front, so a password may contain it further on.
        QTest::newRow("inside a password") << u"my tvs1:pw"_s << false;
        // What follows the colon is not judged: a line cut short still counts as sealed, and so
        // does the bare prefix in the next row.
        QTest::newRow("this version, cut short") << u"tvs1:AAAA"_s << true;
        QTest::newRow("prefix alone") << u"tvs1:"_s << true;
        // The version number need not be a known one, or a line in a later format would pass for a
        // password.
        QTest::newRow("a later version") << u"tvs2:AAAA"_s << true;
        QTest::newRow("a two-digit version") << u"tvs10:"_s << true;
        QTest::newRow("blanks in front") << u" \ttvs1:AAAA"_s << true;
    }
    void looksSealed()
    {
        QFETCH(QString, line);
        QTEST(SealedText::looksSealed(line), "sealed");
    }
};

TEVO_TEST_CLASS(SealedTextTest)
#include "sealedtexttest.moc"
