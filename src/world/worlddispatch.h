#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The one table that knows the world control's dispatch numbers, its event
// positions and the numbers EnableEvent takes. Nothing else in the program
// spells these numbers.

enum class WorldOperation : qint32 {
    InitInstance = 1,
    ShutdownInstance = 2,
    CreateSession = 3,
    SetIntAttribute = 4,
    DestroySession = 5,
    ProcessEvents = 6,
    GetIntAttribute = 7,
    GetStringAttribute = 8,
    SetStringAttribute = 9,
    EnterWorld = 14,
    Say = 16,
    Whisper = 17,
    UpdateState = 18,
    UniverseLogin = 74,
    EnableEvent = 79,
};

// Events, by their position in the control's event list.
enum class WorldEvent : qint32 {
    AvatarArrived = 9,
    AvatarChanged = 10,
    AvatarLeft = 11,
    ChatHeard = 15,
    WorldConnectionLost = 21,
    NamedTextReceived = 36,
    UniverseConnectionLost = 71,
};

// The numbers EnableEvent takes. Chat and named text share one number.
namespace EnableEventNumber {
constexpr qint32 AvatarArrived = 0;
constexpr qint32 AvatarChanged = 1;
constexpr qint32 AvatarLeft = 2;
constexpr qint32 Chat = 6;
constexpr qint32 Teleport = 10; // asked for at login; this control never raises it
constexpr qint32 WorldConnectionLost = 13;
constexpr qint32 UniverseConnectionLost = 29;

// What a bot's login switches on, in the order the fleet asks.
constexpr std::array<qint32, 7> AtLogin{
    Chat, AvatarArrived, AvatarLeft, AvatarChanged, Teleport, WorldConnectionLost, UniverseConnectionLost};
} // namespace EnableEventNumber

// The EnableEvent number that switches an event on.
qint32 enableNumberFor(WorldEvent event);

QString operationName(WorldOperation operation);
QString eventName(WorldEvent event);
