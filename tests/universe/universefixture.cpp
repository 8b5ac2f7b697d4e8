/*
 * Runs a UniverseServer on loopback for a test and hands out peers connected to it. The
 * constructor parses the JSON and listens; person() and bot() build on connectPeer(), which
 * connects a peer and keeps it, then log it in and enter a world if one is named. The citizen
 * numbers and passwords stand both in testUniverseJson() and in the two password functions, so a
 * change to one needs the same change in the other.
 */
#include "universefixture.h"

#include <QJsonArray>
#include <QJsonDocument>

// A configuration that does not parse leaves m_server null, and a failed listen leaves the port 0.
// Tests check ready() before they call server(), which dereferences the pointer.
UniverseFixture::UniverseFixture(const QByteArray &configJson)
{
    QString error;
    auto config = UniverseConfig::fromJson(configJson, &error);
    if (!config) {
        qWarning("test configuration: %s", qPrintable(error));
        return;
    }
    m_server = std::make_unique<UniverseServer>(std::move(*config));
    // Port 0 makes the system pick a free port, so the real one has to be asked for afterwards.
    if (m_server->listen(QHostAddress::LocalHost, 0))
        m_port = m_server->serverPort();
}

TestPeer *UniverseFixture::connectPeer()
{
    auto peer = std::make_unique<TestPeer>();
    if (!peer->connectTo(m_port))
        return nullptr;
    // The peers are held by pointer, so the address handed out stays valid when the vector grows.
    m_peers.push_back(std::move(peer));
    return m_peers.back().get();
}

TestPeer *UniverseFixture::person(qint32 citizen, const QString &world)
{
    TestPeer *peer = connectPeer();
    if (!peer || !peer->login(citizen, password(citizen)))
        return nullptr;
    // A peer that fails to log in or enter stays connected in m_peers until the fixture goes; the
    // caller just gets no pointer to it.
    if (!world.isEmpty() && peer->enterVisible(world) == 0)
        return nullptr;
    return peer;
}

TestPeer *UniverseFixture::bot(qint32 owner, const QString &name, const QString &world)
{
    TestPeer *peer = connectPeer();
    if (!peer || !peer->login(owner, privilegePassword(owner), true, name))
        return nullptr;
    if (!world.isEmpty() && peer->enterVisible(world) == 0)
        return nullptr;
    return peer;
}

QString UniverseFixture::password(qint32 citizen)
{
    switch (citizen) {
    case 1: return QStringLiteral("ann-pw");
    case 2: return QStringLiteral("bob-pw");
    case 3: return QStringLiteral("cleo-pw");
    case 9: return QStringLiteral("root-pw");
    default: return {};
    }
}

QString UniverseFixture::privilegePassword(qint32 citizen)
{
    switch (citizen) {
    case 1: return QStringLiteral("ann-priv");
    case 3: return QStringLiteral("cleo-priv");
    case 9: return QStringLiteral("root-priv");
    default: return {};
    }
}

QByteArray UniverseFixture::withLimits(const QJsonObject &limits)
{
    QJsonObject config = QJsonDocument::fromJson(testUniverseJson()).object();
    // The whole object is replaced, so the short login failure delay of testUniverseJson() is gone
    // unless the caller's limits name it again.
    config.insert(QLatin1String("limits"), limits);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

QByteArray testUniverseJson()
{
    return R"({
      "universe": "Testverse",
      "first_session": 40000,
      "citizens": [
        {"number": 1, "name": "Ann", "password": "ann-pw", "privilege_password": "ann-priv"},
        {"number": 2, "name": "Bob", "password": "bob-pw"},
        {"number": 3, "name": "Cleo", "password": "cleo-pw", "privilege_password": "cleo-priv"},
        {"number": 9, "name": "Root", "password": "root-pw", "privilege_password": "root-priv", "admin": true}
      ],
      "worlds": [
        {"name": "Alpha"},
        {"name": "Beta", "banned": [3]},
        {"name": "Tiny", "capacity": 1}
      ],
      "limits": {"login_failure_delay_s": 0.001}
    })";
}

QByteArray nearUniverseJson()
{
    QJsonObject config = QJsonDocument::fromJson(testUniverseJson()).object();
    QJsonArray worlds = config.value(QLatin1String("worlds")).toArray();
    const auto world = [](const char *name, qint32 hearing, qint32 view) {
        return QJsonObject{{QLatin1String("name"), QLatin1String(name)},
                           {QLatin1String("hearing_radius"), hearing},
                           {QLatin1String("view_radius"), view}};
    };
    worlds << world("Near", 2000, 2000) << world("Wide", 1000, 3000) << world("Spot", 0, 0);
    // toArray() returned a copy, so the six worlds have to be put back into the configuration.
    config.insert(QLatin1String("worlds"), worlds);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}
