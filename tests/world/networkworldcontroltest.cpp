#include "world/networkworldcontrol.h"
#include "eventrecorder.h"
#include "loginsteps.h"
#include "scriptedserver.h"
#include "testregistry.h"
#include "world/eventfloodguard.h"
#include "world/lineframer.h"
#include "world/loginproof.h"
#include "world/private/waitstop.h"
#include "world/resultcodes.h"
#include "world/sendqueue.h"
#include "world/sessiontimes.h"
#include "world/worldattributes.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

// Lets a script step be a column of a data table, as the test of the two states needs; the macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(ScriptedServer::Step)

using namespace Qt::StringLiterals;
using Script = QList<ScriptedServer::Step>;
using S = ScriptedServer;

namespace {

// One wire line. Built from JSON objects rather than raw string literals,
// which moc of Qt 6.4 cannot read past.
QByteArray line(const QJsonObject &object)
{
    // Compact JSON escapes line breaks inside strings and adds none of its own, so the newline at
    // the end is the only one and marks the end of the message.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The speaker is always Ann on session 5, which is why the expected records read 222=5 and
// 207=Ann.
QByteArray chatLine(const QString &text, const QString &type = QStringLiteral("say"))
{
    return line({{u"ev"_s, u"chat"_s},
                 {u"session"_s, 5},
                 {u"name"_s, u"Ann"_s},
                 {u"text"_s, text},
                 {u"type"_s, type}});
}

// The bytes a say of `text` takes on the wire, for counting what fits.
qint64 requestLineSize(const QString &text)
{
    // The size covers the JSON around the text as well, because the send queue's limits are
    // compared with whole lines in bytes.
    return requestLine(u"say"_s, 10, {{u"text"_s, text}}).size();
}

QJsonObject parsed(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object();
}

// A port nothing listens on (just released, so nobody else took it yet).
quint16 closedPort()
{
    QTcpServer probe;
    // The system picks the port, and the number is read before the destructor of probe closes the
    // listener and frees it.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One result for each entry runLogin keeps: session, login, world, and the pair of states, which
// counts once.
const QList<qint32> LoggedIn{0, 0, 0, 0};
} // namespace

// The control against a scripted stand-in server: the wire it writes, and
// everything a broken or slow server can do to it.
class NetworkWorldControlTest final : public QObject
{
    Q_OBJECT

private slots:
    // Two refusals are told apart: without a successful InitInstance a call gives NotInitialized,
    // and with one but no connection it gives NoSession.
    void refusesUseBeforeInitInstance()
    {
        NetworkWorldControl control;
        QCOMPARE(control.CreateSession(QStringLiteral("127.0.0.1"), 1), ResultCode::NotInitialized);
        QCOMPARE(control.UniverseLogin(), ResultCode::NotInitialized);
        QCOMPARE(control.Say(QStringLiteral("hi")), ResultCode::NotInitialized);
        QCOMPARE(control.EnableEvent(6), ResultCode::NotInitialized);
        QCOMPARE(control.ProcessEvents(0), ResultCode::NotInitialized);
        // A refused build number must not count as initialization, so the call after it still gets
        // NotInitialized.
        QCOMPARE(control.InitInstance(64), ResultCode::VersionMismatch);
        QCOMPARE(control.DestroySession(), ResultCode::NotInitialized);

        QCOMPARE(control.InitInstance(65), ResultCode::Success);
        QCOMPARE(control.UniverseLogin(), ResultCode::NoSession);
        QCOMPARE(control.EnterWorld(QStringLiteral("Alpha")), ResultCode::NoSession);
        QCOMPARE(control.Whisper(3, QStringLiteral("hi")), ResultCode::NoSession);
        QCOMPARE(control.DestroySession(), ResultCode::NoSession);
    }

    // The proof is computed from the password and the nonce of the welcome. The password itself
    // must not appear in any line, not just in the login, so all of them are searched.
    void loginSendsProofNeverPassword()
    {
        ScriptedServer server(S::botLogin());
        NetworkWorldControl control;
        control.InitInstance(65);
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);

        // Repeated steps on work just done send nothing; the state goes twice.
        QTRY_COMPARE(server.requestOps(), (QStringList{u"login"_s, u"enter"_s, u"state"_s, u"state"_s}));
        const QList<QByteArray> lines = server.requestLines();
        const QJsonObject request = parsed(lines.at(0));
        QCOMPARE(request.value(u"citizen"_s).toInt(), login.citizen);
        QCOMPARE(request.value(u"bot"_s).toBool(), true);
        QCOMPARE(request.value(u"name"_s).toString(), login.name);
        QCOMPARE(request.value(u"application"_s).toString(), login.name);
        QCOMPARE(request.value(u"proof"_s).toString().toLatin1(), loginProof(login.password, S::Nonce));
        for (const QByteArray &line : lines)
            QVERIFY(!line.contains(login.password.toUtf8()));
        const QJsonObject state = parsed(lines.at(2));
        QCOMPARE(state.value(u"x"_s).toInt(), login.x);
        QCOMPARE(state.value(u"z"_s).toInt(), login.z);
        QCOMPARE(state.value(u"yaw"_s).toInt(), login.yaw);
        QCOMPARE(state.value(u"av"_s).toInt(), login.av);
    }

    // The login's two states leave together: only the second is waited for,
    // the first one's reply is not taken for it, and the second's result is
    // the one kept.
    void stateIssuedTwiceWaitsForTheSecondOnly_data()
    {
        QTest::addColumn<S::Step>("first");
        QTest::addColumn<S::Step>("second");
        QTest::addColumn<qint32>("kept");
        QTest::newRow("both answered") << S::reply(0) << S::reply(0) << ResultCode::Success;
        QTest::newRow("first refused")
            << S::reply(ResultCode::NotInWorld) << S::reply(0) << ResultCode::Success;
        QTest::newRow("second refused")
            << S::reply(0) << S::reply(ResultCode::NotInWorld) << ResultCode::NotInWorld;
        // A universe that answers nothing before it has read both: waiting
        // on the first would run into the reply timeout.
        QTest::newRow("first answered late")
            << S::read() << S::reply(0, {}, line({{u"re"_s, 3}, {u"rc"_s, 0}})) << ResultCode::Success;
    }

    // Runs the whole login with the data row's steps in place of the two state replies. In each
    // row the result follows the second reply, whatever became of the first.
    void stateIssuedTwiceWaitsForTheSecondOnly()
    {
        QFETCH(S::Step, first);
        QFETCH(S::Step, second);
        QFETCH(qint32, kept);
        // The login and enter replies come first, so the states have ids 3 and 4; the late row's
        // extra line answers id 3 by that count.
        ScriptedServer server({S::welcome(), S::reply(0), S::reply(0, {{u"session"_s, 7}}), first, second});
        NetworkWorldControl control;
        control.InitInstance(65);
        control.setReplyTimeout(1000);
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), (QList<qint32>{0, 0, 0, kept}));
        const QList<QByteArray> lines = server.requestLines();
        QCOMPARE(server.requestOps(), (QStringList{u"login"_s, u"enter"_s, u"state"_s, u"state"_s}));
        QByteArray again = lines.at(3);
        // Both states have to be the same bytes apart from the id. Setting the second one's id
        // back from 4 to 3 makes the lines comparable as a whole.
        QCOMPARE(lines.at(2), again.replace("\"id\":4", "\"id\":3"));
    }

    // The name the slot was given becomes the address the connection reached,
    // so slots that spell one universe differently can tell it is the same.
    void connectedUniverseFollowsTheConnection()
    {
        // The read after the login takes the bye of the first session. The accept then waits for
        // the second connection, which is welcomed and hung up at once.
        ScriptedServer server(S::botLogin() + Script{S::read(), S::accept(), S::welcome(), S::close()});
        NetworkWorldControl control;
        control.InitInstance(65);
        // The login below says localhost, so this numeric form can only come from the connection
        // and not from the name that was given.
        const QString expected = u"127.0.0.1:%1"_s.arg(server.port());
        QCOMPARE(control.connectedUniverse(), QString());
        BotLogin login;
        login.host = u"localhost"_s;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);
        QCOMPARE(control.connectedUniverse(), expected);

        QCOMPARE(control.DestroySession(), ResultCode::Success);
        QCOMPARE(control.connectedUniverse(), QString());
        QCOMPARE(control.CreateSession(login.host, login.port), ResultCode::Success);
        QCOMPARE(control.connectedUniverse(), expected);
        // The hang-up is noticed while the event loop runs, so the test has to wait for it; the
        // address goes together with the connection.
        QTRY_VERIFY(!control.hasLiveConnection()); // the server hangs up
        QCOMPARE(control.connectedUniverse(), QString());
    }

    void endingSession_data()
    {
        QTest::addColumn<bool>("shutdown");
        QTest::newRow("DestroySession") << false;
        QTest::newRow("ShutdownInstance") << true;
    }
    // Both ways of ending a session have to throw away what was read but not raised. The script
    // leaves one chat line queued in the first session and sends another in the second, and only
    // the second may be recorded.
    void endingSession()
    {
        QFETCH(bool, shutdown);
        // After the login the old session gets its late line; the read takes the bye, and the
        // accept starts the second connection with its own welcome and probe.
        ScriptedServer server(S::botLogin() + Script{S::send(chatLine(u"late"_s)), S::read(), S::accept(),
                                                     S::welcome(), S::send(chatLine(u"probe"_s))});
        NetworkWorldControl control;
        control.InitInstance(65);
        EventRecorder recorder(control);
        enableFleetEvents(control);
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);
        // The late line must really sit in the queue before the session ends, or the test would
        // prove nothing about discarding it.
        QTRY_COMPARE(control.pendingEventCount(), 1);

        QCOMPARE(shutdown ? control.ShutdownInstance() : control.DestroySession(), ResultCode::Success);
        // Index 4 follows the four login requests. value() gives an empty string while the list is
        // still shorter, so the check can be repeated until the bye arrives.
        QTRY_COMPARE(server.requestOps().value(4), u"bye"_s);
        // ShutdownInstance also takes back the initialization, so a new session is refused until
        // InitInstance has run again; the events are enabled anew as well.
        if (shutdown) {
            QCOMPARE(control.CreateSession(login.host, login.port), ResultCode::NotInitialized);
            control.InitInstance(65);
            enableFleetEvents(control);
        }
        // The instance takes a new session; the ended one raises nothing,
        // not even what it had read before. The server hung up the old
        // connection before it sent the new one's probe, so anything the
        // old one raised would come first.
        QCOMPARE(control.CreateSession(login.host, login.port), ResultCode::Success);
        QVERIFY(recorder.pumpUntil(u"ChatHeard"_s));
        QCOMPARE(recorder.lines, QStringList{u"ChatHeard 222=5 223=probe 207=Ann"_s});
    }

    // Ten kinds of broken input, each tried while a call waits for its reply and while nothing
    // waits, which makes twenty cases. The outcome has to be the same loss, raised once.
    void brokenServer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("serverCloses");
        // The text alone already has MaxLineBytes characters, so the line with its JSON around it
        // is over the limit.
        const QByteArray oversized = chatLine(QString(LineFramer::MaxLineBytes, u'x'));
        // The last column says whether the server hangs up by itself. The out-of-range session is
        // 4294967296, which is 2 to the power of 32 and does not fit a qint32; a control that cut
        // it down to 32 bits would see session 0.
        const QList<std::tuple<const char *, QByteArray, bool>> rows{
            {"garbage", "hello there\n", false},
            {"json array", "[1,2]\n", false},
            {"empty line", "\n", false},
            {"oversized line", oversized, false},
            {"reply id not a number", line({{u"re"_s, u"1"_s}, {u"rc"_s, 0}}), false},
            {"fractional rc", line({{u"re"_s, 1}, {u"rc"_s, 0.5}}), false},
            {"event field of wrong type",
             line(
                 {{u"ev"_s, u"chat"_s}, {u"session"_s, u"7"_s}, {u"name"_s, u"Ann"_s}, {u"text"_s, u"hi"_s}}),
             false},
            {"integer out of range",
             line({{u"ev"_s, u"avatar_add"_s}, {u"session"_s, 4294967296.0}, {u"name"_s, u"Ann"_s}}), false},
            {"closed mid-reply", "{\"re\":1,\"rc\"", true},
            {"closed without reply", "", true},
        };
        for (const auto &[name, bytes, closes] : rows) {
            QTest::addRow("%s while waiting", name) << bytes << closes;
            QTest::addRow("%s while idle", name) << bytes << closes;
        }
    }
    void brokenServer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, serverCloses);
        // The end of the row's name chooses the mode, so the names built in the data function must
        // keep ending in waiting or idle.
        const bool waiting = QByteArray(QTest::currentDataTag()).endsWith("waiting");
        // When waiting, the login is read and answered with the bytes themselves. When idle, the
        // login gets a proper reply and the bytes follow 50 ms later, after the call has normally
        // returned.
        Script script{S::welcome(), waiting ? S::read() : S::reply(0), S::pause(waiting ? 0 : 50),
                      S::send(bytes)};
        if (serverCloses)
            script << S::close();
        ScriptedServer server(script);
        NetworkWorldControl control;
        control.InitInstance(65);
        EventRecorder recorder(control);
        enableFleetEvents(control);
        QCOMPARE(control.CreateSession(QStringLiteral("127.0.0.1"), server.port()), ResultCode::Success);

        // A waiting call reports the loss as its own result. In the idle case the login had
        // succeeded, and the loss shows up only as an event.
        QCOMPARE(control.UniverseLogin(), waiting ? ResultCode::ConnectionLost : ResultCode::Success);
        QTRY_COMPARE(control.pendingEventCount(), 1);
        QCOMPARE(recorder.lines, QStringList()); // nothing raised outside ProcessEvents
        // The second pass shows that the loss is not raised again.
        control.ProcessEvents(0);
        control.ProcessEvents(0);
        QCOMPARE(recorder.lines, QStringList{u"UniverseConnectionLost 278=11"_s});
        QCOMPARE(control.EnterWorld(QStringLiteral("Alpha")), ResultCode::ConnectionLost);
        QCOMPARE(control.Say(QStringLiteral("anyone?")), ResultCode::ConnectionLost);
        if (!serverCloses)
            QTRY_VERIFY(server.clientClosed()); // the control hung up on the garbage
    }

    void replyTimeout()
    {
        // With a timeout of 200 ms and a pause of 400 ms, the reply to id 1 comes after the login
        // was given up. The last step answers the next request the server reads.
        ScriptedServer server({S::welcome(), S::read(), S::pause(400),
                               S::send(line({{u"re"_s, 1}, {u"rc"_s, 0}})), S::reply(0)});
        NetworkWorldControl control;
        control.InitInstance(65);
        control.setReplyTimeout(200);
        QCOMPARE(control.CreateSession(QStringLiteral("127.0.0.1"), server.port()), ResultCode::Success);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(control.UniverseLogin(), ResultCode::Timeout);
        QVERIFY2(clock.elapsed() < 5000, "the reply timeout was not applied");
        // The repeat is not waited for again; the late reply belongs to the
        // first request, and the next request gets its own.
        control.setReplyTimeout(5000);
        QCOMPARE(control.UniverseLogin(), ResultCode::Timeout);
        // The late reply to id 1 may arrive during this wait. It must be matched by id and passed
        // over, or the state would end with the wrong reply.
        QCOMPARE(control.UpdateState(), ResultCode::Success);
        // The repeated login is missing here: its timeout was returned without anything being
        // sent.
        QCOMPARE(server.requestOps(), (QStringList{u"login"_s, u"state"_s}));
    }

    void welcomeTimeoutAndFailureMemory()
    {
        // The hold time runs on this variable, so the test steps over it exactly instead of
        // sleeping.
        qint64 now = 0;
        auto memory = std::make_shared<ConnectFailureMemory>(300, [&now] { return now; });
        NetworkWorldControl silent(memory);
        NetworkWorldControl other(memory);
        silent.InitInstance(65);
        other.InitInstance(65);
        silent.setReplyTimeout(200);

        {
            // This failure is remembered for another port than the one tried below; otherwise the
            // next connect would not give NoConnection.
            ScriptedServer mute({}); // accepts and never welcomes
            QCOMPARE(silent.CreateSession(QStringLiteral("127.0.0.1"), mute.port()), ResultCode::Timeout);
        }

        const quint16 port = closedPort();
        QElapsedTimer clock;
        clock.start();
        // This is the only attempt that really reaches the closed port, at time 0; the refusals
        // after it are answered from the memory.
        QCOMPARE(silent.CreateSession(QStringLiteral("127.0.0.1"), port), ResultCode::NoConnection);
        QVERIFY2(clock.elapsed() < 2000, "a refused connect should fail at once");

        // The universe comes up, but the failure is still remembered, by every
        // control sharing the memory, until the hold time has passed.
        ScriptedServer server({S::welcome()}, port);
        // Another program could have taken the port in between, which would show here rather than
        // as a puzzling result further down.
        QVERIFY(server.listening());
        // This control has not tried the port itself, so the failure can only come from the shared
        // memory.
        QCOMPARE(other.CreateSession(QStringLiteral("127.0.0.1"), port), ResultCode::NoConnection);
        QCOMPARE(silent.CreateSession(QStringLiteral("127.0.0.1"), port), ResultCode::NoConnection);
        now += 300;
        // At 300 the failure is still held and at 301 it is gone, so the limit itself belongs to
        // the hold time. The refusals in between did not renew it, or the connect at 301 would
        // fail too.
        QCOMPARE(other.CreateSession(QStringLiteral("127.0.0.1"), port), ResultCode::NoConnection);
        now += 1;
        QCOMPARE(other.CreateSession(QStringLiteral("127.0.0.1"), port), ResultCode::Success);
    }

    void eventsFollowEnabling_data()
    {
        QTest::addColumn<QList<qint32>>("enabled");
        QTest::addColumn<QStringList>("expected");
        // These are in the order the server sends them. The arrival's record shows name and
        // privilege but no position, since the recorder reads the position for changes only.
        const QStringList all{
            u"AvatarArrived 206=5 207=Ann 219=1001"_s,
            u"AvatarChanged 206=5 207=Ann 208=10 209=-20 210=30 211=900"_s,
            u"ChatHeard 222=5 223=hello 207=Ann"_s,
            u"ChatHeard 222=5 223=psst 207=Ann"_s,
            u"NamedTextReceived 334=Ann: hi all"_s,
            u"AvatarLeft 206=5 207=Ann"_s,
            u"WorldConnectionLost 278=40"_s,
            u"UniverseConnectionLost 278=11"_s,
        };
        QTest::newRow("all") << QList<qint32>{0, 1, 2, 6, 13, 29} << all;
        // Number 6 covers named texts as well as chat, so three records are expected from it. In
        // the next row, number 10 adds no record to those of 0, 1 and 2.
        QTest::newRow("chat") << QList<qint32>{6} << QStringList{all[2], all[3], all[4]};
        QTest::newRow("avatars") << QList<qint32>{0, 1, 2, 10} << QStringList{all[0], all[1], all[5]};
        QTest::newRow("losses") << QList<qint32>{13, 29} << QStringList{all[6], all[7]};
        QTest::newRow("none") << QList<qint32>{} << QStringList{};
    }
    void eventsFollowEnabling()
    {
        QFETCH(QList<qint32>, enabled);
        QFETCH(QStringList, expected);
        // Each avatar line also has a field the control does not know, with an array as its value.
        // It must be ignored, not treated as broken input.
        auto avatar = [](const QString &ev, qint32 x, qint32 y, qint32 z, qint32 yaw) {
            return line({{u"ev"_s, ev},
                         {u"session"_s, 5},
                         {u"name"_s, u"Ann"_s},
                         {u"privilege"_s, 1001},
                         {u"x"_s, x},
                         {u"y"_s, y},
                         {u"z"_s, z},
                         {u"yaw"_s, yaw},
                         {u"av"_s, 1},
                         {u"bot"_s, false},
                         {u"unknown"_s, QJsonArray{1, 2}}});
        };
        // One line of each kind, with an unknown event in the middle that must be skipped without
        // losing the connection. A whisper is raised as ChatHeard like spoken text. The last
        // expected record, the lost universe, comes from the server's hang-up and not from a line.
        const QByteArray events =
            avatar(u"avatar_add"_s, 1, 2, 3, 450) + avatar(u"avatar_change"_s, 10, -20, 30, 900) +
            chatLine(u"hello"_s) + line({{u"ev"_s, u"future_event"_s}, {u"session"_s, 5}}) +
            chatLine(u"psst"_s, u"whisper"_s) +
            line({{u"ev"_s, u"named_text"_s}, {u"text"_s, u"Ann: hi all"_s}}) +
            line({{u"ev"_s, u"avatar_delete"_s}, {u"session"_s, 5}, {u"name"_s, u"Ann"_s}}) +
            line({{u"ev"_s, u"world_lost"_s}, {u"reason"_s, 40}});
        ScriptedServer server(S::botLogin() + Script{S::send(events), S::close()});
        NetworkWorldControl control;
        control.InitInstance(65);
        EventRecorder recorder(control);
        for (qint32 number : enabled)
            QCOMPARE(control.EnableEvent(number), ResultCode::Success);
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);

        // Once the connection is gone, everything sent before the hang-up has been read and the
        // count below is final.
        QTRY_VERIFY(!control.hasLiveConnection());
        // Events that were not enabled are not even queued, so the count already matches before
        // anything is raised.
        QCOMPARE(control.pendingEventCount(), expected.size());
        QCOMPARE(recorder.lines, QStringList());
        control.ProcessEvents(0);
        QCOMPARE(recorder.lines, expected);
    }

    // The relay asks whether a bot has someone's arrival waiting: true from
    // when the line is read until the event is raised, for each session on
    // its own, and never for an event kind the program did not enable.
    void dueArrivalsAreKnownUntilRaised_data()
    {
        QTest::addColumn<QList<qint32>>("enabled");
        QTest::addColumn<bool>("arrivalsDue");
        QTest::newRow("avatars enabled") << QList<qint32>{0, 1, 2, 6} << true;
        QTest::newRow("chat only") << QList<qint32>{6} << false;
    }
    void dueArrivalsAreKnownUntilRaised()
    {
        QFETCH(QList<qint32>, enabled);
        QFETCH(bool, arrivalsDue);
        auto avatar = [](const QString &ev, qint32 session, const QString &name) {
            return line({{u"ev"_s, ev},
                         {u"session"_s, session},
                         {u"name"_s, name},
                         {u"privilege"_s, 1001},
                         {u"x"_s, 0},
                         {u"y"_s, 0},
                         {u"z"_s, 0},
                         {u"yaw"_s, 0},
                         {u"av"_s, 1},
                         {u"bot"_s, false}});
        };
        // Bob arrives, leaves and arrives again, so two arrivals of session 6 are queued with a
        // departure between them. Session 8 only moves, and session 5 arrives and speaks: six
        // events in all, or one when only chat is enabled.
        const QByteArray events =
            avatar(u"avatar_add"_s, 5, u"Ann"_s) + avatar(u"avatar_add"_s, 6, u"Bob"_s) +
            line({{u"ev"_s, u"avatar_delete"_s}, {u"session"_s, 6}, {u"name"_s, u"Bob"_s}}) +
            avatar(u"avatar_add"_s, 6, u"Bob"_s) + avatar(u"avatar_change"_s, 8, u"Dan"_s) +
            chatLine(u"hello"_s);
        ScriptedServer server(S::botLogin() + Script{S::send(events), S::reply(0)});
        NetworkWorldControl control;
        control.InitInstance(65);
        EventRecorder recorder(control);
        for (qint32 number : enabled)
            QCOMPARE(control.EnableEvent(number), ResultCode::Success);
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);
        QTRY_COMPARE(control.pendingEventCount(), arrivalsDue ? 6 : 1);

        QCOMPARE(control.hasDueArrivalOf(5), arrivalsDue);
        QCOMPARE(control.hasDueArrivalOf(6), arrivalsDue);
        // A move or a line says nothing of an arrival.
        QVERIFY(!control.hasDueArrivalOf(8));
        // Session 7 appears in no line at all, unlike session 8, which has a move waiting.
        QVERIFY(!control.hasDueArrivalOf(7));
        // One pass raises all that is queued here, including both of Bob's arrivals, so nothing
        // may be reported as due afterwards.
        control.ProcessEvents(0);
        QVERIFY(!control.hasDueEvents());
        QVERIFY(!control.hasDueArrivalOf(5));
        QVERIFY(!control.hasDueArrivalOf(6));
    }

    // A handler may end the session it is called from. The rest of the batch must then be dropped,
    // and what the handler sent before must still reach the server.
    void handlerEndsSessionMidBatch()
    {
        const QByteArray chats = chatLine(u"one"_s) + chatLine(u"two"_s);
        ScriptedServer server(S::botLogin() + Script{S::send(chats), S::read(), S::read()});
        NetworkWorldControl control;
        control.InitInstance(65);
        EventRecorder recorder(control);
        enableFleetEvents(control);
        // The handler whispers first and then hangs up, so the test also shows that DestroySession
        // does not discard a line still waiting to be sent.
        recorder.then = [&](WorldEvent) {
            control.Whisper(control.GetIntAttribute(WorldAttribute::ChatSession), QStringLiteral("bye now"));
            control.DestroySession();
        };
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);
        // Both lines have to be queued before the pass, so that the second one really is the rest
        // of the same batch.
        QTRY_COMPARE(control.pendingEventCount(), 2);

        control.ProcessEvents(0);
        QCOMPARE(recorder.lines, QStringList{u"ChatHeard 222=5 223=one 207=Ann"_s});
        QTRY_VERIFY(server.clientClosed());
        // The first four requests belong to the login; the whisper has to come before the bye.
        QCOMPARE(server.requestOps().mid(4), (QStringList{u"whisper"_s, u"bye"_s}));
        control.ProcessEvents(0);
        QCOMPARE(recorder.lines.size(), 1); // no UniverseConnectionLost for our own hang-up
    }

    // A pass raises what was queued when it began. What a handler's own waiting call reads is left
    // for the next pass, and a nested ProcessEvents does not bring it forward, so handlers are not
    // entered again from within.
    void eventsOfHandlersOwnCallWaitForNextRound()
    {
        const QByteArray chat = chatLine(u"move"_s);
        const QByteArray arrival = line(
            {{u"ev"_s, u"avatar_add"_s}, {u"session"_s, 6}, {u"name"_s, u"Bob"_s}, {u"privilege"_s, 1002}});
        // The arrival travels with the reply to the handler's UpdateState, so it is read during
        // that wait.
        ScriptedServer server(S::botLogin() + Script{S::send(chat), S::reply(0, {}, arrival)});
        NetworkWorldControl control;
        control.InitInstance(65);
        EventRecorder recorder(control);
        enableFleetEvents(control);
        // Stays -1 if the handler never ran, which Success could not show.
        qint32 stateResult = -1;
        recorder.then = [&](WorldEvent event) {
            // The arrival is recorded through this handler too; without the check it would ask for
            // another state, for which the script has no reply.
            if (event != WorldEvent::ChatHeard)
                return;
            stateResult = control.UpdateState(); // reads the arrival while waiting
            control.ProcessEvents(0);            // nested: raises nothing
        };
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);
        QTRY_COMPARE(control.pendingEventCount(), 1);

        control.ProcessEvents(0);
        QCOMPARE(stateResult, ResultCode::Success);
        QCOMPARE(recorder.lines, QStringList{u"ChatHeard 222=5 223=move 207=Ann"_s});
        control.ProcessEvents(0);
        QCOMPARE(recorder.lines.value(1), u"AvatarArrived 206=6 207=Bob 219=1002"_s);
    }

    // The server answers none of the lines until it has read all hundred. A control that waited
    // after the first one would therefore sit out its whole reply timeout.
    void sayAndWhisperDoNotWait()
    {
        constexpr int Lines = 50;
        // Ids 1 to 4 went to the login; the 2 * 50 lines take 5 to 104.
        QByteArray lateReplies;
        // Every line is refused afterwards with rc 34, and neither those results nor their ids may
        // leak into the waited call that follows.
        for (int id = 5; id < 5 + 2 * Lines; ++id)
            lateReplies += line({{u"re"_s, id}, {u"rc"_s, 34}});
        Script script = S::botLogin();
        for (int i = 0; i < 2 * Lines; ++i)
            script << S::read();
        // The replies to ids 5 to 104 go out in one block, and the last step answers the state
        // with id 105.
        script << S::send(lateReplies) << S::reply(0);
        ScriptedServer server(script);
        NetworkWorldControl control;
        control.InitInstance(65);
        control.setReplyTimeout(2000);
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);

        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < Lines; ++i) {
            QCOMPARE(control.Say(QStringLiteral("line %1").arg(i)), ResultCode::Success);
            QCOMPARE(control.Whisper(9, QStringLiteral("psst %1").arg(i)), ResultCode::Success);
        }
        // The limit is below the reply timeout of 2000 ms, so a single waited call is enough to
        // fail the check.
        QVERIFY2(clock.elapsed() < 1500, "Say or Whisper waited for a reply");
        // A hundred stale replies later, a waited call still gets its own.
        QCOMPARE(control.UpdateState(), ResultCode::Success);
        // That is 4 for the login, 100 lines and the state, 105 in all.
        QCOMPARE(server.requestLines().size(), 4 + 2 * Lines + 1);
        // Index 4 is the first Say and index 5 the first Whisper, whose target was 9.
        QCOMPARE(parsed(server.requestLines().at(5)).value(u"session"_s).toInt(), 9);
    }

    // One person talking faster than the bot can relay costs them their
    // excess lines, never the bot its connection; everyone else is heard in
    // full and in order, a pass raises a bounded part, and the operator is
    // told once.
    void floodFromOneSpeakerIsCutNotTheConnection()
    {
        constexpr int Flood = 3000;
        const int cap = EventFloodGuard::MaxQueuedPerSpeaker;
        auto chatBy = [](qint32 session, const QString &name, const QString &text) {
            return line(
                {{u"ev"_s, u"chat"_s}, {u"session"_s, session}, {u"name"_s, name}, {u"text"_s, text}});
        };
        QByteArray flood;
        // Ann sends 3000 lines. Bob adds one at every hundredth step, from 0 to 2900, so he has
        // 30, spread over the whole flood and also past the point where Ann's share is used up.
        for (int i = 0; i < Flood; ++i) {
            flood += chatBy(5, u"Ann"_s, u"spam %1"_s.arg(i));
            if (i % 100 == 0)
                flood += chatBy(6, u"Bob"_s, u"calm %1"_s.arg(i / 100));
        }
        // Cleo speaks last, so her line shows that the control read the flood to its end.
        flood += chatBy(7, u"Cleo"_s, u"last"_s);
        ScriptedServer server(S::botLogin() + Script{S::send(flood), S::reply(0)});
        NetworkWorldControl control;
        control.InitInstance(65);
        EventRecorder recorder(control);
        enableFleetEvents(control);
        QStringList notices;
        control.setNoticeHandler([&](const QString &text) { notices << text; });
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);
        const int bobLines = Flood / 100;
        // Nothing is raised until this count is reached, so no place in Ann's share is freed while
        // the flood is read, and it is always her first cap lines that are kept.
        QTRY_COMPARE(control.pendingEventCount(), cap + bobLines + 1);

        control.ProcessEvents(0);
        // One pass stops at its limit and leaves the rest due; the loop below takes as many passes
        // as are needed.
        QCOMPARE(recorder.lines.size(), int(NetworkWorldControl::MaxEventsPerPass));
        QVERIFY(control.hasDueEvents());
        while (control.hasDueEvents())
            control.ProcessEvents(0);
        // Several passes have run by now, and together they gave one notice with the full number
        // of dropped lines.
        QCOMPARE(notices, QStringList{u"%1 lines from Ann were dropped: they came faster than the bot "
                                      "could relay them."_s.arg(Flood - cap)});
        QStringList ann;
        QStringList others;
        for (int i = 0; i < cap; ++i)
            ann << u"ChatHeard 222=5 223=spam %1 207=Ann"_s.arg(i);
        for (int i = 0; i < bobLines; ++i)
            others << u"ChatHeard 222=6 223=calm %1 207=Bob"_s.arg(i);
        others << u"ChatHeard 222=7 223=last 207=Cleo"_s;
        // The records are split by speaker, so the order is checked within Ann's lines and among
        // the others' lines, not between the two groups.
        QStringList heardAnn;
        QStringList heardOthers;
        for (const QString &heard : std::as_const(recorder.lines))
            (heard.endsWith(u"207=Ann"_s) ? heardAnn : heardOthers) << heard;
        QCOMPARE(heardAnn, ann);
        QCOMPARE(heardOthers, others);
        QVERIFY(control.hasLiveConnection());
        // The script's last step answers this request, which shows that the connection still works
        // both ways after the flood.
        QCOMPARE(control.UpdateState(), ResultCode::Success);
    }

    // A universe slower than the bot: shed-able lines wait for its replies
    // and give way past HeldBytes, the rest keep their place up to
    // MaxUnsentBytes, and the session stays as long as the universe takes
    // anything; only one that takes nothing for the unread time loses it.
    void slowUniverse_data()
    {
        QTest::addColumn<bool>("reads"); // after a pause shorter than the unread time
        QTest::newRow("reads again and answers") << true;
        QTest::newRow("reads nothing") << false;
    }
    void slowUniverse()
    {
        QFETCH(bool, reads);
        // Long lines keep the number needed to fill the limits small.
        const QString text(60000, u'x');
        const qint64 lineBytes = requestLineSize(text);
        // Nothing leaves before the loop runs, so the counts are exact.
        const int atOnce = int((SendQueue::InFlightBytes - 1) / lineBytes) + 1;
        // atOnce rounds up, because a line may still start while fewer than InFlightBytes are on
        // their way: with a limit of 100 and lines of 30, three make 90 and a fourth still goes.
        // Held lines must fit as a whole, so this one rounds down.
        const int held = int(SendQueue::HeldBytes / lineBytes);
        // The lines already on their way count towards MaxUnsentBytes and are taken off. The held
        // lines are not: they do not use up the room of Say.
        const int kept = int(SendQueue::MaxUnsentBytes / lineBytes) - atOnce;
        Script script = S::botLogin();
        // The pause of 150 ms is well within the unread time of 600 ms. The script then has one
        // reply for each line the control is expected to send.
        if (reads) {
            script << S::pause(150);
            for (int i = 0; i < atOnce + kept + held; ++i)
                script << S::reply(0);
        } else {
            script << S::stall();
        }
        ScriptedServer server(script);
        NetworkWorldControl control;
        SessionTimes times;
        times.unreadMs = 600;
        control.setTimes(times);
        control.InitInstance(65);
        EventRecorder recorder(control);
        enableFleetEvents(control);
        BotLogin login;
        login.port = server.port();
        QCOMPARE(runLogin(control, login), LoggedIn);

        int given = 0;
        // The first lines go straight to the connection and the next ones are held; the loop ends
        // at the first line for which there is no room.
        while (control.SayIfRoom(text) == ResultCode::Success)
            ++given;
        QCOMPARE(given, atOnce + held);
        int said = 0;
        // Say still gets its full number through although the held lines are at their limit.
        while (control.Say(text) == ResultCode::Success)
            ++said;
        QCOMPARE(said, kept);
        // The limit is shared, so a whisper is refused as well. The refusal says the caller is too
        // fast and does not cost the session.
        QCOMPARE(control.Whisper(7, text), ResultCode::TooFast);
        QVERIFY(control.hasLiveConnection());

        if (!reads) {
            // The comma runs a pass before each check, because the loss is recorded only when a
            // pass raises it.
            QTRY_VERIFY((control.ProcessEvents(0), !recorder.lines.isEmpty()));
            QCOMPARE(recorder.lines, QStringList{u"UniverseConnectionLost 278=11"_s});
            return;
        }
        // The replies let the held lines out, behind the kept ones, and
        // nothing gave up on the universe meanwhile.
        QTRY_VERIFY(server.scriptDone());
        QCOMPARE(server.requestLines().size(), 4 + atOnce + kept + held);
        // A connection lost in the meantime would be raised here, so the empty record shows that
        // the session lasted.
        control.ProcessEvents(0);
        QCOMPARE(recorder.lines, QStringList());
        QVERIFY(control.hasLiveConnection());
        QCOMPARE(parsed(server.requestLines().at(4 + atOnce)).value(u"op"_s).toString(), u"say"_s);
        QCOMPARE(control.SayIfRoom(u"room again"_s), ResultCode::Success);
    }

    void failedLoginTakesTheFreshNonce_data()
    {
        QTest::addColumn<QByteArray>("fresh");
        QTest::newRow("fresh nonce") << QByteArray("ffeeddccbbaa99887766554433221100");
        QTest::newRow("no nonce: the old one stays") << QByteArray();
    }
    // A refusal may bring a new nonce, and the next proof has to be made from it. Without one the
    // nonce of the welcome stays in use.
    void failedLoginTakesTheFreshNonce()
    {
        QFETCH(QByteArray, fresh);
        QJsonObject failure;
        if (!fresh.isEmpty())
            failure.insert(u"nonce"_s, QString::fromLatin1(fresh));
        ScriptedServer server({S::welcome(), S::reply(21, failure), S::reply(0)});
        NetworkWorldControl control;
        control.InitInstance(65);
        BotLogin login;
        login.port = server.port();
        QCOMPARE(control.CreateSession(login.host, login.port), ResultCode::Success);
        // runLogin is not used here: it keeps only the second result, which would hide the 21, and
        // would go on to enter a world that the script does not answer.
        control.SetIntAttribute(WorldAttribute::LoginOwner, login.citizen);
        control.SetStringAttribute(WorldAttribute::LoginPrivilegePassword, login.password);
        QCOMPARE(control.UniverseLogin(), 21);
        // Unlike a login that timed out, a refused one is sent again when it is repeated, hence
        // the two lines checked below.
        QCOMPARE(control.UniverseLogin(), ResultCode::Success);
        const QList<QByteArray> lines = server.requestLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(parsed(lines.at(0)).value(u"proof"_s).toString().toLatin1(),
                 loginProof(login.password, S::Nonce));
        // The second proof must follow the nonce of the refusal if there was one; a control that
        // kept the old nonce would pass only the row without one.
        QCOMPARE(parsed(lines.at(1)).value(u"proof"_s).toString().toLatin1(),
                 loginProof(login.password, fresh.isEmpty() ? QByteArray(S::Nonce) : fresh));
    }

    // A universe that welcomes and never answers costs one reply timeout:
    // the repeated step fails at once, and the fleet's other controls fail
    // their connect to it at once for a while.
    void stalledUniverseIsWaitedForOnce()
    {
        ScriptedServer stalled({S::welcome()});
        // Both controls share this memory, and it is the only link between them.
        auto memory = std::make_shared<ConnectFailureMemory>();
        NetworkWorldControl control(memory);
        NetworkWorldControl other(memory);
        control.InitInstance(65);
        other.InitInstance(65);
        control.setReplyTimeout(300);
        BotLogin login;
        login.port = stalled.port();
        // runLogin stops after the failed login, so there are two results. The second try also
        // gave Timeout, but the server saw a single login request, as the check below shows.
        QCOMPARE(runLogin(control, login), (QList<qint32>{0, ResultCode::Timeout}));
        QCOMPARE(control.DestroySession(), ResultCode::Success);
        QTRY_COMPARE(stalled.requestOps(), (QStringList{u"login"_s, u"bye"_s}));
        // This control has had no connection to the universe before; the timeout it reports is the
        // failure the first one left in the memory.
        QCOMPARE(other.CreateSession(login.host, login.port), ResultCode::Timeout);
    }

    void stopRequestEndsAWaitAtOnce()
    {
        // The stop is requested right after the server has read the login, which is when the
        // control is waiting for the reply.
        ScriptedServer stalled({S::welcome(), S::read(), S::call([] { WaitStop::request(); })});
        NetworkWorldControl control;
        control.InitInstance(65);
        QCOMPARE(control.CreateSession(QStringLiteral("127.0.0.1"), stalled.port()), ResultCode::Success);
        QElapsedTimer clock;
        clock.start();
        // The result and the flag are saved and the stop is reset before anything is compared. A
        // failing QCOMPARE returns from the function, and a stop left set would end the waits of
        // later tests too.
        const qint32 rc = control.UniverseLogin();
        const bool stopped = WaitStop::requested();
        WaitStop::reset();
        QCOMPARE(rc, ResultCode::Timeout);
        QVERIFY(stopped);
        // The reply timeout was left at its default, so a wait that missed the stop would take at
        // least twice this long.
        QVERIFY2(clock.elapsed() < NetworkWorldControl::DefaultReplyTimeoutMs / 2, "the wait ran on");
    }

    // The control knows that it has not entered a world and refuses the lines itself, so they must
    // not show up at the server.
    void sayOutsideWorldIsRefusedLocally()
    {
        ScriptedServer server({S::welcome(), S::reply(0)});
        NetworkWorldControl control;
        control.InitInstance(65);
        QCOMPARE(control.CreateSession(QStringLiteral("127.0.0.1"), server.port()), ResultCode::Success);
        QCOMPARE(control.Say(QStringLiteral("hi")), ResultCode::NotInWorld);
        QCOMPARE(control.Whisper(1, QStringLiteral("hi")), ResultCode::NotInWorld);
        // The login's reply comes after the server read every line before it.
        QCOMPARE(control.UniverseLogin(), ResultCode::Success);
        // The login has been answered by now, so a Say or Whisper sent before it would already be
        // in this list.
        QCOMPARE(server.requestOps(), QStringList{u"login"_s});
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included at the end.
TEVO_TEST_CLASS(NetworkWorldControlTest)
#include "networkworldcontroltest.moc"
