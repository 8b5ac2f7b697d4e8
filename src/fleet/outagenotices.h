#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <map>
#include <optional>
#include <utility>

class Fleet;

// Tells the worlds when the phone line to one of them goes down and comes
// back. The line to a world is down while a slot that stood in it has lost
// its connection and is neither ONLINE again nor logged out on purpose;
// several such slots of one world make one line. Every line that goes down
// counts as an outage in the fleet's stats. With the notices on, each other
// ONLINE, unhidden bot outside that world says once that the line is down,
// and later that it is back. A flapping line is told down at most once a
// minute: a down held back is said when the minute is over if the line is
// still down, and a back is said only after a down that was.
class OutageNotices final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 FlapWindowMs = 60000;

    // speak false: the outages are counted and nothing is said.
    OutageNotices(Fleet &fleet, bool speak, QObject *parent = nullptr);

    // Says the downs that were held back and whose minute is over; the
    // recheck timer runs it, tests call it themselves.
    void timOutage_Timer();
    // Single-shot, due when the first held-back down may be said.
    const QTimer &recheckTimer() const { return m_timOutage; }

private:
    // Worlds are told apart as the relay tells them: by the name the bot
    // entered, within the universe its connection reached.
    using LineKey = std::pair<QString, QString>; // universe, world

    struct Line
    {
        LineKey key;
        QSet<int> lostSlots;
        bool downSaid = false;
    };

    void onSlotConnectionLost(int slot, const QString &universe, const QString &world);
    void onSlotOnline(int slot);
    void onSlotLoggedOut(int slot);
    // The slot no longer counts as lost; gives its line when that was the
    // line's last lost slot and the line is up again.
    std::optional<Line> release(int slot);
    void sayDown(Line &line);
    void sayToOthers(const Line &line, const QString &text, int except);
    void scheduleRecheck();

    Fleet &m_fleet;
    bool m_speak;
    QList<Line> m_down; // in the order they went down
    // When each line's last down was said, on the stats clock.
    std::map<LineKey, qint64> m_lastDownSaidMs;
    QTimer m_timOutage;
};
