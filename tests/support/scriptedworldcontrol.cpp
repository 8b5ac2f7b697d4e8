/*
 * Plays the part of a world connection in memory. Operations pass through one recording step,
 * which logs the call in the control's own list and in the shared journal, runs the observer and
 * picks the scripted result. Events travel the other way: they wait in a queue until events are
 * processed, then their attributes are copied into the maps that the getters read, and the handler
 * is called. The world object builds the controls through its factory and gives them its one
 * journal, which is what keeps the order of calls across slots.
 */
#include "scriptedworldcontrol.h"

#include "world/resultcodes.h"
#include "world/worldattributes.h"

#include <algorithm>

QString WorldCall::toString() const
{
    QStringList parts;
    for (const QVariant &argument : arguments)
        parts << argument.toString();
    // The operation's name and the arguments go in through one arg call, so a "%3" inside an
    // argument is not taken for a placeholder.
    return QStringLiteral("%1 %2(%3)")
        .arg(slot)
        .arg(operationName(operation), parts.join(QStringLiteral(", ")));
}

ScriptedWorldControl::ScriptedWorldControl(int slot, ScriptedJournal *journal)
    : m_slot(slot), m_journal(journal)
{}

void ScriptedWorldControl::setResult(WorldOperation operation, qint32 result)
{
    m_defaults[int(operation)] = result;
}

void ScriptedWorldControl::queueResults(WorldOperation operation, const QList<qint32> &results)
{
    // Adds behind results still waiting from earlier calls; it does not replace them.
    auto &queue = m_queued[int(operation)];
    for (qint32 result : results)
        queue.push_back(result);
}

bool ScriptedWorldControl::screenedOut(WorldEvent event, const QMap<qint32, QVariant> &attributes)
{
    if (event != WorldEvent::ChatHeard || !m_screen)
        return false;
    const QString text = attributes.value(WorldAttribute::ChatMessage).toString();
    // The network control screens only texts that came without escapes.
    const bool needsEscapes = std::any_of(text.begin(), text.end(), [](QChar c) {
        // One such character anywhere keeps the text from the screen: a plain greeting is offered
        // to it, the same greeting in double quotes goes straight on to the handlers.
        return c.unicode() < 0x20 || c == u'"' || c == u'\\' || c.isSurrogate();
    });
    if (needsEscapes || !m_screen(attributes.value(WorldAttribute::ChatSession).toInt(),
                                  attributes.value(WorldAttribute::AvatarName).toString(), text.toUtf8()))
        return false;
    // Counts only chat the screen set aside, not every text it was asked about.
    ++m_screened;
    return true;
}

void ScriptedWorldControl::queueEvent(WorldEvent event, const QMap<qint32, QVariant> &attributes)
{
    if (screenedOut(event, attributes))
        return;
    m_events.emplace_back(event, attributes);
    // Announces only as the queue goes from empty to one event. Later ones join without a further
    // announcement until ProcessEvents has emptied the queue.
    if (m_events.size() == 1)
        announceDueEvents();
}

// Looks only at events still queued; those ProcessEvents has taken out to raise no longer count.
// An arrival queued without a session attribute reads as session 0.
bool ScriptedWorldControl::hasDueArrivalOf(qint32 session) const
{
    return std::any_of(m_events.begin(), m_events.end(), [session](const auto &queued) {
        return queued.first == WorldEvent::AvatarArrived &&
               queued.second.value(WorldAttribute::AvatarSession).toInt() == session;
    });
}

// Leaves the queue alone and records no ProcessEvents call, so events already queued stay there
// and are raised later.
void ScriptedWorldControl::raiseNow(WorldEvent event, const QMap<qint32, QVariant> &attributes)
{
    if (screenedOut(event, attributes))
        return;
    raiseWith(event, attributes);
}

void ScriptedWorldControl::raiseWith(WorldEvent event, const QMap<qint32, QVariant> &attributes)
{
    // The maps are not cleared between events, so an attribute this event does not carry still
    // reads as its last value. Whatever is not a QString is stored through toInt, which gives 0
    // for a value that cannot be converted.
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            m_strings[it.key()] = it.value().toString();
        else
            m_ints[it.key()] = it.value().toInt();
    }
    raiseEvent(event);
}

std::vector<WorldCall> ScriptedWorldControl::callsOf(WorldOperation operation) const
{
    std::vector<WorldCall> out;
    for (const WorldCall &call : m_calls)
        if (call.operation == operation)
            out.push_back(call);
    return out;
}

int ScriptedWorldControl::countOf(WorldOperation operation) const
{
    return int(callsOf(operation).size());
}

// Every recorded operation ends here. With 5 and 7 queued, the next two calls return 5 and 7, and
// the third returns the default set for the operation, or Success when none was set.
qint32 ScriptedWorldControl::record(WorldOperation operation, QVariantList arguments)
{
    WorldCall call{m_slot, operation, std::move(arguments)};
    m_calls.push_back(call);
    if (m_journal)
        m_journal->calls.push_back(call);
    // Runs before the result is chosen, so a result the observer queues can still answer this very
    // call.
    if (m_observer)
        m_observer(operation);
    auto queue = m_queued.find(int(operation));
    if (queue != m_queued.end() && !queue->empty()) {
        const qint32 result = queue->front();
        queue->pop_front();
        return result;
    }
    return m_defaults.value(int(operation), ResultCode::Success);
}

qint32 ScriptedWorldControl::InitInstance(qint32 build)
{
    return record(WorldOperation::InitInstance, {build});
}

qint32 ScriptedWorldControl::ShutdownInstance()
{
    return record(WorldOperation::ShutdownInstance, {});
}

qint32 ScriptedWorldControl::CreateSession(const QString &host, qint32 port)
{
    return record(WorldOperation::CreateSession, {host, port});
}

qint32 ScriptedWorldControl::SetIntAttribute(qint32 attribute, qint32 value)
{
    // Stored before the call is recorded, so the observer already reads the new value, and stored
    // whatever result the script returns.
    m_ints[attribute] = value;
    return record(WorldOperation::SetIntAttribute, {attribute, value});
}

qint32 ScriptedWorldControl::DestroySession()
{
    return record(WorldOperation::DestroySession, {});
}

qint32 ScriptedWorldControl::ProcessEvents(qint32 timeout)
{
    // Recorded before the queue is taken, so events the observer queues during this call are still
    // raised by it. The result does not hold events back: they are raised even when it is an
    // error.
    const qint32 result = record(WorldOperation::ProcessEvents, {timeout});
    // Only the events queued before this call: a handler that queues more
    // sees them at the next call, as with a real connection.
    auto pending = std::move(m_events);
    // A moved-from deque is not guaranteed to be empty. Clearing it lets a handler's first new
    // event count as the first in the queue and be announced.
    m_events.clear();
    for (const auto &[event, attributes] : pending)
        raiseWith(event, attributes);
    return result;
}

qint32 ScriptedWorldControl::GetIntAttribute(qint32 attribute)
{
    // Getter calls are not journaled: they are reads, and tests of call
    // order would drown in them.
    return m_ints.value(attribute);
}

QString ScriptedWorldControl::GetStringAttribute(qint32 attribute)
{
    return m_strings.value(attribute);
}

qint32 ScriptedWorldControl::SetStringAttribute(qint32 attribute, const QString &value)
{
    m_strings[attribute] = value;
    return record(WorldOperation::SetStringAttribute, {attribute, value});
}

qint32 ScriptedWorldControl::EnterWorld(const QString &world)
{
    return record(WorldOperation::EnterWorld, {world});
}

qint32 ScriptedWorldControl::Say(const QString &text)
{
    return record(WorldOperation::Say, {text});
}

qint32 ScriptedWorldControl::SayIfRoom(const QString &text)
{
    // When backed up, nothing is recorded and no queued result is used up. Otherwise the call is
    // recorded as Say and takes the results scripted for Say.
    return m_backedUp ? ResultCode::TooFast : Say(text);
}

qint32 ScriptedWorldControl::Whisper(qint32 session, const QString &text)
{
    return record(WorldOperation::Whisper, {session, text});
}

qint32 ScriptedWorldControl::UpdateState()
{
    return record(WorldOperation::UpdateState, {});
}

qint32 ScriptedWorldControl::UniverseLogin()
{
    return record(WorldOperation::UniverseLogin, {});
}

qint32 ScriptedWorldControl::EnableEvent(qint32 eventNumber)
{
    return record(WorldOperation::EnableEvent, {eventNumber});
}

std::vector<WorldCall> ScriptedJournal::callsOf(WorldOperation operation) const
{
    std::vector<WorldCall> out;
    for (const WorldCall &call : calls)
        if (call.operation == operation)
            out.push_back(call);
    return out;
}

WorldControlFactory ScriptedWorld::factory()
{
    // The factory captures this world and hands out its journal's address, so the world must stay
    // in place and outlive both the factory and the controls.
    return [this](int slot) {
        auto control = std::make_unique<ScriptedWorldControl>(slot, &journal);
        // The pointer is taken before ownership passes to the caller. The map owns nothing, so an
        // entry is usable only while its control lives; a second control for the same slot
        // replaces the first here.
        m_controls[slot] = control.get();
        return std::unique_ptr<WorldControl>(std::move(control));
    };
}

// Lines sent through SayIfRoom show up as Say. The text is always filled in last, so a percent
// sign in it is left as it stands.
QStringList ScriptedWorld::spoken() const
{
    QStringList out;
    for (const WorldCall &call : journal.calls) {
        if (call.operation == WorldOperation::Say)
            out << QStringLiteral("%1:Say:%2").arg(call.slot).arg(call.arguments.at(0).toString());
        else if (call.operation == WorldOperation::Whisper)
            out << QStringLiteral("%1:Whisper:%2:%3")
                       .arg(call.slot)
                       .arg(call.arguments.at(0).toInt())
                       .arg(call.arguments.at(1).toString());
    }
    return out;
}
