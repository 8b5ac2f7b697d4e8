// How fast the world control turns server bytes into queued events: the
// framer, the JSON decoding and the event queue, as readyRead drives them;
// and what a screened line costs.
#include "world/protocolmessages.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <deque>

namespace {

// Compact JSON holds no raw newline, since one inside a string is written as an escape. The
// newline added here is therefore the only one, and each object makes exactly one line.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A busy world's traffic: arrivals, moves and chat, in the ratio 1 : 4 : 3.
QByteArray traffic(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i) {
        const int session = 100 + i % 500;
        const QString name = QStringLiteral("Citizen%1").arg(session);
        // Remainder 0 is an arrival, 1 to 4 a move, 5 to 7 chat, so 10,000 lines hold 1,250
        // arrivals, 5,000 moves and 3,750 chat lines.
        switch (i % 8) {
        case 0:
            bytes += line({{QStringLiteral("ev"), QStringLiteral("avatar_add")},
                           {QStringLiteral("session"), session},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("privilege"), session + 1000},
                           {QStringLiteral("x"), i},
                           {QStringLiteral("y"), 0},
                           {QStringLiteral("z"), -i},
                           {QStringLiteral("yaw"), 900},
                           {QStringLiteral("av"), 3},
                           {QStringLiteral("bot"), false}});
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            bytes += line({{QStringLiteral("ev"), QStringLiteral("avatar_change")},
                           {QStringLiteral("session"), session},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("privilege"), session + 1000},
                           {QStringLiteral("x"), i * 10},
                           {QStringLiteral("y"), 5},
                           {QStringLiteral("z"), -i * 10},
                           {QStringLiteral("yaw"), i % 3600},
                           {QStringLiteral("av"), 3},
                           {QStringLiteral("bot"), false}});
            break;
        default:
            bytes += line({{QStringLiteral("ev"), QStringLiteral("chat")},
                           {QStringLiteral("session"), session},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("text"),
                            QStringLiteral("hello everyone, line number %1 of the test").arg(i)},
                           {QStringLiteral("type"), QStringLiteral("say")}});
            break;
        }
    }
    return bytes;
}

// range(0): bytes per read, as a socket hands them over.
void BM_DecodeTraffic(benchmark::State &state)
{
    constexpr int Lines = 10000;
    const QByteArray bytes = traffic(Lines);
    const auto chunk = static_cast<qsizetype>(state.range(0));
    // Lives outside the timed loop, so each pass has to leave it empty for the size check below to
    // hold.
    std::deque<QueuedWorldEvent> queue;
    for (auto _ : state) {
        // A new stream for each pass, so that no partial line or fault carries over from the last
        // one.
        ServerStream stream;
        ServerMessage message;
        // Chunks ignore line ends, so a line is often cut in two and the stream must keep its head
        // until the next append. mid() shortens the last chunk to the bytes that are left.
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            stream.append(bytes.mid(at, chunk));
            // One chunk may complete many lines or none, so everything complete is taken before
            // the next append.
            while (stream.next(message)) {
                if (auto event = eventFor(message))
                    queue.push_back(std::move(*event));
            }
        }
        // Each generated line must become exactly one event. Without this check, a decoder that
        // dropped lines would merely look fast.
        if (stream.fault() != ServerStream::Fault::None || queue.size() != Lines)
            state.SkipWithError("decoding failed");
        // Without this the second pass would end with 20,000 events and fail the check. Destroying
        // the events is part of the measured time.
        queue.clear();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// A line here is somewhat over 100 bytes, so a read of 1460 holds about a dozen and one of 65536
// several hundred.
BENCHMARK(BM_DecodeTraffic)->Arg(1460)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_DecodeOneChatLine(benchmark::State &state)
{
    // Index 5 is the first chat line, from session 105. split() drops the newline, so the decoder
    // gets the bare line, and neither framing nor queueing is timed.
    const QByteArray chat = traffic(8).split('\n').at(5);
    ServerMessage message;
    for (auto _ : state) {
        // The results are not used otherwise; DoNotOptimize keeps the compiler from dropping the
        // work. eventFor() reads the message the decode has just filled, so the order matters.
        benchmark::DoNotOptimize(decodeServerLine(chat, message));
        benchmark::DoNotOptimize(eventFor(message));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeOneChatLine);

// A line one of the fleet's own bots repeated, which the program's screen
// sets aside as it is read: checked, but never decoded or queued.
void BM_ScreenOwnBotChatLine(benchmark::State &state)
{
    // chopped(1) takes off the newline that line() adds, leaving a bare line as in the benchmark
    // above.
    const QByteArray chat = line({{QStringLiteral("ev"), QStringLiteral("chat")},
                                  {QStringLiteral("session"), 4711},
                                  {QStringLiteral("name"), QStringLiteral("[Relay7]")},
                                  {QStringLiteral("text"), QStringLiteral("Citizen123:      hello everyone, "
                                                                          "line number 77 of the test")},
                                  {QStringLiteral("type"), QStringLiteral("say")}})
                                .chopped(1);
    const QString own = QStringLiteral("[Relay7]");
    // Returning true sets the line aside. The name is captured by reference, so it must outlive
    // the screen.
    const ChatScreen screen = [&own](qint32, const QString &name, QByteArrayView) { return name == own; };
    ServerMessage message;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeServerLine(chat, message, screen));
        // Checked on every pass, as a line that got past the screen would be timed as an ordinary
        // decode.
        if (message.kind != ServerMessage::Kind::ScreenedChat)
            state.SkipWithError("the screen did not set the line aside");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenOwnBotChatLine);

} // namespace

BENCHMARK_MAIN();
