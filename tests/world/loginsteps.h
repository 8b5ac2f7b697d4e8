#pragma once

#include "world/worldattributes.h"
#include "world/worldcontrol.h"
#include "world/worlddispatch.h"

#include <QList>
#include <QString>

// A bot's login details, as a slot's panel holds them.
struct BotLogin
{
    QString host = QStringLiteral("127.0.0.1");
    qint32 port = 0;
    qint32 citizen = 1001;
    QString password = QStringLiteral("ann-priv");
    QString name = QStringLiteral("Bot");
    QString world = QStringLiteral("Alpha");
    qint32 x = 1000;
    qint32 y = 0;
    qint32 z = -2000;
    qint32 yaw = 900;
    qint32 av = 3;
};

// Logs in the way the fleet does: each step issued twice, the second result
// kept, stopping after the first step that fails. Returns the kept results of
// CreateSession, UniverseLogin, EnterWorld and UpdateState, as far as they ran.
inline QList<qint32> runLogin(WorldControl &control, const BotLogin &login)
{
    using namespace WorldAttribute;
    QList<qint32> codes;
    auto twice = [&](auto step) {
        step();
        codes << step();
        return codes.last() == 0;
    };
    if (!twice([&] { return control.CreateSession(login.host, login.port); }))
        return codes;
    control.SetIntAttribute(LoginOwner, login.citizen);
    control.SetStringAttribute(LoginPrivilegePassword, login.password);
    control.SetStringAttribute(LoginName, login.name);
    control.SetStringAttribute(LoginApplication, login.name);
    if (!twice([&] { return control.UniverseLogin(); }))
        return codes;
    if (!twice([&] { return control.EnterWorld(login.world); }))
        return codes;
    control.SetIntAttribute(MyX, login.x);
    control.SetIntAttribute(MyY, login.y);
    control.SetIntAttribute(MyZ, login.z);
    control.SetIntAttribute(MyYaw, login.yaw);
    control.SetIntAttribute(MyType, login.av);
    codes << control.UpdateStateTwice();
    return codes;
}

// Every event the fleet enables at login, in its order.
inline void enableFleetEvents(WorldControl &control)
{
    for (const qint32 number : EnableEventNumber::AtLogin)
        control.EnableEvent(number);
}
