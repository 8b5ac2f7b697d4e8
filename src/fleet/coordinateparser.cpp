#include "coordinateparser.h"

#include <limits>

namespace {

// floor(number of the text x factor), factor a power of ten, computed on the
// decimal digits so that 1.001 x 1000 gives 1001 and not 1000.999... A text
// that is not a number, or a result outside 32 bits, gives nothing.
CoordValue scaledFloor(const QString &text, int decimalShift, bool negate, const QLocale &locale)
{
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    locale.toDouble(text, &ok);
    if (!ok)
        return std::nullopt;

    bool negative = negate;
    QString integerDigits;
    QString fractionDigits;
    bool inFraction = false;
    // Looked at once, not per character: each call builds a new string.
    const QString decimalPoint = locale.decimalPoint();
    const QString negativeSign = locale.negativeSign();
    const QString positiveSign = locale.positiveSign();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView rest = QStringView(text).mid(i);
        const QChar c = text.at(i);
        if (c.isDigit()) {
            (inFraction ? fractionDigits : integerDigits) += QChar(u'0' + c.digitValue());
        } else if (rest.startsWith(decimalPoint)) {
            inFraction = true;
            i += decimalPoint.size() - 1;
        } else if (rest.startsWith(negativeSign)) {
            negative = !negative;
            i += negativeSign.size() - 1;
        } else if (rest.startsWith(positiveSign)) {
            i += positiveSign.size() - 1;
        } else {
            return std::nullopt; // an exponent or another form the shift cannot take
        }
    }
    while (fractionDigits.size() < decimalShift)
        fractionDigits += u'0';
    QString whole = integerDigits + fractionDigits.left(decimalShift);
    bool hasRemainder = false;
    for (const QChar digit : fractionDigits.mid(decimalShift))
        hasRemainder = hasRemainder || digit != u'0';
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    if (whole.size() > 11)
        return std::nullopt;
    qint64 value = whole.toLongLong();
    if (negative) {
        value = -value;
        if (hasRemainder)
            value -= 1;
    }
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return double(value);
}

QString decimalForm(const CoordValue &value)
{
    return value ? QString::number(qint64(*value)) : QString();
}

} // namespace

CoordinateParse parseCoordinateText(const QString &text, const QLocale &originalLocale)
{
    QLocale locale = originalLocale;
    // "1.500" must not silently become 1500 where "." groups thousands.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);

    CoordinateParse out;
    if (text.size() > MaxCoordinateText) {
        out.error = CoordinateParse::Error::BadValue;
        return out;
    }

    bool nsSeen = false;
    bool ewSeen = false;
    QString pending; // the cells not yet emptied, joined
    const auto takePart = [&](CoordValue &target, const QString &number, bool negate) {
        target = scaledFloor(number, 3, negate, locale);
        pending.clear();
        if (!target)
            out.error = CoordinateParse::Error::BadValue;
        return bool(target);
    };

    for (const QChar c : text) {
        const QString before = pending;
        pending += c;
        bool taken = false;
        if ((c == u'N' || c == u'n') && !nsSeen) {
            if (!takePart(out.NorthSouth, before, false))
                return out;
            nsSeen = taken = true;
        } else if ((c == u'S' || c == u's') && !nsSeen) {
            if (!takePart(out.NorthSouth, before, true))
                return out;
            nsSeen = taken = true;
        } else if ((c == u'W' || c == u'w') && !ewSeen) {
            if (!takePart(out.WestEast, before, false))
                return out;
            ewSeen = taken = true;
        } else if ((c == u'E' || c == u'e') && !ewSeen) {
            if (!takePart(out.WestEast, before, true))
                return out;
            ewSeen = taken = true;
        } else if (c == u'a' || c == u'A') {
            if (!takePart(out.Altitude, decimalForm(out.Altitude) + before, false))
                return out;
            taken = true;
        }
        if (taken)
            continue;
        if (c == u' ') {
            pending.clear();
        } else if (c == u'N' || c == u'n' || c == u'S' || c == u's') {
            out.error = CoordinateParse::Error::RepeatedNorthSouth;
            return out;
        } else if (c == u'E' || c == u'e' || c == u'W' || c == u'w') {
            out.error = CoordinateParse::Error::RepeatedWestEast;
            return out;
        }
    }

    for (CoordValue *value : {&out.WestEast, &out.NorthSouth, &out.Altitude})
        if (!*value)
            *value = 0.0;
    out.Direction = scaledFloor(pending, 2, false, locale);
    if (!out.Direction)
        out.error = CoordinateParse::Error::BadValue;
    return out;
}
