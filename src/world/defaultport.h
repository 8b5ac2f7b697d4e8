#pragma once

#include <QString>
#include <QtGlobal>

// The world protocol's port: where a universe listens, and where the fleet
// and the chat client call, unless told otherwise.
namespace WorldProtocol {
constexpr quint16 DefaultPort = 6670;

inline QString defaultPortText()
{
    return QString::number(DefaultPort);
}
} // namespace WorldProtocol
