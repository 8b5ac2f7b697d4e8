#include "outputflusher.h"

#include "clientconnection.h"

#include <algorithm>

void OutputFlusher::schedule(ClientConnection *connection)
{
    m_pending.push_back(connection);
    if (m_posted)
        return;
    m_posted = true;
    // Posted events run once the loop has dispatched this pass's sockets,
    // under any dispatcher.
    QMetaObject::invokeMethod(this, &OutputFlusher::flushAll, Qt::QueuedConnection);
}

void OutputFlusher::forget(ClientConnection *connection)
{
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), connection), m_pending.end());
}

void OutputFlusher::flushAll()
{
    m_posted = false;
    // A flush can fail a connection, which is only reported later, so the
    // list does not change under the walk; swapped out all the same so the
    // next pass starts empty.
    std::vector<ClientConnection *> pending;
    pending.swap(m_pending);
    for (ClientConnection *connection : pending)
        connection->flush();
    if (m_pending.empty()) {
        pending.clear();
        m_pending.swap(pending);
    }
}
