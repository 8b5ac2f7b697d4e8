/*
 * Turns a host into one address, first by reading it as a literal address and only then by asking
 * the resolver. On glibc the query runs asynchronously while the calling thread sleeps in slices,
 * until the query completes, the time runs out or WaitStop asks for an end; elsewhere the look-up
 * blocks and ignores the limit. A query that can't be cancelled moves to a list shared between
 * calls, and each glibc look-up begins by freeing the entries that have finished. The list has no
 * lock, so look-ups belong on one thread.
 */
#include "hostresolver.h"

#include "waitstop.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QUrl>

#if defined(__GLIBC__)
#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>
#endif

namespace {

// The first IPv4 entry wins even over an earlier IPv6 one; an empty list gives nullopt.
std::optional<QHostAddress> preferred(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &address : addresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    if (!addresses.isEmpty())
        return addresses.first();
    return std::nullopt;
}

#if defined(__GLIBC__)
// A look-up that outlived its caller's time limit and could not be
// cancelled; glibc still writes into it, so it lives until it completes.
struct Lookup
{
    // request points at both name and hints, so a Lookup must keep its address; moving the
    // unique_ptr that owns it does.
    QByteArray name;
    addrinfo hints{};
    gaicb request{};

    ~Lookup()
    {
        if (request.ar_result)
            freeaddrinfo(request.ar_result);
    }
};

std::vector<std::unique_ptr<Lookup>> &abandonedLookups()
{
    static std::vector<std::unique_ptr<Lookup>> lookups;
    return lookups;
}

void reapAbandoned()
{
    auto &lookups = abandonedLookups();
    lookups.erase(
        std::remove_if(lookups.begin(), lookups.end(),
                       [](const auto &lookup) { return gai_error(&lookup->request) != EAI_INPROGRESS; }),
        lookups.end());
}

std::optional<QHostAddress> lookUp(const QString &host, int timeoutMs)
{
    reapAbandoned();
    auto lookup = std::make_unique<Lookup>();
    lookup->name = QUrl::toAce(host);
    if (lookup->name.isEmpty())
        return std::nullopt;
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->request.ar_name = lookup->name.constData();
    lookup->request.ar_request = &lookup->hints;
    gaicb *list[] = {&lookup->request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0)
        return std::nullopt;

    const QDeadlineTimer deadline(timeoutMs);
    while (gai_error(&lookup->request) == EAI_INPROGRESS && !deadline.hasExpired() &&
           !WaitStop::requested()) {
        // Waking after each slice lets WaitStop be seen before the deadline. The split for
        // timespec turns 1500 ms into 1 s and 500000000 ns.
        const qint64 left = std::min<qint64>(deadline.remainingTime(), WaitStop::SliceMs);
        const timespec wait{time_t(left / 1000), long(left % 1000) * 1000000L};
        gai_suspend(list, 1, &wait);
    }
    if (gai_error(&lookup->request) == EAI_INPROGRESS) {
        // A request that completes between the check and the cancel also lands in the list, and
        // the next look-up frees it.
        if (gai_cancel(&lookup->request) != EAI_CANCELED)
            abandonedLookups().push_back(std::move(lookup));
        return std::nullopt;
    }
    if (gai_error(&lookup->request) != 0)
        return std::nullopt;
    QList<QHostAddress> addresses;
    for (const addrinfo *info = lookup->request.ar_result; info; info = info->ai_next)
        addresses << QHostAddress(info->ai_addr);
    return preferred(addresses);
}
#else
std::optional<QHostAddress> lookUp(const QString &host, int)
{
    // Elsewhere the platform's blocking look-up is all there is.
    return preferred(QHostInfo::fromName(host).addresses());
}
#endif

} // namespace

std::optional<QHostAddress> resolveHost(const QString &host, int timeoutMs)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return literal;
    return lookUp(host, timeoutMs);
}
