#include "sendbudget.h"

bool SendBudget::admit(Kind kind, qint64 unsent, qint64 bytes, qint64 nowNs)
{
    if (kind == Kind::Sheddable)
        return unsent + bytes <= ShedBytes && m_pace.take(nowNs);
    if (unsent + bytes > MaxUnsentBytes)
        return false;
    // A kept request uses the pace too, when there is any left, so what
    // gives way makes room for it rather than for itself.
    m_pace.take(nowNs);
    return true;
}
