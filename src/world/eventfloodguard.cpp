/*
 * Counts, for each speaker, the chat and move events waiting in a queue the caller holds, and
 * refuses those beyond the speaker's share or the queue's bound. admit adds to a count and release
 * takes it back, and both find the speaker through speakerOf, so the two stay in step. Refusals
 * are tallied apart from these counts until takeNotice words them as one text and starts the tally
 * again.
 */
#include "eventfloodguard.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>

namespace {
// Named texts carry no session; they share one key no session can have.
constexpr qint32 NamedTextSpeaker = -1;
constexpr int NamesPerNotice = 3;
} // namespace

EventFloodGuard::EventFloodGuard(Clock clock)
    : m_clock(clock ? std::move(clock) : [] { return QDeadlineTimer::current().deadline(); })
{}

// No value means the event has no share to count against: admit then tests only the queue's bound,
// and release does nothing.
std::optional<qint32> EventFloodGuard::speakerOf(const QueuedWorldEvent &event)
{
    switch (event.event) {
    case WorldEvent::ChatHeard:
    case WorldEvent::AvatarChanged: return event.session;
    case WorldEvent::NamedTextReceived: return NamedTextSpeaker;
    default: return std::nullopt;
    }
}

bool EventFloodGuard::admit(const QueuedWorldEvent &event, std::size_t queued, bool exempt)
{
    const std::optional<qint32> speaker = speakerOf(event);
    // Tested before the speaker's share, so the bound also holds for exempt speakers and for
    // events without a speaker.
    if (queued >= MaxQueued) {
        ++m_droppedForSpace;
        return false;
    }
    if (!speaker || exempt)
        return true;
    // A speaker not yet in the hash starts at 0, so 100 events may wait and the next is refused
    // until one is released.
    int &count = m_queuedBySpeaker[*speaker];
    if (count >= MaxQueuedPerSpeaker) {
        countDrop(*speaker == NamedTextSpeaker ? QString() : event.name,
                  event.event == WorldEvent::AvatarChanged);
        return false;
    }
    ++count;
    return true;
}

void EventFloodGuard::release(const QueuedWorldEvent &event)
{
    const std::optional<qint32> speaker = speakerOf(event);
    if (!speaker)
        return;
    const auto it = m_queuedBySpeaker.find(*speaker);
    // An exempt event was never counted, and releaseAll forgets every count, so a missing entry is
    // normal here.
    if (it == m_queuedBySpeaker.end())
        return;
    if (--it.value() <= 0)
        m_queuedBySpeaker.erase(it);
}

void EventFloodGuard::countDrop(const QString &speaker, bool moves)
{
    // Entries match by name, not by session: two sessions with the same name add to one count.
    for (Dropped &dropped : m_dropped) {
        if (dropped.speaker == speaker && dropped.moves == moves) {
            ++dropped.count;
            return;
        }
    }
    m_dropped.push_back({speaker, moves, 1});
}

std::optional<QString> EventFloodGuard::takeNotice()
{
    if (m_dropped.empty() && m_droppedForSpace == 0)
        return std::nullopt;
    const qint64 now = m_clock();
    // The first drop is told at once; later ones keep adding up until the interval has passed.
    if (m_lastNotice && now - *m_lastNotice < NoticeIntervalMs)
        return std::nullopt;
    m_lastNotice = now;

    QStringList parts;
    for (std::size_t i = 0; i < m_dropped.size() && i < NamesPerNotice; ++i) {
        const Dropped &dropped = m_dropped.at(i);
        if (dropped.speaker.isEmpty())
            parts << QStringLiteral(
                         "%1 named texts were dropped: they came faster than the bot could relay them.")
                         .arg(dropped.count);
        else if (dropped.moves)
            parts << QStringLiteral(
                         "%1 events from %2 were dropped: they came faster than the bot could handle "
                         "them.")
                         .arg(dropped.count)
                         .arg(dropped.speaker);
        else
            parts << QStringLiteral(
                         "%1 lines from %2 were dropped: they came faster than the bot could relay "
                         "them.")
                         .arg(dropped.count)
                         .arg(dropped.speaker);
    }
    if (m_dropped.size() > NamesPerNotice) {
        const bool anyMoves = std::any_of(m_dropped.begin() + NamesPerNotice, m_dropped.end(),
                                          [](const Dropped &dropped) { return dropped.moves; });
        // The number is of entries left out, not of their events: with five entries, three are
        // named and this says 2.
        parts << (anyMoves ? QStringLiteral("%1 other people's lines or events were dropped as well.")
                           : QStringLiteral("%1 other people's lines were dropped as well."))
                     .arg(m_dropped.size() - NamesPerNotice);
    }
    if (m_droppedForSpace > 0)
        parts << QStringLiteral("%1 events were dropped: the world sent more than the bot could handle.")
                     .arg(m_droppedForSpace);
    m_dropped.clear();
    m_droppedForSpace = 0;
    return parts.join(u' ');
}
