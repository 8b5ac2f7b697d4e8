#pragma once

#include "world/protocollimits.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One citizen of the universe as the configuration file lists it.
struct CitizenConfig
{
    qint32 number = 0;
    QString name;
    QString password;
    // Empty when the citizen has none: such a citizen cannot own bots.
    std::optional<QString> privilegePassword;
    bool admin = false;
};

// One world of the universe. Absent capacity means no limit; absent radii
// (in world units) mean that everyone in the world hears and sees everyone.
struct WorldConfig
{
    QString name;
    std::optional<qint32> capacity;
    QList<qint32> banned;
    std::optional<qint32> hearingRadius;
    std::optional<qint32> viewRadius;

    bool bans(qint32 citizen) const { return banned.contains(citizen); }
};

// What one client may do before the server refuses or closes it (the
// protocol's "Limits"). Times are in seconds and rates per second; both may
// be fractions, so a test can use a limit it reaches in milliseconds.
struct UniverseLimits
{
    qint32 maxConnections = 10000;
    double loginTimeoutS = 30;
    double partialLineTimeoutS = 30;
    qint32 loginFailures = 5;
    double loginFailureDelayS = 1;
    double requestsPerSecond = 1000;
    double requestBurst = 2000;
    double botRequestsPerSecond = ProtocolLimits::BotRequestsPerSecond;
    double botRequestBurst = ProtocolLimits::BotRequestBurst;
    double overLimitCloseS = 10;
    double personChatPerSecond = ProtocolLimits::PersonChatPerSecond;
    double personChatBurst = ProtocolLimits::PersonChatBurst;
    double entersPerSecond = 2;
    double enterBurst = 10;
};

// The universe server's configuration file (see docs/world-protocol.md).
// Parsing checks every field, so a server never starts on a half-read file.
struct UniverseConfig
{
    QString universe = QStringLiteral("Local");
    qint32 firstSession = 1;
    QList<CitizenConfig> citizens;
    QList<WorldConfig> worlds;
    UniverseLimits limits;

    const CitizenConfig *citizen(qint32 number) const;
    const WorldConfig *world(const QString &name) const;

    // Far above any real configuration; a larger file, or a FIFO or device
    // given as one, is refused instead of read without end.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    // On failure both return nothing and, when error is given, a one-line
    // reason naming the faulty field, or the file and why it is not read.
    static std::optional<UniverseConfig> fromJson(const QByteArray &json, QString *error);
    static std::optional<UniverseConfig> fromFile(const QString &path, QString *error);
};
