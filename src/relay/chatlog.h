#pragma once

#include "fleet/fleetnumbers.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QString>

#include <functional>

class FleetView;
class OperatorNotifier;

// The chat logs in the Logs folder of the data directory: the compiled log
// of the whole fleet and one log per slot. Each line is appended with the
// file opened and closed again, so another program may read or move a log
// while the fleet runs. A line is written whole or not at all. A log that
// cannot be written never stops the relay; the operator hears of it once,
// with the system's reason, until that file can be written again.
class ChatLog final
{
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString CompiledLogName = QStringLiteral("Logs/CompiledLog.txt");
    static QString slotLogName(SlotNumber slot)
    {
        return QStringLiteral("Logs/BotLog%1.txt").arg(slot.value());
    }

    ChatLog(const FleetView &view, OperatorNotifier &notifier);

    // Appends the line to the logs the operator has switched on.
    void write(const QString &speaker, const QString &message, SlotNumber slot, bool emote);

    // Tests fix the time that the lines carry.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // One log line in the system's character set, CR LF included.
    static QByteArray formatLine(const QLocale &locale, const QDateTime &when, const QString &speaker,
                                 const QString &message, bool emote);
    // The locale's time of day with seconds, without a time-zone name.
    static QString timeWithSeconds(const QLocale &locale, const QTime &time);

private:
    void append(const QString &fileName, const QByteArray &line);
    void reportFailure(const QString &path, const QString &reason);

    const FleetView &m_view;
    OperatorNotifier &m_notifier;
    Clock m_clock = [] { return QDateTime::currentDateTime(); };
    QSet<QString> m_failing;  // logs reported as unwritable and not written since
    QSet<QString> m_cutShort; // logs whose last line a failed write left without its end
};
