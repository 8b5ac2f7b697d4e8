/*
 * Translates the world control's event and operation enumerators into EnableEvent numbers and
 * printable names. The three functions are independent lookups that share no state, so they can be
 * called in any order. Each switch returns from its matching case, and a value without one reaches
 * the fallback after the switch.
 */
#include "worlddispatch.h"

qint32 enableNumberFor(WorldEvent event)
{
    switch (event) {
    case WorldEvent::AvatarArrived: return EnableEventNumber::AvatarArrived;
    case WorldEvent::AvatarChanged: return EnableEventNumber::AvatarChanged;
    case WorldEvent::AvatarLeft: return EnableEventNumber::AvatarLeft;
    // ChatHeard (15) and NamedTextReceived (36) both give 6, so the result cannot be mapped back
    // to a single event.
    case WorldEvent::ChatHeard:
    case WorldEvent::NamedTextReceived: return EnableEventNumber::Chat;
    case WorldEvent::WorldConnectionLost: return EnableEventNumber::WorldConnectionLost;
    case WorldEvent::UniverseConnectionLost: return EnableEventNumber::UniverseConnectionLost;
    }
    // Zero could not mark a failed lookup, because it is AvatarArrived's number.
    return -1;
}

QString operationName(WorldOperation operation)
{
    // Without a default label, a compiler that checks enum switches can report an operation
    // missing here.
    switch (operation) {
    case WorldOperation::InitInstance: return QStringLiteral("InitInstance");
    case WorldOperation::ShutdownInstance: return QStringLiteral("ShutdownInstance");
    case WorldOperation::CreateSession: return QStringLiteral("CreateSession");
    case WorldOperation::SetIntAttribute: return QStringLiteral("SetIntAttribute");
    case WorldOperation::DestroySession: return QStringLiteral("DestroySession");
    case WorldOperation::ProcessEvents: return QStringLiteral("ProcessEvents");
    case WorldOperation::GetIntAttribute: return QStringLiteral("GetIntAttribute");
    case WorldOperation::GetStringAttribute: return QStringLiteral("GetStringAttribute");
    case WorldOperation::SetStringAttribute: return QStringLiteral("SetStringAttribute");
    case WorldOperation::EnterWorld: return QStringLiteral("EnterWorld");
    case WorldOperation::Say: return QStringLiteral("Say");
    case WorldOperation::Whisper: return QStringLiteral("Whisper");
    case WorldOperation::UpdateState: return QStringLiteral("UpdateState");
    case WorldOperation::UniverseLogin: return QStringLiteral("UniverseLogin");
    case WorldOperation::EnableEvent: return QStringLiteral("EnableEvent");
    }
    // Reached by a cast number that falls in a gap of the enum, such as 10.
    return QStringLiteral("Unknown");
}

QString eventName(WorldEvent event)
{
    switch (event) {
    case WorldEvent::AvatarArrived: return QStringLiteral("AvatarArrived");
    case WorldEvent::AvatarChanged: return QStringLiteral("AvatarChanged");
    case WorldEvent::AvatarLeft: return QStringLiteral("AvatarLeft");
    case WorldEvent::ChatHeard: return QStringLiteral("ChatHeard");
    case WorldEvent::WorldConnectionLost: return QStringLiteral("WorldConnectionLost");
    // Named text keeps its own name here, although enableNumberFor merges it with chat.
    case WorldEvent::NamedTextReceived: return QStringLiteral("NamedTextReceived");
    case WorldEvent::UniverseConnectionLost: return QStringLiteral("UniverseConnectionLost");
    }
    return QStringLiteral("Unknown");
}
