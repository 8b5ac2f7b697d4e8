/*
 * Loads one nft table into the fleet's namespace to cut the link, and deletes that table to heal
 * it, which takes both chains and their rules along.
 */
#include "linkcut.h"

#include "namespacepair.h"
#include "systemtools.h"

using namespace Qt::StringLiterals;

namespace {
const QString Table = u"tevo_cut"_s;

QString nftInFleetSide(const NamespacePair &net, const QStringList &arguments, const QByteArray &input = {})
{
    return runTool(inNamespace(net.fleetSide(), u"nft"_s) + arguments, input);
}
} // namespace

QString cutLink(const NamespacePair &net)
{
    // Neither chain sets a policy, so by nft's default whatever is not from or to the universe's
    // address still passes.
    const QString rules =
        QStringLiteral("table ip %1 {\n"
                       "  chain in { type filter hook input priority 0; ip saddr %2 drop; }\n"
                       "  chain out { type filter hook output priority 0; ip daddr %2 drop; }\n"
                       "}\n")
            .arg(Table, net.universeAddress());
    return nftInFleetSide(net, {u"-f"_s, u"-"_s}, rules.toUtf8());
}

QString healLink(const NamespacePair &net)
{
    return nftInFleetSide(net, {u"delete"_s, u"table"_s, u"ip"_s, Table});
}
