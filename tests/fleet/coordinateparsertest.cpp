/*
 * Checks how a typed coordinate text becomes scaled numbers, and which texts are refused. The
 * tables feed locale and text into parseCoordinateText and compare the four values or the error it
 * returns. Distances come out in thousandths and the heading in hundredths, with north and west
 * positive, south and east negative. A part that the text leaves out counts as 0. Separate tests
 * pin what a refused parse still holds and the longest text that is accepted.
 */
#include "fleet/coordinateparser.h"
#include "testregistry.h"

#include <QTest>

// Lets the error enum serve as a column type in the table of refuses_data.
Q_DECLARE_METATYPE(CoordinateParse::Error)

class CoordinateParserTest final : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("northSouth");
        QTest::addColumn<double>("westEast");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<double>("direction");

        const QString us = QStringLiteral("en_US");
        QTest::newRow("all four parts")
            << us << QStringLiteral("1.5N 2.25W 0.5a 90") << 1500. << 2250. << 500. << 9000.;
        QTest::newRow("south and east") << us << QStringLiteral("3S 4E") << -3000. << -4000. << 0. << 0.;
        // The sign is applied before rounding down: 1.2345S scales to -1234.5 and floors to -1235,
        // while 1.2345N in the next row floors to 1234.
        QTest::newRow("south floors down") << us << QStringLiteral("1.2345S") << -1235. << 0. << 0. << 0.;
        QTest::newRow("north floors down") << us << QStringLiteral("1.2345N") << 1234. << 0. << 0. << 0.;
        QTest::newRow("no spaces needed") << us << QStringLiteral("1n2w") << 1000. << 2000. << 0. << 0.;
        QTest::newRow("space drops a word") << us << QStringLiteral("xyz 1N") << 1000. << 0. << 0. << 0.;
        QTest::newRow("empty text") << us << QString() << 0. << 0. << 0. << 0.;
        QTest::newRow("letter alone") << us << QStringLiteral("N 2W") << 0. << 2000. << 0. << 0.;
        // The second altitude is not refused as a second N or W would be. The expected 10002000 is
        // 10002 times 1000, where 10002 is the scaled first value, 1000, followed by the digit 2.
        QTest::newRow("second altitude joins first")
            << us << QStringLiteral("1a 2a") << 0. << 0. << 10002000. << 0.;
        // In binary floating point 1.001 times 1000 lands just below 1001 and would floor to 1000,
        // so the scaling has to be done on the exact decimal.
        QTest::newRow("decimal scaled exactly") << us << QStringLiteral("1.001N") << 1001. << 0. << 0. << 0.;
        QTest::newRow("negative number south") << us << QStringLiteral("-2S") << 2000. << 0. << 0. << 0.;
        QTest::newRow("heading fraction") << us << QStringLiteral("1N 45.5") << 1000. << 0. << 0. << 4550.;
        QTest::newRow("capital altitude") << us << QStringLiteral("2A") << 0. << 0. << 2000. << 0.;
        QTest::newRow("leading zeros are no digits")
            << us << QStringLiteral("0000000000002.5N") << 2500. << 0. << 0. << 0.;
        // The range applies to the scaled value: 2147483.647 becomes 2147483647, the largest
        // 32-bit integer. One thousandth more is refused in refuses_data.
        QTest::newRow("32-bit limits")
            << us << QStringLiteral("2147483.647N -2147483.648W") << 2147483647. << -2147483648. << 0. << 0.;

        const QString de = QStringLiteral("de_DE");
        QTest::newRow("decimal comma")
            << de << QStringLiteral("1,5N 2,25W 0,5a 90") << 1500. << 2250. << 500. << 9000.;
        QTest::newRow("decimal comma floors") << de << QStringLiteral("1,2345S") << -1235. << 0. << 0. << 0.;
    }
    void parses()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const CoordinateParse parse = parseCoordinateText(text, QLocale(locale));
        QCOMPARE(parse.error, CoordinateParse::Error::None);
        // The fallback -1.5 is expected in no row, so a part left unset fails here instead of
        // passing for 0.
        QTEST(parse.NorthSouth.value_or(-1.5), "northSouth");
        QTEST(parse.WestEast.value_or(-1.5), "westEast");
        QTEST(parse.Altitude.value_or(-1.5), "altitude");
        QTEST(parse.Direction.value_or(-1.5), "direction");
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<CoordinateParse::Error>("error");
        const QString us = QStringLiteral("en_US");
        QTest::newRow("second north/south")
            << us << QStringLiteral("1N 2S") << CoordinateParse::Error::RepeatedNorthSouth;
        QTest::newRow("second west/east")
            << us << QStringLiteral("1W 2w") << CoordinateParse::Error::RepeatedWestEast;
        QTest::newRow("part not a number") << us << QStringLiteral("xN") << CoordinateParse::Error::BadValue;
        // What follows the last lettered part is read as the heading, so 90x fails as a number
        // although 1N was fine.
        QTest::newRow("rest not a number")
            << us << QStringLiteral("1N 90x") << CoordinateParse::Error::BadValue;
        QTest::newRow("too large for 32 bits")
            << us << QStringLiteral("3000000N") << CoordinateParse::Error::BadValue;
        QTest::newRow("one past the 32-bit limit")
            << us << QStringLiteral("2147483.648N") << CoordinateParse::Error::BadValue;
        // Three characters plus 997 make 1000, one more than MaxCoordinateText allows.
        QTest::newRow("text over 999 characters")
            << us << (QStringLiteral("1N ") + QString(997, u'1')) << CoordinateParse::Error::BadValue;
        // In German the point groups thousands, and the text is refused rather than read as 1.5 or
        // as 1500.
        QTest::newRow("point in a comma locale")
            << QStringLiteral("de_DE") << QStringLiteral("1.500N") << CoordinateParse::Error::BadValue;
    }
    void refuses()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QTEST(parseCoordinateText(text, QLocale(locale)).error, "error");
    }

    void refusalKeepsValuesSoFar()
    {
        // Parsing goes from left to right and stops at the fault: 1N is already stored as 1000
        // when 2S is refused, and the heading has not been reached.
        const CoordinateParse parse = parseCoordinateText(QStringLiteral("1N 2S"), QLocale(QLocale::English));
        QCOMPARE(parse.NorthSouth, CoordValue(1000.));
        QVERIFY(!parse.Direction);
    }

    void textOf999CharactersIsHandled()
    {
        // Three characters plus 996 make exactly 999. The filler is zeros, so the heading is 0 and
        // stays in range however long it is.
        const QString text = QStringLiteral("1N ") + QString(996, u'0');
        QCOMPARE(text.size(), MaxCoordinateText);
        QCOMPARE(parseCoordinateText(text, QLocale(QLocale::English)).error, CoordinateParse::Error::None);
    }
};

TEVO_TEST_CLASS(CoordinateParserTest)
#include "coordinateparsertest.moc"
