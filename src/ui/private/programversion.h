#pragma once

#include <QString>

// What the windows say about the program itself.
namespace ProgramVersion {
inline const QString Title = QStringLiteral("TeVo PhoneBot");
// The world-control build the About box names; the controls themselves
// are initialised for the build of world/resultcodes.h.
constexpr int SdkBuild = 63;
// "Version 2.5.1, compiled for AW SDK Build 63", from the project's version.
QString versionLine();
} // namespace ProgramVersion
