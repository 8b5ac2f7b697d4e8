#pragma once

#include "fleet/fleetnumbers.h"
#include "world/chattext.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>

// What this fleet has said into its worlds over the last half minute, so a
// line that comes back from another fleet's bot (wrapped in further
// "Name:      " prefixes, re-attributed with more spaces, or cut at the
// world's 255 characters) is recognised as an echo and not relayed again.
//
// Texts are compared in a canonical form in which every separator run of a
// colon and six or more spaces counts as one separator, so a re-attributed
// copy matches whatever number of spaces its relays added. A match must
// start at the beginning of the heard text or right after a separator, so
// "Mr Cleo:      hi" is never taken for an echo of "Cleo:      hi".
class EchoMemory final
{
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    static constexpr int Capacity = 256;
    static constexpr qint64 LifetimeMs = 30000;
    // The world delivers at most this many characters of a line.
    static constexpr qsizetype DeliveredLimit = MaxChatText;

    EchoMemory();

    // The fleet said the text, relaying a line heard from the session. The
    // oldest entry makes room when the memory is full.
    void remember(QStringView said, SessionId source);

    // True when the text heard from the speaker (a bot) is, or carries, a
    // line this fleet said: the line itself, the line wrapped in further
    // prefixes, a less wrapped copy of what this fleet relayed (the same
    // line reaching the fleet by another road), or a cut start of it. A line
    // from the very session whose line the fleet relayed is a new one: the
    // same speaker may well say the same thing twice.
    bool isEcho(const QString &heard, SessionId session) const;

    // Tests move the time on themselves.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    static QString canonical(QStringView text);

private:
    static void appendCanonical(QString &out, QStringView text);

    struct Entry
    {
        QString key; // "" marks a free entry
        SessionId source{0};
        qint64 expires = 0;
    };

    std::array<Entry, Capacity> m_entries;
    int m_next = 0; // the entry written next, the oldest when all are in use
    QElapsedTimer m_started;
    Clock m_clock;
    mutable QString m_scratch; // the heard line's canonical form, reused
};
