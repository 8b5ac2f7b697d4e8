#include "namespacepair.h"

#include "systemtools.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
int nextPair = 0;

QString addressIn(quint32 subnet, quint32 host)
{
    return QHostAddress(subnet | host).toString();
}

// A run that the test timeout killed could not delete its namespaces (its
// programs died with it): those named after a process that is gone are
// deleted, once per run.
void deleteLeftovers()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    static const QRegularExpression ours(u"^tevo-[uf]-(\\d+)-\\d+$"_s);
    for (const QString &name : QDir(u"/run/netns"_s).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = ours.match(name);
        if (match.hasMatch() && ::kill(pid_t(match.captured(1).toLongLong()), 0) != 0 && errno == ESRCH)
            runTool({u"ip"_s, u"netns"_s, u"delete"_s, name});
    }
}
} // namespace

NamespacePair::NamespacePair()
{
    deleteLeftovers();
    const qint64 pid = QCoreApplication::applicationPid();
    const int pair = nextPair++;
    const QString tag = u"%1-%2"_s.arg(pid).arg(pair);
    m_universeSide = u"tevo-u-"_s + tag;
    m_fleetSide = u"tevo-f-"_s + tag;
    // Each pair is a world of its own, so a subnet used twice would do no
    // harm; distinct ones keep the logs of runs side by side apart. Pids
    // less than 2^20 apart, with up to four pairs each, never share one.
    const quint32 index = (quint32(pid) << 2 | quint32(pair & 3)) & 0x3fffffu;
    const quint32 subnet = (10u << 24) | (index << 2);
    m_universeAddress = addressIn(subnet, 1);
    m_fleetAddress = addressIn(subnet, 2);

    const QString universeLink = QString::fromLatin1(UniverseLink);
    const QString fleetLink = QString::fromLatin1(FleetLink);
    const QString prefix = u"/%1"_s.arg(PrefixLength);
    step({u"netns"_s, u"add"_s, m_universeSide});
    m_universeMade = m_error.isEmpty();
    step({u"netns"_s, u"add"_s, m_fleetSide});
    m_fleetMade = m_error.isEmpty();
    // Made inside the universe's side with its peer put straight into the
    // fleet's, so the names never show in the namespace the test runs in.
    step({u"-n"_s, m_universeSide, u"link"_s, u"add"_s, universeLink, u"type"_s, u"veth"_s, u"peer"_s,
          u"name"_s, fleetLink, u"netns"_s, m_fleetSide});
    const auto bringUp = [&](const QString &side, const QString &link, const QString &address) {
        step({u"-n"_s, side, u"address"_s, u"add"_s, address + prefix, u"dev"_s, link});
        for (const QString &device : {link, u"lo"_s})
            step({u"-n"_s, side, u"link"_s, u"set"_s, u"dev"_s, device, u"up"_s});
    };
    bringUp(m_universeSide, universeLink, m_universeAddress);
    bringUp(m_fleetSide, fleetLink, m_fleetAddress);
}

NamespacePair::~NamespacePair()
{
    if (m_fleetMade)
        runTool({u"ip"_s, u"netns"_s, u"delete"_s, m_fleetSide});
    if (m_universeMade)
        runTool({u"ip"_s, u"netns"_s, u"delete"_s, m_universeSide});
}

void NamespacePair::step(const QStringList &arguments)
{
    if (m_error.isEmpty())
        m_error = runTool(QStringList{u"ip"_s} + arguments);
}
