#pragma once

#include "world/worldcontrol.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// One call made on a scripted control, with its arguments in order.
struct WorldCall
{
    int slot = 0;
    WorldOperation operation;
    QVariantList arguments;

    QString toString() const; // "3 CreateSession(host, 6670)", for failure output
};

class ScriptedJournal;

// An in-memory world control: records every call, answers with results set
// per operation (or per call), and raises queued events inside
// ProcessEvents, exactly where the network control raises them.
class ScriptedWorldControl final : public WorldControl
{
public:
    ScriptedWorldControl(int slot, ScriptedJournal *journal);

    // Result of every later call of the operation.
    void setResult(WorldOperation operation, qint32 result);
    // Results of the next calls, one each, before the default applies.
    void queueResults(WorldOperation operation, const QList<qint32> &results);

    // Raised, in queue order, at the next ProcessEvents; the attributes are
    // readable through the getters while its handler runs.
    void queueEvent(WorldEvent event, const QMap<qint32, QVariant> &attributes = {});
    // Raises at once, as if ProcessEvents had been called for this one event.
    void raiseNow(WorldEvent event, const QMap<qint32, QVariant> &attributes = {});

    // Chat the program's screen sets aside is neither queued nor raised,
    // as the network control sets it aside while reading: every test that
    // hears a line checks the screen against what the handlers would do.
    void setChatScreen(ChatScreen screen) override { m_screen = std::move(screen); }
    int screenedCount() const { return m_screened; }

    // While backed up, SayIfRoom says nothing and returns RC_TOO_FAST, as
    // for a bot whose universe has fallen behind; Say still goes.
    void setBackedUp(bool backedUp) { m_backedUp = backedUp; }

    // What connectedUniverse() returns until set again; empty at first.
    void setConnectedUniverse(const QString &universe) { m_connectedUniverse = universe; }
    QString connectedUniverse() const override { return m_connectedUniverse; }
    bool hasDueEvents() const override { return !m_events.empty(); }
    bool hasDueArrivalOf(qint32 session) const override;

    // Attribute values for getters outside events (or set by the program).
    qint32 intAttribute(qint32 attribute) const { return m_ints.value(attribute); }
    QString stringAttribute(qint32 attribute) const { return m_strings.value(attribute); }

    // Runs inside every later call, once it is recorded, so a test can look
    // at the program while a step of it is under way.
    void setCallObserver(std::function<void(WorldOperation)> observer) { m_observer = std::move(observer); }

    const std::vector<WorldCall> &calls() const { return m_calls; }
    std::vector<WorldCall> callsOf(WorldOperation operation) const;
    int countOf(WorldOperation operation) const;
    void clearCalls() { m_calls.clear(); }

    qint32 InitInstance(qint32 build) override;
    qint32 ShutdownInstance() override;
    qint32 CreateSession(const QString &host, qint32 port) override;
    qint32 SetIntAttribute(qint32 attribute, qint32 value) override;
    qint32 DestroySession() override;
    qint32 ProcessEvents(qint32 timeout) override;
    qint32 GetIntAttribute(qint32 attribute) override;
    QString GetStringAttribute(qint32 attribute) override;
    qint32 SetStringAttribute(qint32 attribute, const QString &value) override;
    qint32 EnterWorld(const QString &world) override;
    qint32 Say(const QString &text) override;
    qint32 SayIfRoom(const QString &text) override;
    qint32 Whisper(qint32 session, const QString &text) override;
    qint32 UpdateState() override;
    qint32 UniverseLogin() override;
    qint32 EnableEvent(qint32 eventNumber) override;

private:
    qint32 record(WorldOperation operation, QVariantList arguments);
    void raiseWith(WorldEvent event, const QMap<qint32, QVariant> &attributes);
    bool screenedOut(WorldEvent event, const QMap<qint32, QVariant> &attributes);

    int m_slot;
    ScriptedJournal *m_journal;
    std::vector<WorldCall> m_calls;
    QHash<int, qint32> m_defaults;
    QHash<int, std::deque<qint32>> m_queued;
    std::deque<std::pair<WorldEvent, QMap<qint32, QVariant>>> m_events;
    QHash<qint32, qint32> m_ints;
    QHash<qint32, QString> m_strings;
    QString m_connectedUniverse;
    std::function<void(WorldOperation)> m_observer;
    bool m_backedUp = false;
    ChatScreen m_screen;
    int m_screened = 0;
};

// The calls of all slots in the order they were made, for tests of the
// order across slots (start-up, shutdown, the relay fan-out).
class ScriptedJournal
{
public:
    std::vector<WorldCall> calls;

    std::vector<WorldCall> callsOf(WorldOperation operation) const;
    void clear() { calls.clear(); }
};

// Makes the 50 scripted controls of a fleet and keeps them reachable by slot.
class ScriptedWorld
{
public:
    WorldControlFactory factory();
    ScriptedWorldControl &slot(int slot) { return *m_controls.value(slot); }
    bool has(int slot) const { return m_controls.contains(slot); }

    ScriptedJournal journal;

    // Every Say and Whisper made, as "slot:Say:text" and
    // "slot:Whisper:session:text", in call order.
    QStringList spoken() const;

private:
    QHash<int, ScriptedWorldControl *> m_controls;
};
