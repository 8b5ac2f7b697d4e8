#pragma once

#include <QJsonValue>
#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>

// The wire's integers, on both ends of it: a JSON number with no fraction
// inside the signed 32-bit range ("1.0" reads as 1, "1.5" and 2^31 do not).
// Inline, so the fuzzers that compile the decoder's sources need no more.
inline std::optional<qint32> jsonInt32(double number)
{
    // NaN fails the first test, an infinity the range.
    if (std::trunc(number) != number || number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(number);
}

inline std::optional<qint32> jsonInt32(const QJsonValue &value)
{
    return value.isDouble() ? jsonInt32(value.toDouble()) : std::nullopt;
}
