#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// A parsed coordinate value; an unset value is the empty text.
using CoordValue = std::optional<double>;

// Reads a coordinate text such as "1.5N 2.25W 0.5a 90" into world units:
// 1000 per unit for the north/south, west/east and altitude parts, and the
// heading's number times 100 (so "90" gives 9000; the attribute's unit is
// in world/worldattributes.h). Numbers are read in the given regional format.
struct CoordinateParse
{
    enum class Error { None, RepeatedNorthSouth, RepeatedWestEast, BadValue };

    CoordValue WestEast;
    CoordValue Altitude;
    CoordValue NorthSouth;
    CoordValue Direction;
    Error error = Error::None;
};

// Texts longer than this are refused whole.
constexpr int MaxCoordinateText = 999;

CoordinateParse parseCoordinateText(const QString &text, const QLocale &locale);
