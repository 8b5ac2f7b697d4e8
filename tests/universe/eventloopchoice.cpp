// TEVO_EVENT_LOOP=epoll runs this whole suite, servers, test peers and chat
// clients alike, on the server's epoll dispatcher instead of Qt's own.

#include "world/epolldispatcher.h"

#include <QCoreApplication>

namespace {
// Before main: a dispatcher can only be set before the application exists.
const bool installed = [] {
    if (qgetenv("TEVO_EVENT_LOOP") != "epoll")
        return false;
    QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
    return true;
}();
} // namespace
