#pragma once

#include "botdetails.h"
#include "world/defaultport.h"

#include <QtGlobal>

#include <limits>

// The login details that are numbers. Login reads each into its range and
// refuses a text outside it; a port must also be one a connection can use,
// or the login fails at its first step instead.
struct LoginNumberField
{
    int column;
    qint64 minimum; // what login reads
    qint64 maximum;
    qint64 usableMinimum; // what can log in at all
    qint64 usableMaximum;
};

namespace LoginNumberRange {
constexpr qint64 Int32Min = std::numeric_limits<qint32>::min();
constexpr qint64 Int32Max = std::numeric_limits<qint32>::max();
constexpr qint64 Int16Min = std::numeric_limits<qint16>::min();
constexpr qint64 Int16Max = std::numeric_limits<qint16>::max();
} // namespace LoginNumberRange

inline constexpr LoginNumberField LoginNumberFields[] = {
    {DetailColumn::CitizenNumber, LoginNumberRange::Int32Min, LoginNumberRange::Int32Max,
     LoginNumberRange::Int32Min, LoginNumberRange::Int32Max},
    {DetailColumn::Port, LoginNumberRange::Int32Min, LoginNumberRange::Int32Max, WorldProtocol::LowestPort,
     WorldProtocol::HighestPort},
    {DetailColumn::AvatarNumber, LoginNumberRange::Int16Min, LoginNumberRange::Int16Max,
     LoginNumberRange::Int16Min, LoginNumberRange::Int16Max},
};

// The field of a column, or nullptr for a detail that is no number.
constexpr const LoginNumberField *loginNumberField(int column)
{
    for (const LoginNumberField &field : LoginNumberFields)
        if (field.column == column)
            return &field;
    return nullptr;
}
