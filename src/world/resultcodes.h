#pragma once

#include <QtGlobal>

// Result codes shared by the world control, the universe server and its
// clients; the numbers are those of the world protocol.
namespace ResultCode {
constexpr qint32 Success = 0;
constexpr qint32 NotInitialized = 1;
constexpr qint32 VersionMismatch = 2;
constexpr qint32 NoConnection = 10;
constexpr qint32 ConnectionLost = 11;
constexpr qint32 Timeout = 12;
constexpr qint32 NoSession = 13;
constexpr qint32 InvalidCitizen = 20;
constexpr qint32 InvalidPassword = 21;
constexpr qint32 InvalidName = 23;
constexpr qint32 AlreadyLoggedIn = 24;
constexpr qint32 NotLoggedIn = 25;
constexpr qint32 NoSuchWorld = 30;
constexpr qint32 NotWelcome = 31;
constexpr qint32 WorldFull = 32;
constexpr qint32 NotInWorld = 34;
constexpr qint32 Ejected = 40;
constexpr qint32 NoSuchSession = 50;
constexpr qint32 BadRequest = 60;
constexpr qint32 NotAllowed = 61;
constexpr qint32 TooFast = 62;
constexpr qint32 ServerFull = 63;
constexpr qint32 TooManyAttempts = 64;
// Sent as the universe stops; a client treats it as a lost connection.
constexpr qint32 ShuttingDown = 65;

// The build InitInstance accepts.
constexpr qint32 SupportedBuild = 65;
} // namespace ResultCode
