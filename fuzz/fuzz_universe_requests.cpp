// Feeds arbitrary request lines to the universe server's decoding and
// dispatch, on a real connection object over a socket pair, with another
// avatar in the world to whisper to, eject or drop. The first input byte
// picks who the fuzzed connection already is (a stranger, a person, a bot
// in a world, an administrator), so every request's own checks are
// reached. Whatever comes in, the server answers or closes; it never
// crashes, and every reply and event it writes is one JSON object per line.
#include "pairedconnection.h"
#include "universe/clientconnection.h"
#include "universe/outputflusher.h"
#include "universe/universe.h"
#include "world/lineframer.h"
#include "world/loginproof.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

const char *const Config = R"({
  "universe": "Fuzz", "first_session": 2147483640,
  "citizens": [
    {"number": 1, "name": "Ann", "password": "pw", "privilege_password": "priv"},
    {"number": 2, "name": "Bob", "password": "pw"},
    {"number": 9, "name": "Root", "password": "pw", "privilege_password": "priv", "admin": true}
  ],
  "worlds": [{"name": "Alpha"}, {"name": "Beta", "banned": [2]}, {"name": "Tiny", "capacity": 1},
             {"name": "Near", "hearing_radius": 1000, "view_radius": 2000}],
  "limits": {"login_failure_delay_s": 0.001, "login_failures": 3, "request_burst": 500, "enter_burst": 50}
})";

// One connection; what the server wrote to it must be lines of JSON objects.
struct Peer : PairedConnection
{
    using PairedConnection::PairedConnection;

    void check()
    {
        const bool framed = readLines([](const QByteArray &line) {
            if (!QJsonDocument::fromJson(line).isObject())
                __builtin_trap();
        });
        if (!framed)
            __builtin_trap();
    }
};

QByteArray login(const ClientConnection &client, qint32 citizen, bool bot)
{
    const QByteArray proof = loginProof(QString::fromLatin1(bot ? "priv" : "pw"), client.nonce());
    return R"({"op":"login","id":1,"citizen":)" + QByteArray::number(citizen) + R"(,"proof":")" + proof +
           R"(","bot":)" + (bot ? "true" : "false") + R"(,"name":"B"})";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const UniverseConfig config = *UniverseConfig::fromJson(Config, nullptr);
    static OutputFlusher flusher;
    if (size == 0)
        return 0;
    // A universe of its own for each input, so no state carries over; its
    // sessions start a few short of the last, so running out is reached.
    Universe universe(config);

    Peer other(flusher);
    Peer fuzzed(flusher);
    universe.attach(*other.connection);
    universe.handleLine(*other.connection, login(*other.connection, 1, false), 0);
    universe.handleLine(*other.connection, R"({"op":"enter","id":2,"world":"Alpha"})", 0);
    universe.handleLine(*other.connection, R"({"op":"state","id":3,"x":1})", 0);

    universe.attach(*fuzzed.connection);
    const int who = data[0] % 4;
    if (who > 0)
        universe.handleLine(*fuzzed.connection, login(*fuzzed.connection, who == 3 ? 9 : 1, who == 2), 0);
    if (who > 1) {
        universe.handleLine(*fuzzed.connection, R"({"op":"enter","id":2,"world":"Alpha"})", 0);
        universe.handleLine(*fuzzed.connection, R"({"op":"state","id":3})", 0);
    }

    LineFramer framer;
    framer.append(QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)) +
                  '\n');
    QByteArray line;
    while (!fuzzed.connection->isClosing() && framer.takeLine(line))
        universe.handleLine(*fuzzed.connection, line, 0);

    // Writes what the requests queued, and delivers what they scheduled.
    QCoreApplication::sendPostedEvents();
    fuzzed.check();
    other.check();
    universe.detach(*fuzzed.connection);
    universe.detach(*other.connection);
    fuzzed.connection.reset();
    other.connection.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A single-shot timer stays, a child of the event dispatcher, until it
    // fires, though its receiver is gone (Qt 6.4); no event loop fires the
    // close and login-delay timers here, so each input's would pile up: a
    // slow climb of memory, and more allocations than frees, which made
    // libFuzzer run a full leak scan after every such input. Their
    // connections went with the input, so they go too.
    const QObjectList children = QAbstractEventDispatcher::instance()->children();
    for (QObject *timer : children)
        if (qstrcmp(timer->metaObject()->className(), "QSingleShotTimer") == 0)
            delete timer;
    return 0;
}
