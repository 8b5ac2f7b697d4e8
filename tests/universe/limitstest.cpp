/*
 * Checks the limits a server sets its clients, on two levels. TokenBucket and OverLimitWatch are
 * driven directly with invented times in nanoseconds, so their results do not depend on the
 * machine's speed. The other tests start a server through UniverseFixture with a few limits
 * replaced, act as its clients through TestPeer, and read reply codes, error events and closes.
 * Where only a burst should count, the rate is set to Never; where time matters, the limits are
 * fractions of a second and the test waits them out.
 */
#include "testregistry.h"
#include "universe/overlimitwatch.h"
#include "universefixture.h"
#include "world/loginproof.h"
#include "world/tokenbucket.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {
// Used both as load and as a probe. It needs no login: failedLoginIsLateWithAFreshNonce sends it
// before one and still expects code 0.
const QJsonObject ping{{QLatin1String("op"), QLatin1String("ping")}};

QJsonObject loginRequest(qint32 citizen, const QByteArray &proof)
{
    return {{QLatin1String("op"), QLatin1String("login")},
            {QLatin1String("citizen"), citizen},
            {QLatin1String("proof"), QString::fromLatin1(proof)}};
}
QJsonObject textRequest(const QString &op, const QString &text)
{
    QJsonObject request{{QLatin1String("op"), op}, {QLatin1String("text"), text}};
    // A whisper needs a receiver. personChatRate counts the whispers at its listener, the first
    // client it logs in, so that client has to hold session 40000.
    if (op == QLatin1String("whisper"))
        request.insert(QLatin1String("session"), 40000);
    return request;
}
// A rate that gives nothing back within a test: only the burst counts.
constexpr double Never = 0.0001;
} // namespace

class LimitsTest final : public QObject
{
    Q_OBJECT

private slots:
    void tokenBucket_data()
    {
        // Each row lists the times at which a token is asked for, in nanoseconds, and beside them
        // whether each request should succeed.
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("burst");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<bool>>("taken");
        const qint64 s = 1000000000;
        QTest::newRow("burst then refused")
            << 1.0 << 2.0 << QList<qint64>{0, 0, 0} << QList<bool>{true, true, false};
        // The only token goes at 0. After half a second there is half a token, which is not
        // enough, but the refused try costs nothing: at one second the token is whole and is
        // taken, and at two seconds the next one is.
        QTest::newRow("one token a second")
            << 1.0 << 1.0 << QList<qint64>{0, s / 2, s, 2 * s} << QList<bool>{true, false, true, true};
        // A hundred seconds at one token a second would earn 100 tokens, yet the bucket holds 2 at
        // most, so two requests pass and the third is refused.
        QTest::newRow("refill stops at the burst")
            << 1.0 << 2.0 << QList<qint64>{0, 0, 100 * s, 100 * s, 100 * s}
            << QList<bool>{true, true, true, true, false};
        QTest::newRow("fractional rate")
            << 0.5 << 1.0 << QList<qint64>{0, s, 2 * s} << QList<bool>{true, false, true};
        // The last step guards the reference time. If the bucket adopted the earlier clock value
        // 0, going on to 10 s would look like ten seconds of refill and wrongly give a token.
        QTest::newRow("clock going back gives nothing")
            << 1.0 << 1.0 << QList<qint64>{10 * s, 0, 10 * s} << QList<bool>{true, false, false};
    }
    void tokenBucket()
    {
        QFETCH(double, rate);
        QFETCH(double, burst);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<bool>, taken);
        // A new bucket is full: the first request of every row passes without any time to fill it.
        TokenBucket bucket(rate, burst);
        QList<bool> got;
        for (const qint64 t : times)
            got << bucket.take(t);
        QCOMPARE(got, taken);
    }

    // Seconds of requests, each given as refused and admitted counts, and
    // the second in which the connection is closed (-1: never).
    void overLimitWatch_data()
    {
        // The lists have one entry per second, so an index is also the second's number. The watch
        // in the test is set to 10 seconds: with seconds 0 to 9 all over the rate, the close comes
        // in second 10.
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QList<int>>("admitted");
        QTest::addColumn<int>("closedIn");
        const auto times = [](int count, int value) { return QList<int>(count, value); };
        QTest::newRow("every request refused") << times(11, 100) << times(11, 0) << 10;
        // The bucket lets one through each second: the flood must end all the same.
        QTest::newRow("a refilling bucket's flood") << times(11, 10000) << times(11, 1) << 10;
        // Exactly half refused is still tolerated; the close needs a larger share than that.
        QTest::newRow("half refused") << times(20, 50) << times(20, 50) << -1;
        QTest::newRow("a third refused") << times(20, 10) << times(20, 20) << -1;
        // Nine bad seconds (0 to 8), an empty one (9), then eleven bad ones (10 to 20). Counting
        // starts again at 10, so the close falls in second 20 instead of 10.
        QList<int> gap = times(9, 100) << 0;
        gap += times(11, 100);
        QTest::newRow("a second without requests starts the count again") << gap << times(21, 0) << 20;
        // The same shape, but second 9 has 10 refused and 10 admitted requests. Half refused
        // counts as within the rate and resets the count just as silence does.
        QList<int> lull = times(9, 100) << 10;
        lull += times(11, 100);
        QList<int> lullAdmitted = times(9, 0) << 10;
        lullAdmitted += times(11, 0);
        QTest::newRow("a second within the rate starts it again") << lull << lullAdmitted << 20;
    }
    void overLimitWatch()
    {
        QFETCH(QList<int>, refused);
        QFETCH(QList<int>, admitted);
        QFETCH(int, closedIn);
        OverLimitWatch watch(10);
        constexpr qint64 second = 1000000000;
        int closedAt = -1;
        for (int s = 0; s < refused.size() && closedAt < 0; ++s) {
            // Only the counts of a second matter, not their order in it.
            const int total = refused.at(s) + admitted.at(s);
            // The admitted requests come first, then the refused ones, spread evenly over the
            // second: 100 requests are 10 ms apart. In a second without requests the loop body
            // never runs, so there is no division by zero.
            for (int i = 0; i < total && closedAt < 0; ++i)
                if (watch.count(i >= admitted.at(s), s * second + i * (second / total)))
                    closedAt = s;
        }
        QCOMPARE(closedAt, closedIn);
    }

    void connectionCap()
    {
        UniverseFixture f(UniverseFixture::withLimits({{QLatin1String("max_connections"), 2}}));
        TestPeer *first = f.connectPeer();
        QVERIFY(first && f.connectPeer());
        TestPeer refused;
        // The connection over the cap is accepted and told why: its first line is an error instead
        // of a welcome, which makes connectTo return false, and welcome() then holds that error.
        QVERIFY(!refused.connectTo(f.port()));
        QCOMPARE(refused.welcome().value(QLatin1String("ev")).toString(), QStringLiteral("error"));
        QCOMPARE(refused.welcome().value(QLatin1String("rc")).toInt(), 63);
        QVERIFY(refused.waitClosed());

        // Once a connection goes, its place is free again.
        first->socket()->abort();
        // The server learns of the abort only through its event loop. Connecting before the count
        // has dropped could still meet a full server and be refused.
        QTRY_COMPARE(f.server().connectionCount(), 1);
        QVERIFY(f.connectPeer());
    }

    void timeLimitsEndSilentConnections_data()
    {
        // Each row names the one limit to shorten, whether the client logs in first, and the raw
        // bytes it sends before falling silent.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("no login") << QStringLiteral("login_timeout_s") << false << QByteArray();
        // A complete line is no substitute for a login: answered pings do not put off the login
        // limit.
        QTest::newRow("no login, lines sent")
            << QStringLiteral("login_timeout_s") << false << QByteArray("{\"op\":\"ping\",\"id\":1}\n");
        QTest::newRow("unfinished line before login")
            << QStringLiteral("partial_line_timeout_s") << false << QByteArray("{\"op\":\"pi");
        // The finished ping in front must not hide the single brace after it, which is the
        // unfinished line being timed.
        QTest::newRow("unfinished line after login") << QStringLiteral("partial_line_timeout_s") << true
                                                     << QByteArray("{\"op\":\"ping\",\"id\":1}\n{");
    }
    void timeLimitsEndSilentConnections()
    {
        QFETCH(QString, field);
        QFETCH(bool, login);
        QFETCH(QByteArray, sent);
        UniverseFixture f(UniverseFixture::withLimits({{field, 0.3}}));
        // This client logs in before the other one connects, so by the time the other is closed it
        // has itself been there for longer than the shortened limit.
        TestPeer *idle = f.person(1, QStringLiteral("Alpha"));
        TestPeer *peer = login ? f.person(2) : f.connectPeer();
        QVERIFY(idle && peer);
        peer->sendRaw(sent);
        const auto error = peer->takeEvent(QStringLiteral("error"));
        QVERIFY(error);
        QCOMPARE(error->value(QLatin1String("rc")).toInt(), 60);
        QVERIFY(peer->waitClosed());
        // A logged-in connection without a word, there longer, stays.
        QCOMPARE(idle->call(ping), 0);
    }

    void failedLoginIsLateWithAFreshNonce()
    {
        UniverseFixture f(UniverseFixture::withLimits({{QLatin1String("login_failure_delay_s"), 0.2}}));
        TestPeer *peer = f.connectPeer();
        QVERIFY(peer);
        const QByteArray welcomeNonce = peer->nonce();
        QElapsedTimer clock;
        clock.start();
        // Both requests go out without waiting in between. Since replies keep the order of
        // requests, the ping's reply cannot overtake the delayed login reply, and its arrival
        // measures the delay.
        const qint32 login = peer->send(loginRequest(1, loginProof(QStringLiteral("wrong"), welcomeNonce)));
        const qint32 after = peer->send(ping);
        QCOMPARE(peer->replyTo(after).value(QLatin1String("rc")).toInt(), 0);
        // The configured delay is 200 ms; the bound of 150 leaves room for timers that fire a
        // little early.
        QVERIFY(clock.elapsed() >= 150); // far above an undelayed reply
        // Replies stay in request order.
        QCOMPARE(peer->received().first().value(QLatin1String("re")).toInt(), login);
        QCOMPARE(peer->received().first().value(QLatin1String("rc")).toInt(), 21);
        // The refusal itself carries the next nonce, so a client can try again on the same
        // connection.
        const QByteArray fresh = peer->received().first().value(QLatin1String("nonce")).toString().toLatin1();
        QCOMPARE(fresh.size(), 32);
        QVERIFY(fresh != welcomeNonce);
        // The old nonce's proof no longer works; the new one's does.
        QCOMPARE(peer->call(loginRequest(1, loginProof(QStringLiteral("ann-pw"), welcomeNonce))), 21);
        QVERIFY(peer->login(1, QStringLiteral("ann-pw")));
    }

    void tooManyFailedLoginsClose()
    {
        // The delay is cut to a millisecond because only the number of failures matters here.
        UniverseFixture f(UniverseFixture::withLimits(
            {{QLatin1String("login_failures"), 3}, {QLatin1String("login_failure_delay_s"), 0.001}}));
        TestPeer *peer = f.connectPeer();
        QVERIFY(peer);
        // An unknown citizen gets 20 where a wrong password gets 21, but both count as failures:
        // this one and the two below make up the three allowed.
        QCOMPARE(peer->call(loginRequest(77, "00")), 20);
        QCOMPARE(peer->call(loginRequest(1, loginProof(QStringLiteral("wrong"), peer->nonce()))), 21);
        QCOMPARE(peer->call(loginRequest(1, loginProof(QStringLiteral("wrong"), peer->nonce()))), 21);
        // The third failure still got its ordinary reply above; the error event with code 64 comes
        // after it and announces the close.
        const auto error = peer->takeEvent(QStringLiteral("error"));
        QVERIFY(error);
        QCOMPARE(error->value(QLatin1String("rc")).toInt(), 64);
        QVERIFY(peer->waitClosed());
    }

    void requestRate_data()
    {
        QTest::addColumn<bool>("bot");
        // The number of pings that must pass after the login, before the first refusal.
        QTest::addColumn<int>("allowed");
        // The login is a request too, counted at a person's rate.
        QTest::newRow("person") << false << 3 - 1;
        // The bot's login does not touch its own allowance, so the full burst of 5 is left, while
        // a person has 3 less the login.
        QTest::newRow("bot") << true << 5;
    }
    void requestRate()
    {
        QFETCH(bool, bot);
        QFETCH(int, allowed);
        UniverseFixture f(UniverseFixture::withLimits({{QLatin1String("requests_per_second"), Never},
                                                       {QLatin1String("request_burst"), 3},
                                                       {QLatin1String("bot_requests_per_second"), Never},
                                                       {QLatin1String("bot_request_burst"), 5},
                                                       {QLatin1String("over_limit_close_s"), 0.1}}));
        TestPeer *peer = bot ? f.bot(1, QStringLiteral("Helper")) : f.person(1);
        QVERIFY(peer);
        for (int i = 0; i < allowed; ++i)
            QCOMPARE(peer->call(ping), 0);
        // The first refusal is only a reply with code 62; the connection stays open at this point.
        QCOMPARE(peer->call(ping), 62);
        // Staying over the rate ends the connection.
        QVERIFY(peer->waitUntil([&] {
            // The condition keeps the flood going: each time it is checked it sends one more ping,
            // until the error event arrives. Merely waiting would leave seconds without requests,
            // and those do not count as over the rate.
            if (!peer->events(QStringLiteral("error")).isEmpty())
                return true;
            peer->send(ping);
            return false;
        }));
        QCOMPARE(peer->events(QStringLiteral("error")).first().value(QLatin1String("rc")).toInt(), 62);
        QVERIFY(peer->waitClosed());
    }

    // Row by row: a ping flood far over the limit, which the bucket lets
    // through now and then, is closed once the time has passed; a client
    // just under the limit, and one refused a third of the time, stay. The
    // pings go out in batches at a steady tick, as a client keeps a pace.
    void overLimitClose_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("perTick");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("someRefused");
        // With a tick of 10 ms there are 100 ticks a second: 100 pings a tick make 10000 a second
        // against a limit of 10.
        QTest::newRow("pings a thousand times the limit") << 10.0 << 100 << true << true;
        // Two pings a tick are 200 a second, under the 250 allowed, so none may be refused.
        QTest::newRow("just under the limit") << 250.0 << 2 << false << false;
        // Four pings a tick are 400 a second. With 250 admitted, about 150 of 400 are refused,
        // roughly 37 percent, which stays below the half at which a client counts as over the
        // rate.
        QTest::newRow("over a third of the pings refused") << 250.0 << 4 << false << true;
    }
    void overLimitClose()
    {
        QFETCH(double, rate);
        QFETCH(int, perTick);
        QFETCH(bool, closed);
        constexpr double closeS = 0.5;
        constexpr int tickMs = 10; // 250 a second is 2.5 a tick
        // The burst of 20 equals ten ticks of the middle row, so ticks that arrive bunched
        // together on a busy machine are still admitted.
        UniverseFixture f(UniverseFixture::withLimits({{QLatin1String("requests_per_second"), rate},
                                                       {QLatin1String("request_burst"), 20},
                                                       {QLatin1String("over_limit_close_s"), closeS}}));
        // Started before the login, so it never shows less time than the server has been counting,
        // and the check against the close time below cannot fail for that reason.
        QElapsedTimer clock;
        clock.start();
        TestPeer *peer = f.person(1);
        QVERIFY(peer);
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        // The timer fires only while waitUntil runs the event loop, so the pings go out during
        // that wait and at no other time.
        QObject::connect(&pace, &QTimer::timeout, peer, [&] {
            for (int i = 0; i < perTick; ++i)
                peer->send(ping);
        });
        pace.start(tickMs);
        const auto ended = [&] {
            // A lost connection ends the wait as well, so a close without an error event does not
            // run into the timeout.
            return !peer->events(QStringLiteral("error")).isEmpty() || !peer->isConnected();
        };
        // Four times the close time: a client that stays has stayed that long.
        QVERIFY(peer->waitUntil([&] { return ended() || clock.elapsed() >= 4000 * closeS; }, 10000));
        // Stopped before the results are read, so no further pings join the ones being counted.
        pace.stop();
        if (closed) {
            QVERIFY2(ended(), "still connected");
            QVERIFY(clock.elapsed() >= 1000 * closeS);
            const QJsonObject error = peer->events(QStringLiteral("error")).first();
            QCOMPARE(error.value(QLatin1String("rc")).toInt(), 62);
            QCOMPARE(error.value(QLatin1String("text")).toString(),
                     QStringLiteral("over the request rate for too long"));
            QVERIFY(peer->waitClosed());
            qInfo("closed %lld ms after the login", clock.elapsed());
            return;
        }
        QVERIFY(!ended());
        // The probe's reply comes after everything the server did before.
        const qint32 probe = peer->send(ping);
        // The probe may be refused itself, in the third row above all, so any reply code will do.
        QVERIFY(peer->replyTo(probe).contains(QLatin1String("rc")));
        QVERIFY(peer->events(QStringLiteral("error")).isEmpty());
        QVERIFY(peer->isConnected());
        int replies = 0;
        int refused = 0;
        for (const QJsonObject &message : peer->received()) {
            replies += message.contains(QLatin1String("re")) ? 1 : 0;
            // Error events carry code 62 too, but the check above has shown there are none, so
            // this counts refused replies alone.
            refused += message.value(QLatin1String("rc")).toInt() == 62 ? 1 : 0;
        }
        QFETCH(bool, someRefused);
        QCOMPARE(refused > 0, someRefused);
        // A client that stayed must have had fewer than half its requests refused; otherwise
        // staying would contradict the rule shown in overLimitWatch.
        QVERIFY2(2 * refused < replies,
                 qPrintable(QStringLiteral("%1 of %2 refused").arg(refused).arg(replies)));
    }

    void personChatRate_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("say") << QStringLiteral("say");
        QTest::newRow("whisper") << QStringLiteral("whisper");
        QTest::newRow("named") << QStringLiteral("named");
    }
    void personChatRate()
    {
        QFETCH(QString, op);
        // The rate gives nothing back during the test, so a person has exactly two lines to spend.
        UniverseFixture f(UniverseFixture::withLimits(
            {{QLatin1String("person_chat_per_second"), Never}, {QLatin1String("person_chat_burst"), 2}}));
        TestPeer *listener = f.person(1, QStringLiteral("Alpha"));
        TestPeer *person = f.person(2, QStringLiteral("Alpha"));
        TestPeer *bot = f.bot(1, QStringLiteral("Helper"), QStringLiteral("Alpha"));
        QVERIFY(listener && person && bot);
        QCOMPARE(person->call(textRequest(op, QStringLiteral("one"))), 0);
        QCOMPARE(person->call(textRequest(op, QStringLiteral("two"))), 0);
        QCOMPARE(person->call(textRequest(op, QStringLiteral("three"))), 62);
        // Bots relay for many: they are not held to a person's rate.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(bot->call(textRequest(op, QStringLiteral("bot"))), 0);
        // The bot's last line comes after anything the person's third
        // line could have caused.
        const QString ev =
            op == QLatin1String("named") ? QStringLiteral("named_text") : QStringLiteral("chat");
        // Six is the person's two admitted lines plus the bot's four. Waiting for at least six
        // lets a surplus line reach the exact comparison below instead of ending in a timeout.
        QVERIFY(listener->waitUntil([&] { return listener->events(ev).size() >= 6; }));
        QCOMPARE(listener->events(ev).size(), 6);
        for (const QJsonObject &heard : listener->events(ev))
            QVERIFY(!heard.value(QLatin1String("text")).toString().contains(QLatin1String("three")));
    }

    void enterRate()
    {
        UniverseFixture f(UniverseFixture::withLimits(
            {{QLatin1String("enters_per_second"), Never}, {QLatin1String("enter_burst"), 2}}));
        TestPeer *bot = f.bot(1, QStringLiteral("Helper"));
        QVERIFY(bot);
        QVERIFY(bot->enter(QStringLiteral("Alpha")));
        QVERIFY(bot->enter(QStringLiteral("Beta")));
        // The bot has already entered this world once, so the world is known to exist and the
        // refusal can only come from the spent burst.
        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("enter")},
                            {QLatin1String("world"), QLatin1String("Alpha")}}),
                 62);
        // Refused, it stays where it was.
        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("list")}}), 0);
    }
};

TEVO_TEST_CLASS(LimitsTest)
#include "limitstest.moc"
