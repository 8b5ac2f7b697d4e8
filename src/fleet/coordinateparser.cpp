#include "coordinateparser.h"

#include <limits>

namespace {

// The regional format's signs and decimal point: QLocale builds a new
// string on every call, so they are looked up once per coordinate text.
struct NumberSymbols
{
    QString decimalPoint;
    QString negativeSign;
    QString positiveSign;
};

// floor(number of the text x factor), factor a power of ten, computed on the
// decimal digits so that 1.001 x 1000 gives 1001 and not 1000.999... A text
// that is not a number, or a result outside 32 bits, gives nothing.
CoordValue scaledFloor(QStringView text, int decimalShift, bool negate, const QLocale &locale,
                       const NumberSymbols &symbols)
{
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    locale.toDouble(text, &ok);
    if (!ok)
        return std::nullopt;

    // The digits of the scaled whole number (the integer digits, then the
    // first decimalShift fraction digits) are accumulated as they come; more
    // than 11 of them past the leading zeros cannot fit in 32 bits.
    constexpr int MaxWholeDigits = 11;
    bool negative = negate;
    qint64 whole = 0;
    int wholeDigits = 0; // counted from the first non-zero digit
    int fractionDigits = 0;
    bool hasRemainder = false;
    bool inFraction = false;
    const auto addDigit = [&](int digit) {
        if (wholeDigits > 0 || digit != 0) {
            whole = whole * 10 + digit;
            ++wholeDigits;
        }
        return wholeDigits <= MaxWholeDigits;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView rest = text.mid(i);
        const QChar c = text.at(i);
        if (c.isDigit()) {
            const int digit = c.digitValue();
            if (!inFraction || fractionDigits < decimalShift) {
                if (!addDigit(digit))
                    return std::nullopt;
            } else {
                hasRemainder = hasRemainder || digit != 0;
            }
            if (inFraction)
                ++fractionDigits;
        } else if (rest.startsWith(symbols.decimalPoint)) {
            inFraction = true;
            i += symbols.decimalPoint.size() - 1;
        } else if (rest.startsWith(symbols.negativeSign)) {
            negative = !negative;
            i += symbols.negativeSign.size() - 1;
        } else if (rest.startsWith(symbols.positiveSign)) {
            i += symbols.positiveSign.size() - 1;
        } else {
            return std::nullopt; // an exponent or another form the shift cannot take
        }
    }
    for (; fractionDigits < decimalShift; ++fractionDigits)
        if (!addDigit(0))
            return std::nullopt;
    qint64 value = whole;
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

    const NumberSymbols symbols{locale.decimalPoint(), locale.negativeSign(), locale.positiveSign()};
    bool nsSeen = false;
    bool ewSeen = false;
    // The cells not yet emptied, joined, are the text from pendingStart up
    // to the character being read.
    qsizetype pendingStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QStringView before = QStringView(text).sliced(pendingStart, i - pendingStart);
        const auto takePart = [&](CoordValue &target, QStringView number, bool negate) {
            target = scaledFloor(number, 3, negate, locale, symbols);
            pendingStart = i + 1;
            if (!target)
                out.error = CoordinateParse::Error::BadValue;
            return bool(target);
        };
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
            if (!takePart(out.Altitude, decimalForm(out.Altitude).append(before), false))
                return out;
            taken = true;
        }
        if (taken)
            continue;
        if (c == u' ') {
            pendingStart = i + 1;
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
    out.Direction = scaledFloor(QStringView(text).sliced(pendingStart), 2, false, locale, symbols);
    if (!out.Direction)
        out.error = CoordinateParse::Error::BadValue;
    return out;
}
