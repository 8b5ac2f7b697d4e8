// What idle connections cost the universe server, event loop against event
// loop, in one run. For each server variant (by default the built
// tevo-universe under `--event-loop poll` and `--event-loop epoll`, the
// latter also without write threads as epoll-1t; add
// `--baseline PATH` for another build, run without that option) it starts
// the server as a process on 127.0.0.1 and measures:
//
//   ping        the server's CPU per ping, with no other client and with
//               N idle people (logged in, visible, 10 worlds)
//   bots        wall time for 50 bots (5 per world) to log in, enter and
//               show themselves one step after another, as the fleet
//               does, into empty worlds and with the people present
//   saturation  lines per second the server completes in the 5-bots-per-
//               world layout: an offered line is one person's say plus the
//               225 says the fleet relays it with (each of the 45 bots in
//               the other worlds says it once per hearing bot); closed
//               loop, one line per world in flight
//
// The server's CPU is read from /proc/PID/task/*/schedstat. The people's
// sockets are drained by threads of their own, and the bench prints its
// own CPU, so it can be seen that the driver is not the bottleneck.
//
// Usage: bench_universe_idle [--people N] [--pings N] [--seconds S]
//                            [--drainers N] [--baseline PATH] [--only LABEL]

#include "loopbacksocket.h"
#include "world/loginproof.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Worlds = 10;
constexpr int BotsPerWorld = 5;
constexpr int Bots = Worlds * BotsPerWorld;
constexpr qint32 BotOwner = 900000;

struct Options
{
    int people = 2000;
    int pings = 3000;
    double seconds = 3;
    int drainers = 6;
    QString baseline;
    QString only;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of every thread of a process, in nanoseconds.
qint64 processCpuNs(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

double ownCpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One protocol connection on a plain non-blocking socket. Lines are only
// parsed as far as the bench needs: the welcome's nonce, and replies,
// which the server's encoder starts with {"rc": (keys come sorted).
class Client final
{
public:
    explicit Client(quint16 port) { m_fd = connectLoopback(port); }
    ~Client() { closeSocket(); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    int fd() const { return m_fd; }
    bool welcomed() const { return !m_nonce.isEmpty(); }
    const QByteArray &nonce() const { return m_nonce; }
    qint64 replies() const { return m_replies; }
    qint64 sent() const { return m_sent; }
    bool failed() const { return m_failed; }
    bool caughtUp() const { return m_replies >= m_sent; }
    void closeSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // The descriptor now belongs to a drainer.
    int release() { return std::exchange(m_fd, -1); }

    // Queues requests; `count` is how many lines `lines` holds.
    void send(const QByteArray &lines, int count = 1)
    {
        m_sent += count;
        m_out += lines;
        flush();
    }
    void flush()
    {
        while (!m_out.isEmpty()) {
            const ssize_t n =
                ::send(m_fd, m_out.constData(), static_cast<size_t>(m_out.size()), MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    m_failed = true;
                return;
            }
            m_out.remove(0, n);
        }
    }
    bool wantsToWrite() const { return !m_out.isEmpty(); }

    void pump()
    {
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                m_failed = true;
                return;
            }
            if (got < 0)
                return;
            m_in.append(chunk, got);
            qsizetype start = 0;
            for (qsizetype end; (end = m_in.indexOf('\n', start)) >= 0; start = end + 1)
                take(QByteArrayView(m_in).sliced(start, end - start));
            m_in.remove(0, start);
        }
    }

private:
    void take(QByteArrayView line)
    {
        if (line.startsWith("{\"rc\":")) {
            ++m_replies;
            if (!line.startsWith("{\"rc\":0,"))
                m_failed = true;
        } else if (m_nonce.isEmpty()) {
            m_nonce = QJsonDocument::fromJson(line.toByteArray())
                          .object()
                          .value(QLatin1String("nonce"))
                          .toString()
                          .toLatin1();
            if (m_nonce.isEmpty())
                m_failed = true;
        }
    }

    int m_fd = -1;
    QByteArray m_in;
    QByteArray m_out;
    QByteArray m_nonce;
    qint64 m_replies = 0;
    qint64 m_sent = 0;
    bool m_failed = false;
};

// Runs the clients' sockets until `done`; false on a timeout or a broken
// client.
template <typename Done>
bool run(const std::vector<Client *> &clients, Done done, double timeoutS = 60)
{
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    for (Client *client : clients) {
        epoll_event event{};
        // Readiness to write is nearly always there; waiting for it would
        // spin, so pending output is retried on every round instead.
        event.events = EPOLLIN;
        event.data.ptr = client;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, client->fd(), &event);
    }
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    while (!done()) {
        if (secondsSince(start) > timeoutS) {
            ok = false;
            break;
        }
        bool writing = false;
        for (Client *client : clients) {
            if (client->wantsToWrite()) {
                client->flush();
                writing = writing || client->wantsToWrite();
            }
        }
        epoll_event events[256];
        const int ready = ::epoll_wait(epoll, events, 256, writing ? 1 : 100);
        for (int i = 0; i < ready; ++i) {
            auto *client = static_cast<Client *>(events[i].data.ptr);
            client->pump();
            if (client->failed())
                ok = false;
        }
        if (!ok)
            break;
    }
    ::close(epoll);
    return ok;
}

bool run(Client &client, double timeoutS = 60)
{
    return run(
        std::vector<Client *>{&client}, [&] { return client.caughtUp(); }, timeoutS);
}

QByteArray loginLine(const Client &client, qint32 citizen, const QString &password, const QString &botName)
{
    QJsonObject login{{QLatin1String("op"), QLatin1String("login")},
                      {QLatin1String("id"), 1},
                      {QLatin1String("citizen"), citizen},
                      {QLatin1String("proof"), QString::fromLatin1(loginProof(password, client.nonce()))},
                      {QLatin1String("bot"), !botName.isEmpty()}};
    if (!botName.isEmpty())
        login.insert(QLatin1String("name"), botName);
    return QJsonDocument(login).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray enterLine(int world)
{
    return QByteArrayLiteral("{\"op\":\"enter\",\"id\":2,\"world\":\"W") + QByteArray::number(world) +
           "\"}\n";
}

const QByteArray stateLine = "{\"op\":\"state\",\"id\":3,\"x\":0,\"y\":0,\"z\":0,\"yaw\":0,\"av\":0}\n";
const QByteArray pingLine = "{\"op\":\"ping\",\"id\":4}\n";
const QByteArray sayLine =
    "{\"op\":\"say\",\"id\":5,\"text\":\"the quick brown fox jumps over the lazy dog\"}\n";

// Reads people's sockets on threads of their own, counting what arrives.
class Drainers final
{
public:
    explicit Drainers(int threads)
    {
        for (int i = 0; i < threads; ++i) {
            m_epolls.push_back(::epoll_create1(EPOLL_CLOEXEC));
            m_threads.emplace_back([this, epoll = m_epolls.back()] { drain(epoll); });
        }
    }
    ~Drainers()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
        for (int fd : m_fds)
            ::close(fd);
        for (int epoll : m_epolls)
            ::close(epoll);
    }

    void adopt(int fd)
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(m_epolls[m_fds.size() % m_epolls.size()], EPOLL_CTL_ADD, fd, &event);
        m_fds.push_back(fd);
    }
    qint64 lines() const { return m_lines.load(); }
    int closed() const { return m_closed.load(); }

private:
    void drain(int epoll)
    {
        char chunk[65536];
        while (!m_stop) {
            epoll_event events[128];
            const int ready = ::epoll_wait(epoll, events, 128, 50);
            for (int i = 0; i < ready; ++i) {
                const ssize_t got = ::recv(events[i].data.fd, chunk, sizeof chunk, 0);
                if (got > 0) {
                    qint64 lines = 0;
                    for (const char *p = chunk; (p = static_cast<const char *>(std::memchr(
                                                     p, '\n', static_cast<size_t>(chunk + got - p))));
                         ++p)
                        ++lines;
                    m_lines += lines;
                } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::epoll_ctl(epoll, EPOLL_CTL_DEL, events[i].data.fd, nullptr);
                    ++m_closed;
                }
            }
        }
    }

    std::vector<int> m_epolls;
    std::vector<std::thread> m_threads;
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_lines{0};
    std::atomic<int> m_closed{0};
};

QByteArray configJson(int people)
{
    QByteArray json = "{\"universe\":\"Bench\",\"citizens\":[";
    for (int i = 1; i <= people + Worlds + 1; ++i)
        json += "{\"number\":" + QByteArray::number(i) + ",\"name\":\"P" + QByteArray::number(i) +
                "\",\"password\":\"pw\"},";
    json += "{\"number\":" + QByteArray::number(BotOwner) +
            ",\"name\":\"Owner\",\"password\":\"pw\",\"privilege_password\":\"priv\"}],\"worlds\":[";
    for (int w = 0; w < Worlds; ++w)
        json += (w ? "," : "") + QByteArray("{\"name\":\"W") + QByteArray::number(w) + "\"}";
    // Limits far above the load, so the bench measures the loop, not them.
    json += "],\"limits\":{\"person_chat_per_second\":1e9,\"person_chat_burst\":1e9,"
            "\"requests_per_second\":1e9,\"request_burst\":1e9,\"bot_requests_per_second\":1e9,"
            "\"bot_request_burst\":1e9,\"enters_per_second\":1e9,\"enter_burst\":1e9}}";
    return json;
}

struct Variant
{
    QString label;
    QString program;
    QStringList arguments;
};

struct Figures
{
    double pingIdleUs = 0, pingCrowdUs = 0;
    double botsEmptyS = 0, botsCrowdS = 0;
    double linesPerSecond = 0;
    double serverBusy = 0; // CPU seconds per second during the saturation
    double driverBusy = 0; // the same for the thread that drives the talkers
    qint64 delivered = 0, expected = 0;
    int peopleCut = 0;
    double benchCpuS = 0;
    bool ok = false;
};

class Server final
{
public:
    Server(const Variant &variant, const QString &config)
    {
        m_process.setProgram(variant.program);
        m_process.setArguments(variant.arguments + QStringList{QStringLiteral("--config"), config,
                                                               QStringLiteral("--listen"),
                                                               QStringLiteral("127.0.0.1:0")});
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start();
        QByteArray banner;
        while (!banner.contains('\n') && m_process.waitForReadyRead(10000))
            banner += m_process.readAllStandardError();
        m_port = banner.mid(banner.lastIndexOf(':') + 1).trimmed().toUShort();
    }
    ~Server()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }
    qint64 cpuNs() const { return processCpuNs(m_process.processId()); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

double pingCostUs(const Server &server, Client &pinger, int pings)
{
    // Warm up, then time.
    for (int i = 0; i < 100; ++i) {
        pinger.send(pingLine);
        run(pinger);
    }
    const qint64 before = server.cpuNs();
    for (int i = 0; i < pings; ++i) {
        pinger.send(pingLine);
        if (!run(pinger))
            return -1;
    }
    return static_cast<double>(server.cpuNs() - before) / pings / 1000.0;
}

// Logs in, enters and shows a client, pipelined; false on a refusal.
bool join(const std::vector<Client *> &clients, qint32 firstCitizen, bool bots, int firstWorld)
{
    if (!run(clients, [&] {
            return std::all_of(clients.begin(), clients.end(), [](Client *c) { return c->welcomed(); });
        }))
        return false;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        Client *c = clients[i];
        const int world =
            bots ? static_cast<int>(i) / BotsPerWorld : (firstWorld + static_cast<int>(i)) % Worlds;
        const QByteArray login =
            bots ? loginLine(*c, BotOwner, QStringLiteral("priv"), QStringLiteral("Bot%1").arg(i))
                 : loginLine(*c, firstCitizen + static_cast<qint32>(i), QStringLiteral("pw"), {});
        c->send(login + enterLine(world) + stateLine, 3);
    }
    return run(clients, [&] {
        return std::all_of(clients.begin(), clients.end(), [](Client *c) { return c->caughtUp(); });
    });
}

// The fleet's way: one bot after another, each step waiting for its reply.
double botsOneByOne(quint16 port, std::vector<std::unique_ptr<Client>> &bots)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Bots; ++i) {
        auto bot = std::make_unique<Client>(port);
        if (!run(std::vector<Client *>{bot.get()}, [&] { return bot->welcomed(); }))
            return -1;
        bot->send(loginLine(*bot, BotOwner, QStringLiteral("priv"), QStringLiteral("Bot%1").arg(i)));
        if (!run(*bot))
            return -1;
        bot->send(enterLine(i / BotsPerWorld));
        if (!run(*bot))
            return -1;
        bot->send(stateLine);
        if (!run(*bot))
            return -1;
        bots.push_back(std::move(bot));
    }
    return secondsSince(start);
}

Figures measure(const Variant &variant, const Options &options, const QString &config)
{
    Figures f;
    const double cpuAtStart = ownCpuSeconds();
    Server server(variant, config);
    if (!server.port()) {
        std::fprintf(stderr, "%s: the server did not start\n", qPrintable(variant.label));
        return f;
    }
    Client pinger(server.port());
    if (!join({&pinger}, 1, false, 0))
        return f;
    f.pingIdleUs = pingCostUs(server, pinger, options.pings);

    {
        std::vector<std::unique_ptr<Client>> bots;
        f.botsEmptyS = botsOneByOne(server.port(), bots);
    }
    // The bots' closes reach the server before the people come.
    pinger.send(pingLine);
    run(pinger);

    Drainers drainers(options.drainers);
    // Batches within the listen backlog of a QTcpServer (50).
    constexpr int Batch = 50;
    for (int first = 0; first < options.people; first += Batch) {
        std::vector<std::unique_ptr<Client>> batch;
        std::vector<Client *> raw;
        for (int i = first; i < std::min(first + Batch, options.people); ++i) {
            batch.push_back(std::make_unique<Client>(server.port()));
            raw.push_back(batch.back().get());
        }
        if (!join(raw, Worlds + 2 + first, false, first)) {
            std::fprintf(stderr, "%s: the people did not get in\n", qPrintable(variant.label));
            return f;
        }
        for (auto &client : batch)
            drainers.adopt(client->release());
    }
    f.pingCrowdUs = pingCostUs(server, pinger, options.pings);

    std::vector<std::unique_ptr<Client>> bots;
    f.botsCrowdS = botsOneByOne(server.port(), bots);
    if (f.botsCrowdS < 0)
        return f;

    // One speaking person per world, on this thread.
    std::vector<std::unique_ptr<Client>> speakers;
    std::vector<Client *> speakersRaw;
    for (int w = 0; w < Worlds; ++w) {
        speakers.push_back(std::make_unique<Client>(server.port()));
        speakersRaw.push_back(speakers.back().get());
    }
    if (!join(speakersRaw, 2, false, 0))
        return f;
    std::vector<Client *> talkers = speakersRaw;
    for (auto &bot : bots)
        talkers.push_back(bot.get());
    const QByteArray relayedRound = sayLine.repeated((Worlds - 1) * BotsPerWorld);

    const qint64 linesBefore = drainers.lines();
    qint64 offered = 0;
    const qint64 cpuBefore = server.cpuNs();
    const double driverBefore = ownCpuSeconds(RUSAGE_THREAD);
    const auto start = std::chrono::steady_clock::now();
    // Rounds in flight: enough that the server always has work waiting.
    constexpr int Depth = 4;
    const auto caughtUpTo = [&](int behind) {
        return std::all_of(talkers.begin(), talkers.end(), [&](Client *c) {
            const qint64 perRound = c->sent() / std::max<qint64>(1, offered / Worlds);
            return c->replies() >= c->sent() - behind * perRound;
        });
    };
    while (secondsSince(start) < options.seconds) {
        // One line offered in each world, with the relay of each.
        for (int w = 0; w < Worlds; ++w) {
            speakers[w]->send(sayLine);
        }
        // Each bot's relays of the round in one write, as a fleet that
        // flushes once per pass sends them.
        for (int b = 0; b < Bots; ++b)
            bots[b]->send(relayedRound, (Worlds - 1) * BotsPerWorld);
        offered += Worlds;
        if (!run(talkers, [&] { return caughtUpTo(Depth - 1); })) {
            std::fprintf(stderr, "%s: a talker lost its connection\n", qPrintable(variant.label));
            return f;
        }
    }
    if (!run(talkers, [&] { return caughtUpTo(0); }))
        return f;
    const double elapsed = secondsSince(start);
    f.linesPerSecond = static_cast<double>(offered) / elapsed;
    f.serverBusy = static_cast<double>(server.cpuNs() - cpuBefore) / 1e9 / elapsed;
    f.driverBusy = (ownCpuSeconds(RUSAGE_THREAD) - driverBefore) / elapsed;
    // Each idle person hears its world's speaker once per line offered
    // there, and the 25 relays of every line offered elsewhere.
    const qint64 perPersonPerRound = 1 + (Worlds - 1) * BotsPerWorld * BotsPerWorld;
    f.expected = (offered / Worlds) * perPersonPerRound * options.people;
    const auto settle = std::chrono::steady_clock::now();
    while (drainers.lines() - linesBefore < f.expected && secondsSince(settle) < 30 && drainers.closed() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    f.delivered = drainers.lines() - linesBefore;
    f.peopleCut = drainers.closed();
    f.benchCpuS = ownCpuSeconds() - cpuAtStart;
    f.ok = true;
    return f;
}

Options parse(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        const QString &a = args.at(i);
        const QString &v = args.at(i + 1);
        if (a == QLatin1String("--people"))
            o.people = v.toInt();
        else if (a == QLatin1String("--pings"))
            o.pings = v.toInt();
        else if (a == QLatin1String("--seconds"))
            o.seconds = v.toDouble();
        else if (a == QLatin1String("--drainers"))
            o.drainers = std::max(1, v.toInt());
        else if (a == QLatin1String("--baseline"))
            o.baseline = v;
        else if (a == QLatin1String("--only"))
            o.only = v;
        else
            continue;
        ++i;
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("universe.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(configJson(options.people)) < 0)
        return 1;
    file.close();

    std::vector<Variant> variants;
    if (!options.baseline.isEmpty())
        variants.push_back({QStringLiteral("baseline"), options.baseline, {}});
    variants.push_back({QStringLiteral("poll"),
                        QStringLiteral(TEVO_UNIVERSE_BIN),
                        {QStringLiteral("--event-loop"), QStringLiteral("poll")}});
    variants.push_back({QStringLiteral("epoll-1t"),
                        QStringLiteral(TEVO_UNIVERSE_BIN),
                        {QStringLiteral("--event-loop"), QStringLiteral("epoll"),
                         QStringLiteral("--write-threads"), QStringLiteral("0")}});
    variants.push_back({QStringLiteral("epoll"),
                        QStringLiteral(TEVO_UNIVERSE_BIN),
                        {QStringLiteral("--event-loop"), QStringLiteral("epoll")}});

    std::printf("%-9s %10s %10s %6s %9s %9s %6s %10s %6s %6s %9s %5s %8s\n", "loop", "ping0_us", "pingN_us",
                "ratio", "bots0_s", "botsN_s", "ratio", "lines/s", "busy", "drive", "deliv%", "cut",
                "bench_s");
    for (const Variant &variant : variants) {
        if (!options.only.isEmpty() && variant.label != options.only)
            continue;
        const Figures f = measure(variant, options, config);
        if (!f.ok) {
            std::printf("%-9s failed\n", qPrintable(variant.label));
            continue;
        }
        std::printf("%-9s %10.1f %10.1f %6.2f %9.3f %9.3f %6.2f %10.1f %6.2f %6.2f %9.2f %5d %8.2f\n",
                    qPrintable(variant.label), f.pingIdleUs, f.pingCrowdUs, f.pingCrowdUs / f.pingIdleUs,
                    f.botsEmptyS, f.botsCrowdS, f.botsCrowdS / f.botsEmptyS, f.linesPerSecond, f.serverBusy,
                    f.driverBusy,
                    f.expected ? 100.0 * static_cast<double>(f.delivered) / static_cast<double>(f.expected)
                               : 0.0,
                    f.peopleCut, f.benchCpuS);
        std::fflush(stdout);
    }
    std::printf("people %d in %d worlds, %d bots; ping0/pingN: server CPU per ping with no one else / with "
                "the people; bots0/botsN: 50 bots one step at a time into empty worlds / among the people; "
                "lines/s: offered lines completed (each = 1 say + 225 relayed says); busy: the server's CPU "
                "seconds per second meanwhile; deliv%%: lines the "
                "people got of those due; cut: people the server dropped; bench_s: this driver's CPU\n",
                options.people, Worlds, Bots);
    return 0;
}
