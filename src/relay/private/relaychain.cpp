/*
 * Cuts the leading names off a relayed line as views into the caller's text, which must outlive
 * them.
 */
#include "relaychain.h"

#include "relayedtext.h"

namespace {
constexpr QStringView Separator = RelayedText::Separator;
} // namespace

QVarLengthArray<QStringView, 8> RelayChainNames(QStringView text)
{
    QVarLengthArray<QStringView, 8> names;
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(Separator); at >= 0; at = text.indexOf(Separator, start)) {
        const QStringView name = text.sliced(start, at - start);
        if (name.isEmpty() || name.size() > RelayChainLongestName)
            break;
        names.append(name);
        start = at + 1;
        // Extra spaces go too: in the header's example the second search starts at "Cleo", not at
        // a space.
        while (start < text.size() && text.at(start) == u' ')
            ++start;
    }
    return names;
}
