#include "sendqueue.h"

SendQueue::Verdict SendQueue::offer(Kind kind, const QByteArray &line, qint64 unsent, qint64 nowNs)
{
    if (kind == Kind::Kept) {
        if (unsent + line.size() > MaxUnsentBytes)
            return Verdict::Refused;
        // A kept request uses the pace too when there is any left, so the
        // shed-able ones make room for it rather than for themselves.
        m_pace.take(nowNs);
        return Verdict::Send;
    }
    if (m_held.isEmpty() && mayGoOut(nowNs))
        return Verdict::Send;
    if (m_heldBytes + line.size() > HeldBytes)
        return Verdict::Refused;
    m_held.push_back(line);
    m_heldBytes += line.size();
    return Verdict::Held;
}

bool SendQueue::mayGoOut(qint64 nowNs)
{
    m_pacedOut = false;
    if (m_awaitingBytes >= InFlightBytes)
        return false;
    m_pacedOut = !m_pace.take(nowNs);
    return !m_pacedOut;
}

void SendQueue::sent(qint64 bytes)
{
    m_awaiting.push_back(bytes);
    m_awaitingBytes += bytes;
}

void SendQueue::answered()
{
    if (m_awaiting.isEmpty())
        return;
    m_awaitingBytes -= m_awaiting.takeFirst();
    // A backlog the universe was slow to answer grew the list; once it is
    // answered that room goes back, while everyday traffic keeps its few.
    if (m_awaiting.isEmpty() && m_awaiting.capacity() > KeptAwaiting)
        m_awaiting = {};
}

std::optional<QByteArray> SendQueue::takeDue(qint64 nowNs)
{
    if (m_held.isEmpty() || !mayGoOut(nowNs))
        return std::nullopt;
    QByteArray line = m_held.takeFirst();
    m_heldBytes -= line.size();
    if (m_held.isEmpty())
        m_held = {};
    return line;
}

void SendQueue::clear()
{
    m_held = {};
    m_heldBytes = 0;
    m_awaiting = {};
    m_awaitingBytes = 0;
    m_pacedOut = false;
}
