#pragma once

#include <QString>

class Fleet;
class Following;

// Splits a "#" line into its command word and arguments, checks the
// speaker's right against the hearing slot's owner, and carries the command
// out or hands it to the procedure that owns it. Every reply is whispered
// to the speaker through the hearing slot. A command the speaker may not
// use, one missing its argument, and an unknown word get no reply at all.
class CommandDispatcher final
{
public:
    static constexpr int VersionMajor = 2;
    static constexpr int VersionMinor = 5;
    static constexpr int VersionRevision = 1;

    CommandDispatcher(Fleet &fleet, Following &following);

    void dispatch(qint32 session, const QString &text, const QString &speaker, int slot);

private:
    void stop(qint32 session, int slot);
    void owner(qint32 session, int slot);
    void version(qint32 session, int slot);
    void ppw(qint32 session, const QString &speaker, int slot);
    void hide(qint32 session, int slot);
    void unhide(qint32 session, int slot);
    void whisper(int slot, qint32 session, const QString &text);

    Fleet &m_fleet;
    Following &m_following;
};
