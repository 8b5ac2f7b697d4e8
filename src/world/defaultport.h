#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>

// The world protocol's port: where a universe listens, and where the fleet
// and the chat client call, unless told otherwise.
namespace WorldProtocol {
constexpr quint16 DefaultPort = 6670;
// The ports a universe connection can use; a login port outside them fits
// the control's 32 bits but opens no connection.
constexpr qint32 LowestPort = 1;
constexpr qint32 HighestPort = std::numeric_limits<quint16>::max();

inline QString defaultPortText()
{
    return QString::number(DefaultPort);
}
} // namespace WorldProtocol
