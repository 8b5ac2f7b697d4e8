#pragma once

#include "protocolmessages.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// Keeps one person's flood from costing a bot its connection: decides which
// events a bot's queue takes, and words what it turned away for the
// operator, at most once a minute.
//
// A speaker (a session, for chat and moves; named texts count as one
// speaker) may have MaxQueuedPerSpeaker events waiting to be raised; more
// from them are dropped until the program has raised some. The whole queue
// holds at most MaxQueued events. Arrivals and departures are never dropped
// for a speaker's sake, so rosters stay true; only the queue's own bound
// turns them away.
class EventFloodGuard final
{
public:
    static constexpr int MaxQueuedPerSpeaker = 100;
    static constexpr std::size_t MaxQueued = 20000;
    static constexpr qint64 NoticeIntervalMs = 60000;
    using Clock = std::function<qint64()>; // milliseconds, never going back

    explicit EventFloodGuard(Clock clock = {});

    // Whether the event may join a queue that holds `queued` events; an
    // admitted event counts against its speaker until released.
    // A bot speaks for many people, as the universe's own limits know:
    // exempt skips the speaker's share, never the queue's bound.
    bool admit(const QueuedWorldEvent &event, std::size_t queued, bool exempt = false);
    // The event left the queue (raised or discarded).
    void release(const QueuedWorldEvent &event);
    // The queue was emptied at once; drops not yet told are kept.
    void releaseAll() { m_queuedBySpeaker.clear(); }

    // What was dropped since the last notice, when there is something to
    // tell and the last notice is a minute old.
    std::optional<QString> takeNotice();

private:
    // What a speaker had dropped, told apart because the operator reads
    // "lines" for chat and "events" for moves.
    struct Dropped
    {
        QString speaker;
        bool moves = false;
        qint64 count = 0;
    };

    static std::optional<qint32> speakerOf(const QueuedWorldEvent &event);
    void countDrop(const QString &speaker, bool moves);

    Clock m_clock;
    QHash<qint32, int> m_queuedBySpeaker;
    std::vector<Dropped> m_dropped; // by speaker and kind, in order of first drop
    qint64 m_droppedForSpace = 0;
    std::optional<qint64> m_lastNotice;
};
