#include "commanddispatcher.h"

CommandDispatcher::CommandDispatcher(Fleet &fleet, Following &following) : m_fleet(fleet), m_following(following)
{
}

void CommandDispatcher::dispatch(qint32 session, const QString &text, const QString &speaker, int slot)
{
    // Filled in with the command table.
    Q_UNUSED(session);
    Q_UNUSED(text);
    Q_UNUSED(speaker);
    Q_UNUSED(slot);
}
