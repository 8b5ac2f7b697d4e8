/*
 * Builds the two-sided stage in a fixed order and offers the waits a fault test needs. Namespaces
 * come first, then the optional delay, the universe, the people, the fleet and the recorder of its
 * lines; a failed step ends the set-up with its reason as text. One clock, started in the
 * constructor, times both the fleet's lines and the conversation, so their times can be compared.
 * The waits run the event loop, which is what lets lines and chat arrive.
 */
#include "faultscene.h"

#include "conversation.h"
#include "delayedlink.h"
#include "linetimes.h"
#include "namespaceentry.h"
#include "personclient.h"
#include "processes.h"
#include "systemtools.h"

#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

FaultScene::FaultScene(Setup setup) : m_setup(setup)
{
    m_clock.start();
}

// Members go in reverse order of declaration: the programs end before m_net deletes their
// namespaces, and the conversation goes before the people it points to.
FaultScene::~FaultScene() = default;

RunningProgram &FaultScene::fleet()
{
    return m_fleet->program();
}

QString FaultScene::start()
{
    if (!m_net.error().isEmpty())
        return m_net.error();
    // The delay comes before either program starts, so the bots' logins already cross the slow
    // link.
    if (m_setup.delayMs > 0) {
        m_delay = std::make_unique<DelayedLink>(m_net, m_setup.delayMs, m_setup.jitterMs);
        if (!m_delay->error().isEmpty())
            return m_delay->error();
    }
    m_universe = std::make_unique<TestUniverse>(e2eUniverseConfig(), m_net.universeAddress(),
                                                inNamespace(m_net.universeSide()));
    if (m_universe->port() == 0)
        return u"the universe did not listen: "_s + m_universe->program().lines().join(u' ');
    if (const QString error = joinPeople(); !error.isEmpty())
        return error;

    const quint16 port = m_universe->port();
    const QString host = m_net.universeAddress();
    // The times a fault is held to count the pump's turn: the program's
    // own default, not the immediate events the other tests run with.
    QStringList arguments{u"--login"_s, u"all"_s, u"--events"_s, u"pump"_s};
    if (m_setup.reconnect)
        arguments << u"--reconnect"_s;
    m_fleet = std::make_unique<TestFleet>(
        QList<SlotSettings>{
            slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Alpha plaza"_s, port, host),
            slotIn(2, 1002, u"bob-priv"_s, u"Relay2"_s, u"Beta"_s, u"Beta gate"_s, port, host),
        },
        arguments, QString(), RunningProgram::Prepare(), inNamespace(m_net.fleetSide()));
    m_fleetLines = std::make_unique<LineTimes>(m_fleet->program(), m_clock);
    if (const QString error = awaitBots(0, 30000); !error.isEmpty())
        return error;

    m_talk->sayRound(u"before"_s);
    if (!QTest::qWaitFor(
            [this] {
                m_talk->update();
                return m_talk->allHeard();
            },
            20000))
        return u"a round before the fault was not relayed: "_s + m_talk->mismatch();
    return {};
}

QString FaultScene::joinPeople()
{
    // The conversation was given plain pointers to the two clients, so it must go before they are
    // replaced.
    m_talk.reset();
    m_cleo = std::make_unique<PersonClient>();
    m_dan = std::make_unique<PersonClient>();
    const NamespaceEntry universeSide(m_net.universeSide());
    if (!universeSide.entered())
        return u"cannot enter "_s + m_net.universeSide();
    const QHostAddress host(m_net.universeAddress());
    const quint16 port = m_universe->port();
    if (!m_cleo->join(port, 1003, u"cleo-pw"_s, u"Alpha"_s, host) ||
        !m_dan->join(port, 1004, u"dan-pw"_s, u"Beta"_s, host))
        return u"Cleo and Dan could not join the universe"_s;
    m_talk =
        std::make_unique<Conversation>(Conversation::Side{m_cleo.get(), u"Cleo"_s, u"[Relay1]"_s},
                                       Conversation::Side{m_dan.get(), u"Dan"_s, u"[Relay2]"_s}, m_clock);
    return {};
}

QString FaultScene::awaitBots(qint64 sinceMs, int timeoutMs)
{
    // The limit holds for each slot in turn, so with 30000 the two waits can take up to 60 s. A
    // line that came while the other slot was awaited is still found, because the recorder keeps
    // them.
    for (const int slot : Slots) {
        const QString online = u"status: slot %1 ONLINE"_s.arg(slot);
        if (!QTest::qWaitFor([&] { return m_fleetLines->first(online, sinceMs).has_value(); }, timeoutMs))
            return u"no \"%1\"; the fleet said: %2"_s.arg(online, m_fleet->program().lines().join(u" | "_s));
    }
    if (!PersonClient::syncWithBots({{*m_cleo, u"[Relay1]"_s}, {*m_dan, u"[Relay2]"_s}}))
        return u"a bot does not answer its person"_s;
    return {};
}

qint64 FaultScene::linkRoundTripMs()
{
    QTcpSocket socket;
    QElapsedTimer took;
    {
        // The block ends before the wait, so the event loop runs in the test's own namespace
        // again, while the socket stays in the fleet's.
        const NamespaceEntry fleetSide(m_net.fleetSide());
        if (!fleetSide.entered())
            return -1;
        took.start();
        socket.connectToHost(QHostAddress(m_net.universeAddress()), m_universe->port());
    }
    // The handshake's answer is the first packet back.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000))
        return -1;
    // With a delay of 100 ms and a jitter of 20 ms each way, this comes to at least 2 * (100 - 20)
    // = 160 ms.
    const qint64 roundTrip = took.elapsed();
    socket.abort();
    return roundTrip;
}
