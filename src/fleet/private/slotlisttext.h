#pragma once

#include <QList>
#include <QString>

// Slot numbers, in the order given, as a message names them: "slot 3",
// "slots 3 and 8", "slots 1 to 6, 8 and 10 to 50". Words for people, not
// for a command line.
QString slotListText(const QList<int> &slotNumbers);
