#pragma once

#include <QString>

class Fleet;
class Following;

// Splits a "#" line into its command word and arguments, checks the
// speaker's right against the hearing slot's owner, and carries the command
// out or hands it to the procedure that owns it. Every reply is whispered
// to the speaker through the hearing slot.
class CommandDispatcher final
{
public:
    CommandDispatcher(Fleet &fleet, Following &following);

    void dispatch(qint32 session, const QString &text, const QString &speaker, int slot);

private:
    Fleet &m_fleet;
    Following &m_following;
};
