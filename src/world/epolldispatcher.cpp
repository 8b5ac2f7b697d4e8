#include "epolldispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <vector>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// Ready descriptors taken per pass; the rest stay ready for the next one.
constexpr int EventsPerPass = 512;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent), m_epollFd(::epoll_create1(EPOLL_CLOEXEC)),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_epollFd < 0 || m_wakeFd < 0)
        qFatal("the epoll event dispatcher cannot start: %s", strerror(errno));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_wakeFd;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &event);
}

EpollEventDispatcher::~EpollEventDispatcher()
{
    ::close(m_wakeFd);
    ::close(m_epollFd);
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_interrupted.store(false);
    emit awake();
    QCoreApplication::sendPostedEvents();
    if (m_interrupted.load())
        return false;

    // Posting an event wakes the dispatcher, so a wait never sleeps on one.
    const int timeout = flags.testFlag(QEventLoop::WaitForMoreEvents) ? waitMs() : 0;
    if (timeout != 0)
        emit aboutToBlock();
    applyDirtyWatches();
    epoll_event events[EventsPerPass];
    const int ready = ::epoll_wait(m_epollFd, events, EventsPerPass, timeout);

    int activated = 0;
    for (int i = 0; i < ready; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_wakeFd) {
            // Cleared before reading, so a wake-up racing with this one is
            // never lost.
            m_wakeUpPending.store(false);
            eventfd_t value = 0;
            (void)::eventfd_read(m_wakeFd, &value);
            continue;
        }
        if (!flags.testFlag(QEventLoop::ExcludeSocketNotifiers))
            activated += activateSocket(fd, events[i].events);
    }
    if (!flags.testFlag(QEventLoop::X11ExcludeTimers))
        activated += activateTimers();
    return activated > 0;
}

int EpollEventDispatcher::activateSocket(int fd, quint32 events)
{
    // Every delivery may register or remove notifiers, this one included,
    // so the watch is looked up afresh for each.
    const auto deliver = [this, fd](QSocketNotifier *Watch::*slot) {
        const auto it = m_watches.find(fd);
        if (it == m_watches.end() || !(it->second.*slot))
            return 0;
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(it->second.*slot, &event);
        return 1;
    };
    int activated = 0;
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP))
        activated += deliver(&Watch::read);
    if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))
        activated += deliver(&Watch::write);
    if (events & EPOLLPRI)
        activated += deliver(&Watch::exception);
    return activated;
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = static_cast<int>(notifier->socket());
    Watch &watch = m_watches[fd];
    switch (notifier->type()) {
    case QSocketNotifier::Read: watch.read = notifier; break;
    case QSocketNotifier::Write: watch.write = notifier; break;
    case QSocketNotifier::Exception: watch.exception = notifier; break;
    }
    updateWatch(fd, watch);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = static_cast<int>(notifier->socket());
    const auto it = m_watches.find(fd);
    if (it == m_watches.end())
        return;
    Watch &watch = it->second;
    for (QSocketNotifier *Watch::*slot : {&Watch::read, &Watch::write, &Watch::exception}) {
        if (watch.*slot == notifier)
            watch.*slot = nullptr;
    }
    updateWatch(fd, watch);
    if (watch.events == 0)
        m_watches.erase(it);
}

quint32 EpollEventDispatcher::wantedEvents(const Watch &watch)
{
    return (watch.read ? EPOLLIN | EPOLLRDHUP : 0u) | (watch.write ? EPOLLOUT : 0u) |
           (watch.exception ? EPOLLPRI : 0u);
}

void EpollEventDispatcher::updateWatch(int fd, Watch &watch)
{
    // A socket turns its write notifier on for each write and off again
    // once the data is out, usually within one handler: the change waits
    // for the next wait, where a toggle that ended where it began costs no
    // system call. A descriptor with no notifier left is taken out at once,
    // since its number may be closed and reused before that wait.
    if (wantedEvents(watch) != 0 && watch.events != 0) {
        if (!watch.dirty) {
            watch.dirty = true;
            m_dirty.push_back(fd);
        }
        return;
    }
    applyWatch(fd, watch);
}

void EpollEventDispatcher::applyDirtyWatches()
{
    for (const int fd : m_dirty) {
        const auto it = m_watches.find(fd);
        if (it == m_watches.end() || !it->second.dirty)
            continue;
        it->second.dirty = false;
        applyWatch(fd, it->second);
    }
    m_dirty.clear();
}

void EpollEventDispatcher::applyWatch(int fd, Watch &watch)
{
    const quint32 wanted = wantedEvents(watch);
    if (wanted == watch.events)
        return;
    epoll_event event{};
    event.events = wanted;
    event.data.fd = fd;
    if (wanted == 0) {
        // Fails harmlessly when the descriptor was closed first: the
        // kernel has then dropped it already.
        ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, &event);
    } else if (watch.events == 0) {
        // A descriptor number can come back while a stale entry for a
        // closed one is still registered.
        if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event) != 0 && errno == EEXIST)
            ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event);
    } else if (::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event) != 0 && errno == ENOENT) {
        ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event);
    }
    watch.events = wanted;
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject *object)
{
    Timer timer;
    timer.intervalMs = interval;
    timer.type = timerType;
    timer.object = object;
    timer.dueNs = nowNs() + interval * 1000000;
    m_timers[timerId] = timer;
    m_dueTimers.emplace(timer.dueNs, timerId);
}

bool EpollEventDispatcher::unregisterTimer(int timerId)
{
    const auto it = m_timers.find(timerId);
    if (it == m_timers.end())
        return false;
    m_dueTimers.erase({it->second.dueNs, timerId});
    m_timers.erase(it);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject *object)
{
    bool any = false;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->second.object == object) {
            m_dueTimers.erase({it->second.dueNs, it->first});
            it = m_timers.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> out;
    for (const auto &[id, timer] : m_timers) {
        if (timer.object == object)
            out.append(TimerInfo(id, static_cast<int>(timer.intervalMs), timer.type));
    }
    return out;
}

int EpollEventDispatcher::remainingTime(int timerId)
{
    const auto it = m_timers.find(timerId);
    if (it == m_timers.end())
        return -1;
    const qint64 left = it->second.dueNs - nowNs();
    return left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
}

int EpollEventDispatcher::waitMs() const
{
    if (m_dueTimers.empty())
        return -1;
    const qint64 left = m_dueTimers.begin()->first - nowNs();
    if (left <= 0)
        return 0;
    // Rounded up: waking before a timer is due would only spin once more.
    const qint64 ms = (left + 999999) / 1000000;
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

int EpollEventDispatcher::activateTimers()
{
    const qint64 now = nowNs();
    // The due timers as they stand now: an event handler may add, remove
    // or restart any timer, so each is checked again before delivery.
    std::vector<int> due;
    for (auto it = m_dueTimers.begin(); it != m_dueTimers.end() && it->first <= now; ++it)
        due.push_back(it->second);
    int activated = 0;
    for (const int id : due) {
        const auto it = m_timers.find(id);
        if (it == m_timers.end() || it->second.dueNs > now || it->second.running)
            continue;
        Timer &timer = it->second;
        m_dueTimers.erase({timer.dueNs, id});
        // The next due time keeps the timer's rhythm, unless it fell behind.
        timer.dueNs += timer.intervalMs * 1000000;
        if (timer.dueNs <= now)
            timer.dueNs = now + timer.intervalMs * 1000000;
        m_dueTimers.emplace(timer.dueNs, id);
        timer.running = true;
        QObject *object = timer.object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        ++activated;
        // The handler may have killed it, or a nested loop restarted it.
        if (const auto again = m_timers.find(id); again != m_timers.end())
            again->second.running = false;
    }
    return activated;
}

void EpollEventDispatcher::wakeUp()
{
    if (!m_wakeUpPending.exchange(true))
        (void)::eventfd_write(m_wakeFd, 1);
}

void EpollEventDispatcher::interrupt()
{
    m_interrupted.store(true);
    wakeUp();
}
