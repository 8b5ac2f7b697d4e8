// How fast the universe server fans one `say` out to a crowded world:
// BM_SayToWorld runs the server in-process with 1,000 real loopback
// connections in one world and times a say until every listener has read
// its chat line (one delivery = one listener's line); BM_EncodeSay times the part of that work done once per
// say.

#include "universe/avatarnames.h"
#include "universe/universeserver.h"
#include "universe/wiremessages.h"
#include "world/loginproof.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Listeners = 1000;

// One avatar of the crowd on a plain non-blocking socket that the event
// loop does not watch: the loop then serves only the server's side, and the
// benchmark drains the crowd itself, so what it times is the server's work.
class CrowdMember final
{
public:
    // A bot speaks at whatever rate it likes; a person would meet the chat
    // limit's burst within the benchmark's first iterations.
    CrowdMember(quint16 port, bool bot) : m_bot(bot)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
    ~CrowdMember() { ::close(m_fd); }
    CrowdMember(const CrowdMember &) = delete;
    CrowdMember &operator=(const CrowdMember &) = delete;

    bool entered() const { return m_step == 3; }
    qint64 lines() const { return m_lines; }
    void send(const QByteArray &line)
    {
        m_outgoing += line;
        flush();
    }

    // Takes whatever the server sent; returns false on a broken connection.
    bool pump()
    {
        flush();
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got == 0)
                return false;
            if (got < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN || errno == EINPROGRESS;
            if (m_step == 3) {
                m_lines += std::count(chunk, chunk + got, '\n');
                continue;
            }
            m_pending.append(chunk, got);
            qsizetype end = 0;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QJsonObject message = QJsonDocument::fromJson(m_pending.left(end)).object();
                m_pending.remove(0, end + 1);
                advance(message);
            }
        }
    }

private:
    void flush()
    {
        while (!m_outgoing.isEmpty()) {
            const ssize_t sent =
                ::send(m_fd, m_outgoing.constData(), static_cast<size_t>(m_outgoing.size()), MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            m_outgoing.remove(0, sent);
        }
    }

    void advance(const QJsonObject &message)
    {
        if (m_step == 0) {
            const QByteArray nonce = message.value(QLatin1String("nonce")).toString().toLatin1();
            if (m_bot)
                send(R"({"op":"login","id":1,"citizen":1,"bot":true,"name":"Speaker","proof":")" +
                     loginProof(QStringLiteral("priv"), nonce) + "\"}\n");
            else
                send(R"({"op":"login","id":1,"citizen":1,"bot":false,"proof":")" +
                     loginProof(QStringLiteral("pw"), nonce) + "\"}\n");
            m_step = 1;
        } else if (m_step == 1) {
            send(R"({"op":"enter","id":2,"world":"Crowd"})"
                 "\n");
            m_step = 2;
        } else if (m_step == 2) {
            m_step = 3;
        }
    }

    bool m_bot = false;
    int m_fd = -1;
    QByteArray m_pending;
    QByteArray m_outgoing;
    int m_step = 0;
    qint64 m_lines = 0;
};

using Crowd = std::vector<std::unique_ptr<CrowdMember>>;

// Runs the server's event loop and drains the crowd until `done`.
template <typename Done>
bool spin(Crowd &crowd, Done done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        for (auto &member : crowd) {
            if (!member->pump())
                return false;
        }
    }
    return true;
}

void BM_SayToWorld(benchmark::State &state)
{
    auto config = UniverseConfig::fromJson(
        R"({"citizens":[{"number":1,"name":"Crowd","password":"pw","privilege_password":"priv"}],)"
        R"("worlds":[{"name":"Crowd"}]})",
        nullptr);
    UniverseServer server(std::move(*config));
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot listen");
        return;
    }
    Crowd crowd;
    // In batches: a burst of a thousand connects overflows the listen
    // backlog and costs a SYN retry second each.
    for (int i = 0; i <= Listeners; i += 25) {
        for (int j = i; j < std::min(i + 25, Listeners + 1); ++j)
            crowd.push_back(std::make_unique<CrowdMember>(server.serverPort(), j == 0));
        if (!spin(crowd, [&] {
                return std::all_of(crowd.begin(), crowd.end(), [](auto &m) { return m->entered(); });
            })) {
            state.SkipWithError("the crowd did not enter");
            return;
        }
    }
    // The first member, the one bot.
    CrowdMember *speaker = crowd.front().get();
    const auto heard = [&] {
        qint64 total = 0;
        for (std::size_t i = 1; i < crowd.size(); ++i)
            total += crowd[i]->lines();
        return total;
    };
    const QByteArray say = R"({"op":"say","id":3,"text":"the quick brown fox jumps over the lazy dog"})"
                           "\n";
    qint64 expected = heard();
    for (auto _ : state) {
        speaker->send(say);
        expected += Listeners;
        if (!spin(crowd, [&] { return heard() >= expected; })) {
            state.SkipWithError("chat lines went missing");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Listeners);
    state.counters["per_delivery"] =
        benchmark::Counter(static_cast<double>(state.iterations() * Listeners),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SayToWorld)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EncodeSay(benchmark::State &state)
{
    const QString text = QStringLiteral("the quick brown fox jumps over the lazy dog");
    for (auto _ : state) {
        QByteArray line = Wire::line(QJsonObject{{QLatin1String("ev"), QLatin1String("chat")},
                                                 {QLatin1String("session"), 40001},
                                                 {QLatin1String("name"), QLatin1String("[Helper]")},
                                                 {QLatin1String("text"), deliveredText(text)},
                                                 {QLatin1String("type"), QLatin1String("say")}});
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_EncodeSay);

} // namespace

int main(int argc, char **argv)
{
    // The same event dispatcher tevo-universe runs on.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
