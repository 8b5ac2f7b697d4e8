#include "pairedconnection.h"
#include "testregistry.h"
#include "universe/outputflusher.h"
#include "universe/universe.h"
#include "world/loginproof.h"
#include "world/resultcodes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
const char *const Config = R"({
  "citizens": [{"number": 1, "name": "Ann", "password": "pw"}],
  "worlds": [{"name": "Alpha"}]
})";
constexpr qint64 Ms = 1000000;

QByteArray request(QJsonObject fields)
{
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

// A person's connection, its lines handed to the universe directly with
// whatever arrival times the test gives them: the server may be as late as
// the test likes in serving them.
struct Person : PairedConnection
{
    using PairedConnection::PairedConnection;

    // Takes what the server wrote; the replies' result codes by request id.
    void read()
    {
        readLines([this](const QByteArray &line) {
            const QJsonObject message = QJsonDocument::fromJson(line).object();
            if (message.contains(QLatin1String("re")))
                rcs.insert(message.value(QLatin1String("re")).toInt(),
                           message.value(QLatin1String("rc")).toInt());
        });
    }

    QHash<int, int> rcs;
};
} // namespace

class ArrivalTest final : public QObject
{
    Q_OBJECT

private slots:
    // The person's chat rate holds their lines to when they came, however
    // long they then waited for a busy server: all of them are served
    // here in one go, long after the first arrived.
    void chatRateCountsArrivals_data()
    {
        QTest::addColumn<qint64>("apartNs");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("refused");
        QTest::newRow("four a second, served late together") << 250 * Ms << 40 << 0;
        QTest::newRow("arrived together: the burst holds") << qint64(0) << 40 << 20;
    }
    void chatRateCountsArrivals()
    {
        QFETCH(qint64, apartNs);
        QFETCH(int, lines);
        QFETCH(int, refused);
        OutputFlusher flusher;
        Universe universe(*UniverseConfig::fromJson(Config, nullptr));
        Person ann(flusher);
        ClientConnection &client = *ann.connection;
        universe.attach(client);
        const QByteArray proof = loginProof(QStringLiteral("pw"), client.nonce());
        universe.handleLine(client,
                            request({{QLatin1String("op"), QLatin1String("login")},
                                     {QLatin1String("id"), 1},
                                     {QLatin1String("citizen"), 1},
                                     {QLatin1String("proof"), QString::fromLatin1(proof)}}),
                            0);
        universe.handleLine(client,
                            request({{QLatin1String("op"), QLatin1String("enter")},
                                     {QLatin1String("id"), 2},
                                     {QLatin1String("world"), QLatin1String("Alpha")}}),
                            0);
        const int firstSay = 3;
        for (int i = 0; i < lines; ++i)
            universe.handleLine(client,
                                request({{QLatin1String("op"), QLatin1String("say")},
                                         {QLatin1String("id"), firstSay + i},
                                         {QLatin1String("text"), QLatin1String("line")}}),
                                Ms + i * apartNs);

        QTRY_VERIFY((ann.read(), ann.rcs.size() == lines + 2));
        QCOMPARE(ann.rcs.value(1), ResultCode::Success);
        QCOMPARE(ann.rcs.value(2), ResultCode::Success);
        int tooFast = 0;
        for (int i = 0; i < lines; ++i)
            tooFast += ann.rcs.value(firstSay + i) == ResultCode::TooFast;
        QCOMPARE(tooFast, refused);
    }
};

TEVO_TEST_CLASS(ArrivalTest)
#include "arrivaltest.moc"
