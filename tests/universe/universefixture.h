#pragma once

#include "testpeer.h"
#include "universe/universeserver.h"

#include <memory>
#include <vector>

// The configuration the server tests run on.
QByteArray testUniverseJson();
// The same with three more worlds: Near hears and sees 2,000 units, Wide
// hears 1,000 and sees 3,000 (a grid for each), Spot only the same spot.
QByteArray nearUniverseJson();

// A server on a free loopback port over testUniverseJson(), and the peers
// a test opens against it; all of it goes when the test function ends.
class UniverseFixture final
{
public:
    explicit UniverseFixture(const QByteArray &configJson = testUniverseJson());

    bool ready() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    UniverseServer &server() { return *m_server; }

    // A connected peer that has its welcome, or nullptr.
    TestPeer *connectPeer();
    // A person logged in with their citizen password; with a world, also
    // entered and visible there.
    TestPeer *person(qint32 citizen, const QString &world = {});
    TestPeer *bot(qint32 owner, const QString &name, const QString &world = {});

    static QString password(qint32 citizen);
    static QString privilegePassword(qint32 citizen);
    // testUniverseJson() with these limits in place of its own.
    static QByteArray withLimits(const QJsonObject &limits);

private:
    std::unique_ptr<UniverseServer> m_server;
    std::vector<std::unique_ptr<TestPeer>> m_peers;
    quint16 m_port = 0;
};
