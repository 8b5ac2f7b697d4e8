/*
 * Collects the leading names of a relayed line; the returned views point into the caller's text,
 * which must outlive them.
 */
#include "relaychain.h"

namespace {
constexpr QStringView Separator = u":      ";
// 64 characters and the brackets the world puts around a bot's name.
constexpr qsizetype LongestName = 66;
} // namespace

QVarLengthArray<QStringView, 8> RelayChainNames(QStringView text)
{
    QVarLengthArray<QStringView, 8> names;
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(Separator); at >= 0; at = text.indexOf(Separator, start)) {
        const QStringView name = text.sliced(start, at - start);
        if (name.isEmpty() || name.size() > LongestName)
            break;
        names.append(name);
        // Steps over the colon and however many spaces follow, so twelve spaces split like six.
        start = at + 1;
        while (start < text.size() && text.at(start) == u' ')
            ++start;
    }
    return names;
}
