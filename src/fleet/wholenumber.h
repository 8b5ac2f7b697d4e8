#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// A detail text read as a decimal number in the regional format and rounded
// to the nearest whole number, halves to the even neighbour; nothing when it
// is not a number or the result lies outside [minimum, maximum].
std::optional<qint64> toWholeNumber(const QString &text, qint64 minimum, qint64 maximum,
                                    const QLocale &locale = QLocale::system());
