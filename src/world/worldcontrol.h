#pragma once

#include "chatscreen.h"
#include "worlddispatch.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The world control of one slot: a bot's connection to a universe and world.
//
// Every operation returns a 32-bit result code, 0 meaning success (the codes
// are listed in resultcodes.h). Events are raised only from inside
// ProcessEvents, one at a time, through the handler installed with
// setEventHandler; the handler learns only which event it is and reads the
// event's data with GetIntAttribute and GetStringAttribute before it returns.
// An implementation never raises an event from inside any other operation.
// ProcessEvents may raise only part of what is due, so the program's loop
// gets back to its sockets during a flood; hasDueEvents says that more is
// waiting.
//
// A control tells the operator about trouble it handled by itself (a flood
// it cut short) through the notice handler, also only from inside
// ProcessEvents; the program prefixes the slot.
class WorldControl
{
public:
    using EventHandler = std::function<void(WorldEvent)>;

    virtual ~WorldControl() = default;

    virtual qint32 InitInstance(qint32 build) = 0;
    virtual qint32 ShutdownInstance() = 0;
    virtual qint32 CreateSession(const QString &host, qint32 port) = 0;
    virtual qint32 SetIntAttribute(qint32 attribute, qint32 value) = 0;
    virtual qint32 DestroySession() = 0;
    virtual qint32 ProcessEvents(qint32 timeout) = 0;
    virtual qint32 GetIntAttribute(qint32 attribute) = 0;
    virtual QString GetStringAttribute(qint32 attribute) = 0;
    virtual qint32 SetStringAttribute(qint32 attribute, const QString &value) = 0;
    virtual qint32 EnterWorld(const QString &world) = 0;
    virtual qint32 Say(const QString &text) = 0;
    // Say for a line that may give way to the rest when the universe takes
    // the bot's lines slower than they come: it waits behind everything
    // else the bot sends, and once too many such lines wait, it is refused
    // with RC_TOO_FAST and not said.
    virtual qint32 SayIfRoom(const QString &text) { return Say(text); }
    virtual qint32 Whisper(qint32 session, const QString &text) = 0;
    virtual qint32 UpdateState() = 0;
    // UpdateState issued twice in a row, with the second's result; a
    // control may send the second before the first is answered.
    virtual qint32 UpdateStateTwice()
    {
        UpdateState();
        return UpdateState();
    }
    virtual qint32 UniverseLogin() = 0;
    virtual qint32 EnableEvent(qint32 eventNumber) = 0;

    // The universe this session is connected to, as the connection sees it:
    // the resolved address and port, "127.0.0.1:6670" ("[::1]:6670" for
    // IPv6). Two slots whose hosts are spelled differently but lead to the
    // same server show the same text. Empty while there is no connection
    // (before the connect, after the session ended or the connection broke).
    virtual QString connectedUniverse() const { return {}; }

    // Events read but not raised yet, which the next ProcessEvents raises.
    virtual bool hasDueEvents() const { return false; }
    // Whether an AvatarArrived of the session is among them: the world
    // shows that avatar to the bot, though its handlers do not know yet.
    virtual bool hasDueArrivalOf(qint32 session) const
    {
        Q_UNUSED(session)
        return false;
    }

    // Puts the requests sent since the last call onto the wire now, in as
    // few writes as they fit, rather than when the loop next finds the
    // connection writable: the fleet calls it once per pass, so each
    // connection gets one write per loop turn.
    virtual void flushRequests() {}

    // Chat lines the screen sets aside are never queued or raised. A
    // control that reads no raw lines ignores it and raises them all.
    virtual void setChatScreen(ChatScreen screen) { Q_UNUSED(screen) }

    using NoticeHandler = std::function<void(const QString &text)>;
    // Called when events become due on a control that had none, as their
    // data is read; possibly from inside another operation, so it must only
    // arrange for ProcessEvents to be called soon, never call it.
    using DueHandler = std::function<void()>;

    void setEventHandler(EventHandler handler) { m_eventHandler = std::move(handler); }
    void setNoticeHandler(NoticeHandler handler) { m_noticeHandler = std::move(handler); }
    void setDueHandler(DueHandler handler) { m_dueHandler = std::move(handler); }

protected:
    void raiseEvent(WorldEvent event)
    {
        if (m_eventHandler)
            m_eventHandler(event);
    }
    void announceDueEvents()
    {
        if (m_dueHandler)
            m_dueHandler();
    }
    void notifyOperator(const QString &text)
    {
        if (m_noticeHandler)
            m_noticeHandler(text);
    }

private:
    EventHandler m_eventHandler;
    NoticeHandler m_noticeHandler;
    DueHandler m_dueHandler;
};

// Makes the control of one slot (1 to 50); the fleet asks for all 50 at start.
using WorldControlFactory = std::function<std::unique_ptr<WorldControl>(int slot)>;
