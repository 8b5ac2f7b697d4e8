/*
 * Delays the fleet side's traffic by moving its address from the real link to a tap device behind
 * a filter program. Outgoing frames pass from WireTap through wirefilter and vde_switch to HubTap,
 * then over the bridge to the real link; replies take the same way back. The constructor builds
 * this in order and stops at the first failure, which it leaves in m_error.
 */
#include "delayedlink.h"

#include "namespacepair.h"
#include "processes.h"
#include "systemtools.h"

#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString HubTap = u"tvhub"_s;
const QString WireTap = u"tvwire"_s;
const QString Bridge = u"tvbridge"_s;

std::unique_ptr<RunningProgram> runIn(const QString &side, const QString &tool, const QStringList &arguments)
{
    const QStringList command = inNamespace(side, tool) + arguments;
    return std::make_unique<RunningProgram>(command.first(), command.mid(1));
}
} // namespace

DelayedLink::DelayedLink(const NamespacePair &net, int delayMs, int jitterMs) : m_side(net.fleetSide())
{
    const QString fleetLink = QString::fromLatin1(NamespacePair::FleetLink);
    const QString fleetAddress = net.fleetAddress() + u"/%1"_s.arg(NamespacePair::PrefixLength);
    // The address has to leave the real link, or traffic could still go out there directly, past
    // the filter.
    step({u"address"_s, u"delete"_s, fleetAddress, u"dev"_s, fleetLink});
    for (const QString &tap : {HubTap, WireTap})
        step({u"tuntap"_s, u"add"_s, u"dev"_s, tap, u"mode"_s, u"tap"_s});
    step({u"link"_s, u"add"_s, u"name"_s, Bridge, u"type"_s, u"bridge"_s});
    // WireTap stays out of the bridge; as a member it would give frames a way around the filter.
    for (const QString &member : {fleetLink, HubTap})
        step({u"link"_s, u"set"_s, u"dev"_s, member, u"master"_s, Bridge});
    step({u"address"_s, u"add"_s, fleetAddress, u"dev"_s, WireTap});
    for (const QString &device : {HubTap, WireTap, Bridge})
        step({u"link"_s, u"set"_s, u"dev"_s, device, u"up"_s});
    if (!m_error.isEmpty())
        return;

    // Both read commands on standard input and end when it closes; the
    // process keeps it open for as long as the link lives.
    const QString hubSocket = m_dir.filePath(u"hub"_s);
    m_hub = runIn(m_side, u"vde_switch"_s, {u"--hub"_s, u"--tap"_s, HubTap, u"--sock"_s, hubSocket});
    // wirefilter connects to this socket, so the switch must be ready before it starts.
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(hubSocket + u"/ctl"_s); }, 5000)) {
        m_error = u"vde_switch did not start: "_s + m_hub->lines().join(u' ');
        return;
    }
    // A delay of 100 and a jitter of 20 are passed as "100+20".
    m_filter =
        runIn(m_side, u"wirefilter"_s,
              {u"-v"_s, hubSocket + u":tap://"_s + WireTap, u"-d"_s, u"%1+%2"_s.arg(delayMs).arg(jitterMs)});
    if (m_filter->lineStartingWith(u"wirefilter: bidirectional vdeplug filter"_s, 5000).isEmpty())
        m_error = u"wirefilter did not start: "_s + m_filter->lines().join(u' ');
}

// Defined here, where RunningProgram is a complete type, as std::unique_ptr needs to delete it.
DelayedLink::~DelayedLink() = default;

void DelayedLink::step(const QStringList &arguments)
{
    // An empty result from runTool means success. After a failure later steps do nothing, so the
    // first message is kept.
    if (m_error.isEmpty())
        m_error = runTool(QStringList{u"ip"_s, u"-n"_s, m_side} + arguments);
}
