#pragma once

#include <QAbstractEventDispatcher>

#include <atomic>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

// A Qt event dispatcher over Linux epoll, for the universe server and the
// windowless fleet: a pass costs what its ready sockets and due timers
// cost, however many idle connections are registered (Qt's own dispatchers
// poll every registered descriptor on every pass). Socket notifiers map to
// one epoll entry per descriptor, level-triggered like Qt's; timers sit in
// an ordered set by due time. Only the thread that owns it may use it, as
// with Qt's own.
class EpollEventDispatcher final : public QAbstractEventDispatcher
{
    Q_OBJECT

public:
    explicit EpollEventDispatcher(QObject *parent = nullptr);
    ~EpollEventDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

private:
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        QSocketNotifier *exception = nullptr;
        quint32 events = 0; // as registered with epoll
        bool dirty = false; // the notifiers changed since
    };
    struct Timer
    {
        qint64 intervalMs = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        QObject *object = nullptr;
        qint64 dueNs = 0;
        bool running = false; // its event is being delivered
    };

    static quint32 wantedEvents(const Watch &watch);
    void updateWatch(int fd, Watch &watch);
    void applyWatch(int fd, Watch &watch);
    void applyDirtyWatches();
    int activateSocket(int fd, quint32 events);
    int activateTimers();
    int waitMs() const;

    int m_epollFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_wakeUpPending{false};
    std::atomic<bool> m_interrupted{false};
    std::unordered_map<int, Watch> m_watches;
    std::vector<int> m_dirty;
    std::unordered_map<int, Timer> m_timers;
    std::set<std::pair<qint64, int>> m_dueTimers; // (due, id)
};
