#pragma once

#include <QtGlobal>

// Attribute numbers of the world control. Login and position attributes are
// set before the operation that uses them; event attributes are read while
// the event's handler runs.
namespace WorldAttribute {
constexpr qint32 LoginApplication = 0;
constexpr qint32 LoginOwner = 2; // citizen number of the bot's owner
constexpr qint32 LoginPrivilegePassword = 3;
constexpr qint32 LoginName = 6; // the bot's name
constexpr qint32 MyX = 198;     // west-east
constexpr qint32 MyY = 199;     // altitude
constexpr qint32 MyZ = 200;     // north-south
constexpr qint32 MyYaw = 201;   // heading: every heading attribute is in tenths of a degree, 3600 a turn
constexpr qint32 MyType = 203;  // avatar number
constexpr qint32 AvatarSession = 206;
constexpr qint32 AvatarName = 207;
constexpr qint32 AvatarX = 208;
constexpr qint32 AvatarY = 209;
constexpr qint32 AvatarZ = 210;
constexpr qint32 AvatarYaw = 211;
constexpr qint32 AvatarPrivilege = 219;
constexpr qint32 ChatSession = 222;
constexpr qint32 ChatMessage = 223;
constexpr qint32 DisconnectReason = 278; // result code of a lost world connection
constexpr qint32 NamedText = 334;
} // namespace WorldAttribute
