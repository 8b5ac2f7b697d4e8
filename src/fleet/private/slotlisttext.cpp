/*
 * Groups the numbers into items, a range or a single number each, then joins them with commas and
 * a final "and".
 */
#include "slotlisttext.h"

#include <QStringList>

QString slotListText(const QList<int> &slotNumbers)
{
    // Runs of three or more read as ranges: "slots 1 to 6, 8 and 10 to 50".
    QStringList items;
    for (qsizetype i = 0; i < slotNumbers.size();) {
        qsizetype end = i;
        while (end + 1 < slotNumbers.size() && slotNumbers.at(end + 1) == slotNumbers.at(end) + 1)
            ++end;
        // 3, 4 and 5 give end - i = 2 and become "3 to 5"; 3 and 4 give 1 and stay two items.
        if (end - i >= 2) {
            items << QStringLiteral("%1 to %2").arg(slotNumbers.at(i)).arg(slotNumbers.at(end));
        } else {
            for (qsizetype k = i; k <= end; ++k)
                items << QString::number(slotNumbers.at(k));
        }
        i = end + 1;
    }
    // Counts slots, not items: "1 to 6" is one item but still takes the plural.
    const bool one = slotNumbers.size() == 1;
    QString text = one ? QStringLiteral("slot ") : QStringLiteral("slots ");
    if (items.size() > 1)
        text +=
            QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ");
    // An empty list has no last item; value() then gives an empty string instead of failing.
    return text + items.value(items.size() - 1);
}
