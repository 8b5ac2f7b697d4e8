/*
 * Keeps a record of the lines two people say and matches it against the chat events their clients
 * received. sayRound adds the lines with the text the listener should hear, update stamps those
 * that have arrived, and allHeard and times read the stamps. Since only update sets them, it has
 * to be called repeatedly while waiting. mismatch ignores the stamps and compares the full lists,
 * so it belongs after settle, when late or repeated lines have come in.
 */
#include "conversation.h"

#include "personclient.h"

using namespace Qt::StringLiterals;

namespace {
// How a fleet repeats a line: the speaker's name, a colon and six spaces.
const QString Separator = u":      "_s;
} // namespace

// The clock is held by reference and the persons by plain pointer, so all of them must outlive the
// conversation.
Conversation::Conversation(Side first, Side second, const QElapsedTimer &clock)
    : m_sides{std::move(first), std::move(second)}, m_clock(clock)
{}

void Conversation::sayRound(const QString &round)
{
    m_rounds << round;
    for (int speaker = 0; speaker < 2; ++speaker) {
        const Side &side = m_sides[speaker];
        for (int n = 1; n <= LinesPerRound; ++n) {
            const QString text = u"%1, %2's line %3"_s.arg(round, side.name).arg(n);
            side.person->say(text);
            m_lines.append({round, 1 - speaker, side.name + Separator + text, m_clock.elapsed()});
        }
    }
}

QStringList Conversation::heardBy(int side) const
{
    const QString speakerPrefix = m_sides[1 - side].name + Separator;
    QStringList heard;
    for (const QJsonObject &event : m_sides[side].person->events()) {
        const QString text = event.value(u"text"_s).toString();
        // Only speech from the listener's own bot that starts with the other speaker's name
        // counts. Repeats are kept, so that mismatch can see them.
        if (event.value(u"ev"_s).toString() == u"chat"_s && event.value(u"type"_s).toString() == u"say"_s &&
            event.value(u"name"_s).toString() == m_sides[side].bot && text.startsWith(speakerPrefix))
            heard << text;
    }
    return heard;
}

void Conversation::update()
{
    const QStringList heard[2] = {heardBy(0), heardBy(1)};
    // One reading serves all lines found in this call, so a heard time is when update noticed the
    // line, which may be later than its arrival.
    const qint64 now = m_clock.elapsed();
    for (Line &line : m_lines)
        if (line.heardMs < 0 && heard[line.listener].contains(line.heard))
            line.heardMs = now;
}

bool Conversation::allHeard() const
{
    // Also true while nothing has been said.
    return std::all_of(m_lines.begin(), m_lines.end(), [](const Line &line) { return line.heardMs >= 0; });
}

Conversation::RoundTimes Conversation::times(const QString &round) const
{
    RoundTimes times;
    bool allOfIt = true;
    for (const Line &line : m_lines) {
        if (line.round != round)
            continue;
        times.saidMs = times.saidMs < 0 ? line.saidMs : qMin(times.saidMs, line.saidMs);
        if (line.heardMs < 0) {
            allOfIt = false;
            continue;
        }
        times.firstHeardMs = times.firstHeardMs < 0 ? line.heardMs : qMin(times.firstHeardMs, line.heardMs);
        times.lastHeardMs = qMax(times.lastHeardMs, line.heardMs);
    }
    // Lines said at 100 and 130 and heard at 400 and 650 give 100, 400 and 650. If the second is
    // still unheard, the last time goes back to -1 while the first stays 400, so a partial round
    // never looks finished.
    if (!allOfIt)
        times.lastHeardMs = -1;
    return times;
}

bool Conversation::settle()
{
    // The first probe has the first bot hand on everything the first side
    // said; the second then comes after those lines in the other world and
    // has the second bot hand on the other side's; the third comes after
    // those.
    PersonClient &first = *m_sides[0].person;
    PersonClient &second = *m_sides[1].person;
    return first.syncWithBot(m_sides[0].bot) && second.syncWithBot(m_sides[1].bot) &&
           first.syncWithBot(m_sides[0].bot);
}

QString Conversation::mismatch() const
{
    QString report;
    for (int side = 0; side < 2; ++side) {
        QStringList expected;
        for (const Line &line : m_lines)
            if (line.listener == side)
                expected << line.heard;
        const QStringList heard = heardBy(side);
        // Comparing whole lists catches missing, repeated and swapped lines alike.
        if (heard != expected)
            report += u"%1 heard [%2], not [%3]. "_s.arg(m_sides[side].name, heard.join(u" | "_s),
                                                         expected.join(u" | "_s));
    }
    return report;
}
