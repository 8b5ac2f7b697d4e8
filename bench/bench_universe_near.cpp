// What a world's hearing and view radius save the universe server: one
// universe with two worlds of 2,000 people each, standing at the same
// spots spread over 200,000 x 200,000 world units; Near hears and sees
// 2,000 units, Plain has no radii. Each iteration has one person say a
// line (BM_Say) or step 50 units (BM_State) in Near and the same person
// in Plain, and reads the server's CPU (its only thread, on the epoll
// loop tevo-universe runs) for each until the person has the reply: by
// then the server has handed every listener its line. The counters give
// the CPU per request in each world and near_to_plain, their ratio.
//
// The people are plain non-blocking sockets the event loop does not
// watch; the bench drains them between requests, outside the measured
// time, so what is measured is the server's work alone.

#include "loopbacksocket.h"
#include "universe/universeserver.h"
#include "world/epolldispatcher.h"
#include "world/loginproof.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int PeoplePerWorld = 2000;
constexpr qint32 Span = 200000;
constexpr qint32 Radius = 2000;
constexpr qint32 Step = 50;

qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One person on a non-blocking loopback socket. Lines are looked at only
// as far as the bench needs: the welcome's nonce and the replies, which
// the server encodes with sorted keys, ending in "re":ID.
class Person final
{
public:
    Person(quint16 port, qint32 x, qint32 z) : m_x(x), m_z(z) { m_fd = connectLoopback(port); }
    ~Person() { ::close(m_fd); }
    Person(const Person &) = delete;
    Person &operator=(const Person &) = delete;

    int fd() const { return m_fd; }
    const QByteArray &nonce() const { return m_nonce; }
    qint32 x() const { return m_x; }
    qint32 z() const { return m_z; }
    // A step east, or back west on the next turn, so a crowd that steps
    // about keeps its spread however long the bench runs.
    void step()
    {
        m_x += m_stepped ? -Step : Step;
        m_stepped = !m_stepped;
    }

    // Sends one request with the next id; the id.
    qint32 request(QJsonObject request)
    {
        const qint32 id = ++m_lastId;
        request.insert(QLatin1String("id"), id);
        QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact);
        line.append('\n');
        // A request or two fit the socket's buffer; the server reads it.
        while (!line.isEmpty()) {
            const ssize_t sent = ::send(m_fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
            if (sent > 0)
                line.remove(0, sent);
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS)
                return id;
        }
        return id;
    }
    bool answered() const { return m_answered >= m_lastId; }

    // Takes what the server sent; false on a broken connection.
    bool drain()
    {
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got == 0)
                return false;
            if (got < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN || errno == EINPROGRESS;
            m_partial.append(chunk, got);
            qsizetype end = 0;
            qsizetype from = 0;
            while ((end = m_partial.indexOf('\n', from)) >= 0) {
                take(QByteArrayView(m_partial).sliced(from, end - from));
                from = end + 1;
            }
            m_partial.remove(0, from);
        }
    }

private:
    void take(QByteArrayView line)
    {
        if (m_nonce.isEmpty()) {
            m_nonce =
                QJsonDocument::fromJson(line.toByteArray()).object().value(u"nonce").toString().toLatin1();
            return;
        }
        const qsizetype re = line.lastIndexOf("\"re\":");
        if (re < 0 || !line.startsWith("{\"rc\":"))
            return;
        qint32 id = 0;
        for (qsizetype i = re + 5; i < line.size() && line.at(i) >= '0' && line.at(i) <= '9'; ++i)
            id = id * 10 + (line.at(i) - '0');
        m_answered = id;
    }

    int m_fd = -1;
    qint32 m_x = 0;
    qint32 m_z = 0;
    bool m_stepped = false;
    QByteArray m_partial;
    QByteArray m_nonce;
    qint32 m_lastId = 0;
    qint32 m_answered = 0;
};

// The two worlds' people, the server they stand in, and an epoll set to
// find the sockets with something to drain.
class Crowd final
{
public:
    bool start()
    {
        QJsonObject limits{{QLatin1String("person_chat_per_second"), 1e9},
                           {QLatin1String("person_chat_burst"), 1e9},
                           {QLatin1String("requests_per_second"), 1e9},
                           {QLatin1String("request_burst"), 1e9}};
        QJsonObject config{{QLatin1String("citizens"),
                            QJsonArray{QJsonObject{{QLatin1String("number"), 1},
                                                   {QLatin1String("name"), QLatin1String("Crowd")},
                                                   {QLatin1String("password"), QLatin1String("pw")}}}},
                           {QLatin1String("worlds"),
                            QJsonArray{QJsonObject{{QLatin1String("name"), QLatin1String("Near")},
                                                   {QLatin1String("hearing_radius"), Radius},
                                                   {QLatin1String("view_radius"), Radius}},
                                       QJsonObject{{QLatin1String("name"), QLatin1String("Plain")}}}},
                           {QLatin1String("limits"), limits}};
        auto parsed = UniverseConfig::fromJson(QJsonDocument(config).toJson(), nullptr);
        if (!parsed)
            return false;
        m_server = std::make_unique<UniverseServer>(std::move(*parsed));
        m_server->setWriteHelpers(0);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return false;
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);

        std::mt19937 random(20);
        std::uniform_int_distribution<qint32> spot(-Span / 2, Span / 2);
        for (int i = 0; i < PeoplePerWorld; ++i) {
            const qint32 x = spot(random);
            const qint32 z = spot(random);
            m_near.push_back(std::make_unique<Person>(m_server->serverPort(), x, z));
            m_plain.push_back(std::make_unique<Person>(m_server->serverPort(), x, z));
        }
        // In batches: a burst of thousands of connects overflows the listen
        // backlog and costs a SYN retry second each.
        constexpr int Batch = 50;
        for (int first = 0; first < PeoplePerWorld; first += Batch) {
            std::vector<std::pair<Person *, QString>> batch;
            for (int i = first; i < std::min(first + Batch, PeoplePerWorld); ++i) {
                batch.emplace_back(m_near[i].get(), QStringLiteral("Near"));
                batch.emplace_back(m_plain[i].get(), QStringLiteral("Plain"));
            }
            if (!spinUntil([&] {
                    return std::all_of(batch.begin(), batch.end(),
                                       [](const auto &p) { return !p.first->nonce().isEmpty(); });
                }))
                return false;
            for (auto &[person, world] : batch)
                person->request({{QLatin1String("op"), QLatin1String("login")},
                                 {QLatin1String("citizen"), 1},
                                 {QLatin1String("proof"),
                                  QString::fromLatin1(loginProof(QStringLiteral("pw"), person->nonce()))}});
            if (!spinUntilAnswered(batch))
                return false;
            for (auto &[person, world] : batch)
                person->request(
                    {{QLatin1String("op"), QLatin1String("enter")}, {QLatin1String("world"), world}});
            if (!spinUntilAnswered(batch))
                return false;
            for (auto &[person, world] : batch)
                person->request(stateOf(*person));
            if (!spinUntilAnswered(batch))
                return false;
        }
        for (auto *people : {&m_near, &m_plain})
            for (auto &person : *people) {
                epoll_event event{};
                event.events = EPOLLIN;
                event.data.ptr = person.get();
                ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, person->fd(), &event);
            }
        return drainAll();
    }

    ~Crowd()
    {
        if (m_epoll >= 0)
            ::close(m_epoll);
    }

    Person &near(std::size_t i) { return *m_near[i % m_near.size()]; }
    Person &plain(std::size_t i) { return *m_plain[i % m_plain.size()]; }

    static QJsonObject stateOf(const Person &person)
    {
        return {{QLatin1String("op"), QLatin1String("state")},
                {QLatin1String("x"), person.x()},
                {QLatin1String("y"), 0},
                {QLatin1String("z"), person.z()},
                {QLatin1String("yaw"), 0},
                {QLatin1String("av"), 0}};
    }

    // Runs the server until the person has its reply; the server's CPU
    // meanwhile in ns, or -1 when the reply did not come.
    qint64 serve(Person &person)
    {
        qint64 cpu = 0;
        QElapsedTimer timer;
        timer.start();
        while (!person.answered()) {
            if (timer.elapsed() > 10000)
                return -1;
            const qint64 before = threadCpuNs();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            cpu += threadCpuNs() - before;
            if (!person.drain())
                return -1;
        }
        return cpu;
    }

    // Reads whatever the people have been sent, so no socket fills.
    bool drainAll()
    {
        epoll_event events[256];
        for (;;) {
            const int ready = ::epoll_wait(m_epoll, events, 256, 0);
            if (ready <= 0)
                return ready == 0;
            for (int i = 0; i < ready; ++i)
                if (!static_cast<Person *>(events[i].data.ptr)->drain())
                    return false;
        }
    }

private:
    template <typename Done>
    bool spinUntil(Done done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            for (auto *people : {&m_near, &m_plain})
                for (auto &person : *people)
                    if (!person->drain())
                        return false;
        }
        return true;
    }
    bool spinUntilAnswered(const std::vector<std::pair<Person *, QString>> &batch)
    {
        return spinUntil([&] {
            return std::all_of(batch.begin(), batch.end(), [](const auto &p) { return p.first->answered(); });
        });
    }

    std::unique_ptr<UniverseServer> m_server;
    std::vector<std::unique_ptr<Person>> m_near;
    std::vector<std::unique_ptr<Person>> m_plain;
    int m_epoll = -1;
};

Crowd *crowd = nullptr;

// One request by the same person in each world per iteration; the
// measured time is the server's CPU for both.
template <typename Request>
void measure(benchmark::State &state, Request request)
{
    if (!crowd) {
        state.SkipWithError("the crowd did not gather");
        return;
    }
    qint64 nearNs = 0;
    qint64 plainNs = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        Person &nearPerson = crowd->near(next);
        Person &plainPerson = crowd->plain(next);
        ++next;
        request(nearPerson);
        const qint64 nearCpu = crowd->serve(nearPerson);
        request(plainPerson);
        const qint64 plainCpu = crowd->serve(plainPerson);
        if (nearCpu < 0 || plainCpu < 0 || !crowd->drainAll()) {
            state.SkipWithError("a reply did not come");
            return;
        }
        nearNs += nearCpu;
        plainNs += plainCpu;
        state.SetIterationTime(double(nearCpu + plainCpu) / 1e9);
    }
    const double iterations = double(state.iterations());
    state.counters["near_us"] = double(nearNs) / 1e3 / iterations;
    state.counters["plain_us"] = double(plainNs) / 1e3 / iterations;
    state.counters["near_to_plain"] = plainNs > 0 ? double(nearNs) / double(plainNs) : 0;
}

void BM_Say(benchmark::State &state)
{
    measure(state, [](Person &person) {
        person.request(
            {{QLatin1String("op"), QLatin1String("say")},
             {QLatin1String("text"), QLatin1String("the quick brown fox jumps over the lazy dog")}});
    });
}
BENCHMARK(BM_Say)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_State(benchmark::State &state)
{
    measure(state, [](Person &person) {
        person.step();
        person.request(Crowd::stateOf(person));
    });
}
BENCHMARK(BM_State)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Two sockets per person, and the server's side of each.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // The dispatcher tevo-universe serves on, set before the application.
    QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Crowd gathered;
    if (gathered.start())
        crowd = &gathered;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
