/*
 * Rounds before testing the range: with a maximum of 32767, "32767.4" in a point-decimal locale
 * gives 32767, while "32767.5" rounds to 32768 and is refused.
 */
#include "wholenumber.h"

#include <cfenv>
#include <cmath>

std::optional<qint64> toWholeNumber(const QString &text, qint64 minimum, qint64 maximum,
                                    const QLocale &locale)
{
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(value);
    // Has to precede the cast, since converting a double that qint64 cannot hold is undefined.
    if (rounded < double(minimum) || rounded > double(maximum))
        return std::nullopt;
    return qint64(rounded);
}
