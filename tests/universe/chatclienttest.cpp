/*
 * Checks the chat client at three levels: its line parser and list formatter called directly, a
 * ChatSession run inside the test, and the built program started as a child process. The session
 * tests let a real universe server or a hand-made socket answer, collect what the session prints
 * in a QBuffer, and compare the printed lines with the expected ones. Waiting goes through the
 * QTRY macros, which keep the event loop turning so that the session can use its socket. The
 * finished signal carries the session's result: 0 after a quit, 1 after a refusal or a lost
 * connection.
 */
#include "chat/chatlines.h"
#include "chat/chatsession.h"
#include "testregistry.h"
#include "universefixture.h"

#include <QBuffer>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

namespace {
// The chat client's printed lines so far.
QStringList printed(const QBuffer &out)
{
    // The buffer is split afresh on each call, so a QTRY condition sees lines as they come in.
    // Skipping empty parts drops the empty string after the last newline, which would otherwise
    // upset the whole-list comparisons.
    return QString::fromUtf8(out.data()).split(u'\n', Qt::SkipEmptyParts);
}

// Bob's session in Alpha on the fixture's server.
ChatOptions bobInAlpha(quint16 port)
{
    // The port differs per test because the server may be the fixture's or a bare QTcpServer;
    // citizen 2 is the one the server names Bob.
    ChatOptions options;
    options.port = port;
    options.citizen = 2;
    options.password = UniverseFixture::password(2);
    options.world = QStringLiteral("Alpha");
    return options;
}

// Shared by the test that stops a real server and the one that fakes the message, so the text
// after the colon has to match both the server's wording and the JSON written by the fake one.
const QString ShuttingDownLine =
    QStringLiteral("error: server closes the connection (rc 65): the universe is shutting down");
} // namespace

// Session numbers in the expected lines follow the order of entry: the first avatar in gets 40000,
// the next 40001. Letting a bot in before or after Bob therefore changes the expected text.
class ChatClientTest final : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a typed line, the request it should become and whether it is an error. An
    // empty object stands for no request at all.
    void typedLines_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<bool>("error");
        // A request with nothing but its op, which is already the complete form for list and bye;
        // the others add their fields to it.
        const auto op = [](const char *name) {
            return QJsonObject{{QLatin1String("op"), QLatin1String(name)}};
        };
        // The doubled space shows that typed text goes out as it stands, without being split and
        // joined again.
        QJsonObject say = op("say");
        say.insert(QLatin1String("text"), QStringLiteral("hello  there"));
        // Only the first of the two slashes is dropped, so "//w is a command" is said as "/w is a
        // command" and not taken for a whisper.
        QJsonObject slash = op("say");
        slash.insert(QLatin1String("text"), QStringLiteral("/w is a command"));
        // The text starts after the single space behind the session number, and the two spaces
        // inside "a  b" survive.
        QJsonObject whisper = op("whisper");
        whisper.insert(QLatin1String("session"), 40001);
        whisper.insert(QLatin1String("text"), QStringLiteral("a  b"));
        // A move always sends the full state: with three numbers typed, yaw and av still go out as
        // 0.
        QJsonObject move = op("state");
        for (const auto &[key, value] : {std::pair{"x", 1}, {"y", -2}, {"z", 3}, {"yaw", 0}, {"av", 0}})
            move.insert(QLatin1String(key), value);
        // The fourth number replaces the yaw unchanged, 900 in and 900 out; the rest equals the
        // plain move.
        QJsonObject turn = move;
        turn.insert(QLatin1String("yaw"), 900);
        QTest::newRow("say") << QStringLiteral("hello  there") << say << false;
        QTest::newRow("escaped slash") << QStringLiteral("//w is a command") << slash << false;
        QTest::newRow("whisper") << QStringLiteral("/w 40001 a  b") << whisper << false;
        QTest::newRow("move") << QStringLiteral("/move 1 -2 3") << move << false;
        QTest::newRow("move and turn") << QStringLiteral("/move 1 -2 3 900") << turn << false;
        QTest::newRow("list") << QStringLiteral("/list") << op("list") << false;
        QTest::newRow("quit") << QStringLiteral("/quit") << op("bye") << false;
        // Pressing return on an empty line is neither a request nor an error, unlike the rows
        // below it.
        QTest::newRow("empty") << QString() << QJsonObject() << false;
        QTest::newRow("whisper without text") << QStringLiteral("/w 40001") << QJsonObject() << true;
        QTest::newRow("whisper to a name") << QStringLiteral("/w Ann hi") << QJsonObject() << true;
        QTest::newRow("move too short") << QStringLiteral("/move 1 2") << QJsonObject() << true;
        // 9999999999 is above 2147483647, the largest 32-bit signed value, so it must be refused
        // and not wrapped round to some other place.
        QTest::newRow("move out of range") << QStringLiteral("/move 1 2 9999999999") << QJsonObject() << true;
        QTest::newRow("unknown command") << QStringLiteral("/dance") << QJsonObject() << true;
    }
    void typedLines()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonObject, request);
        QFETCH(bool, error);
        const ChatLines::Command command = ChatLines::parse(typed);
        // An absent request is compared as an empty object, which is how the error rows and the
        // empty line state that nothing may be sent.
        QCOMPARE(command.request.value_or(QJsonObject()), request);
        QCOMPARE(!command.error.isEmpty(), error);
    }

    void personChatsThroughTheServer()
    {
        UniverseFixture f;
        // The bot goes in first, which makes it session 40000 and Bob 40001, and means Bob's
        // client learns of it on entering.
        TestPeer *bot = f.bot(1, QStringLiteral("Helper"), QStringLiteral("Alpha"));
        QVERIFY(bot);
        // Declared ahead of the session, so it is destroyed after it; the session holds a pointer
        // to this buffer.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ChatOptions options;
        options.port = f.port();
        options.citizen = 2;
        options.password = UniverseFixture::password(2);
        options.world = QStringLiteral("Alpha");
        ChatSession session(options, &out);
        // Typed before the session is in its world: it waits for the entry.
        session.handleTyped(QStringLiteral("hi all"));
        session.start();

        // The arrival is printed after the entry line, so once it is there, the first line can be
        // checked without a further wait.
        QTRY_VERIFY(printed(out).contains(QStringLiteral("arrived: [Helper] (session 40000)")));
        QCOMPARE(printed(out).first(), QStringLiteral("entered Alpha as session 40001"));
        const auto arrived = bot->takeEvent(QStringLiteral("avatar_add"));
        QVERIFY(arrived);
        QCOMPARE(arrived->value(QLatin1String("name")).toString(), QStringLiteral("Bob"));
        // Receiving this proves that the line typed before start() was kept and sent after the
        // entry, not lost or sent too early. Bob's own say is not printed on his side, as the full
        // list below shows.
        const auto said = bot->takeEvent(QStringLiteral("chat"));
        QVERIFY(said);
        QCOMPARE(said->value(QLatin1String("text")).toString(), QStringLiteral("hi all"));

        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("say")},
                            {QLatin1String("text"), QLatin1String("hello Bob")}}),
                 0);
        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("whisper")},
                            {QLatin1String("session"), 40001},
                            {QLatin1String("text"), QLatin1String("psst")}}),
                 0);
        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("named")},
                            {QLatin1String("text"), QLatin1String("notice")}}),
                 0);
        // No avatar has session 49999, so the server answers with rc 50. Waiting for that error
        // before the bot leaves fixes the order of the last two expected lines.
        session.handleTyped(QStringLiteral("/w 49999 nobody"));
        QTRY_VERIFY(printed(out).contains(QStringLiteral("error: whisper failed with rc 50")));
        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("leave")}}), 0);
        QTRY_VERIFY(printed(out).contains(QStringLiteral("left: [Helper] (session 40000)")));
        const QStringList expected = {
            QStringLiteral("entered Alpha as session 40001"),
            QStringLiteral("arrived: [Helper] (session 40000)"),
            QStringLiteral("say: [Helper]: hello Bob"),
            QStringLiteral("whisper: [Helper]: psst"),
            QStringLiteral("named: [Helper]: notice"),
            QStringLiteral("error: whisper failed with rc 50"),
            QStringLiteral("left: [Helper] (session 40000)"),
        };
        // Comparing the whole list, not just looking for lines in it, also catches a repeated,
        // misplaced or unexpected line.
        QCOMPARE(printed(out), expected);

        // The spy is set up before the quit is typed, so the signal cannot slip by between the
        // two.
        QSignalSpy finished(&session, &ChatSession::finished);
        session.handleTyped(QStringLiteral("/quit"));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
    }

    // Each row holds a list reply, the client's own x, y and z, and the line to print, with
    // distances measured in all three dimensions.
    void rangeLines_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QList<qint64>>("own");
        QTest::addColumn<QString>("line");
        const auto avatar = [](const char *name, qint32 session, qint64 x, qint64 y, qint64 z) {
            return QJsonObject{{QLatin1String("name"), QLatin1String(name)},
                               {QLatin1String("session"), session},
                               {QLatin1String("x"), x},
                               {QLatin1String("y"), y},
                               {QLatin1String("z"), z}};
        };
        // Wraps the avatars as the server's reply does; the formatter gets along with this one
        // field.
        const auto list = [](std::initializer_list<QJsonObject> avatars) {
            QJsonArray array;
            for (const QJsonObject &a : avatars)
                array << a;
            return QJsonObject{{QLatin1String("avatars"), array}};
        };
        // From (10, 0, 20) to (13, 4, 20) the differences are 3, 4 and 0, and the root of 9 + 16
        // is 5.
        QTest::newRow("self and a 3-4-5 neighbour")
            << list({avatar("Bob", 7, 10, 0, 20), avatar("Ann", 8, 13, 4, 20)}) << QList<qint64>{10, 0, 20}
            << QStringLiteral("list: Bob (session 7) 0 away, Ann (session 8) 5 away");
        // The exact distances are the roots of 2 and 3, about 1.41 and 1.73, so one rounds down to
        // 1 and the other up to 2. Cutting off the fraction would give 1 for both.
        QTest::newRow("rounded to the nearest unit")
            << list({avatar("A", 1, 1, 1, 0), avatar("B", 2, 1, 1, 1)}) << QList<qint64>{0, 0, 0}
            << QStringLiteral("list: A (session 1) 1 away, B (session 2) 2 away");
        // Each axis differs by 4294967295, whose square alone is beyond a signed 64-bit integer.
        // The result, that difference times the root of 3, needs more than 32 bits as well.
        QTest::newRow("corner to corner of the world")
            << list({avatar("Far", 3, 2147483647, 2147483647, 2147483647)})
            << QList<qint64>{-2147483648, -2147483648, -2147483648}
            << QStringLiteral("list: Far (session 3) 7439101572 away");
        // The prefix is printed even with nobody to name, trailing space included.
        QTest::newRow("nobody in view") << list({}) << QList<qint64>{0, 0, 0} << QStringLiteral("list: ");
    }
    void rangeLines()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QList<qint64>, own);
        QFETCH(QString, line);
        QCOMPARE(ChatLines::describeList(reply, {own.at(0), own.at(1), own.at(2)}), line);
    }

    // Bob walks out of a bot's view and back by his own moves, then the bot
    // walks off and comes back by its own: the lines say what the client
    // can know of each.
    void walkingInAndOutOfView()
    {
        UniverseFixture f(nearUniverseJson());
        TestPeer *bot = f.bot(1, QStringLiteral("Helper"));
        QVERIFY(bot && bot->enter(QStringLiteral("Near")) == 40000);
        // Moves the bot on the ground plane and tells whether the server accepted it; y stays 0,
        // so the distances below depend on x and z alone.
        const auto botTo = [&](qint32 x, qint32 z) {
            return bot->call({{QLatin1String("op"), QLatin1String("state")},
                              {QLatin1String("x"), x},
                              {QLatin1String("y"), 0},
                              {QLatin1String("z"), z}}) == 0;
        };
        // Done before Bob connects, so his first list already finds the bot 1000 away.
        QVERIFY(botTo(1000, 0));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ChatOptions options;
        options.port = f.port();
        options.citizen = 2;
        options.password = UniverseFixture::password(2);
        options.world = QStringLiteral("Near");
        ChatSession session(options, &out);
        session.start();
        QTRY_VERIFY(printed(out).contains(QStringLiteral("arrived: [Helper] (session 40000)")));
        session.handleTyped(QStringLiteral("/list"));
        QTRY_VERIFY(printed(out).contains(
            QStringLiteral("list: [Helper] (session 40000) 1000 away, Bob (session 40001) 0 away")));
        // The bot stands at x 1000, so this puts 2001 between them, which is out of view. Since
        // Bob moved, the line says "out of view" and not "left".
        session.handleTyped(QStringLiteral("/move 3001 0 0"));
        QTRY_VERIFY(printed(out).contains(QStringLiteral("out of view: [Helper] (session 40000)")));
        // Bob at (0, 0, 1000) and the bot at (1000, 0, 0) are the root of 2000000 apart, about
        // 1414.2, printed as 1414.
        session.handleTyped(QStringLiteral("/move 0 0 1000"));
        QTRY_VERIFY(printed(out).contains(QStringLiteral("in view: [Helper] (session 40000) 1414 away")));
        // Any other line ends what Bob's move brought: from here on the
        // bot's own moves are not told from leaving and arriving.
        session.handleTyped(QStringLiteral("/list"));
        QTRY_VERIFY(printed(out).contains(
            QStringLiteral("list: [Helper] (session 40000) 1414 away, Bob (session 40001) 0 away")));
        // This time the bot walks off while Bob stands still, and the client prints the same
        // "left" as for a real departure.
        QVERIFY(botTo(-5000, 0));
        QTRY_VERIFY(printed(out).contains(QStringLiteral("left: [Helper] (session 40000)")));
        // From z -500 to Bob's z 1000 is 1500. The return is printed as "in view" with a distance,
        // although it was the bot that moved.
        QVERIFY(botTo(0, -500));
        QTRY_VERIFY(printed(out).contains(QStringLiteral("in view: [Helper] (session 40000) 1500 away")));
        const QStringList expected = {
            QStringLiteral("entered Near as session 40001"),
            QStringLiteral("arrived: [Helper] (session 40000)"),
            QStringLiteral("list: [Helper] (session 40000) 1000 away, Bob (session 40001) 0 away"),
            QStringLiteral("out of view: [Helper] (session 40000)"),
            QStringLiteral("in view: [Helper] (session 40000) 1414 away"),
            QStringLiteral("list: [Helper] (session 40000) 1414 away, Bob (session 40001) 0 away"),
            QStringLiteral("left: [Helper] (session 40000)"),
            QStringLiteral("in view: [Helper] (session 40000) 1500 away"),
        };
        QCOMPARE(printed(out), expected);
    }

    void refusedLoginEndsTheSession()
    {
        UniverseFixture f;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ChatOptions options;
        options.port = f.port();
        options.citizen = 2;
        options.password = QStringLiteral("not-bobs");
        options.world = QStringLiteral("Alpha");
        ChatSession session(options, &out);
        QSignalSpy finished(&session, &ChatSession::finished);
        session.start();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        // A refused login prints this one line: no entry before it and no "disconnected" after it.
        QCOMPARE(printed(out), QStringList{QStringLiteral("error: login failed with rc 21")});
        QVERIFY(!QString::fromUtf8(out.data()).contains(QLatin1String("not-bobs")));
    }

    void universeStopEndsTheSessionAsLost()
    {
        UniverseFixture f;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ChatSession session(bobInAlpha(f.port()), &out);
        QSignalSpy finished(&session, &ChatSession::finished);
        session.start();
        // With no bot about, Bob is the first to enter and gets 40000. The stop has to wait for
        // this line, or it could hit a session still logging in.
        QTRY_VERIFY(printed(out).contains(QStringLiteral("entered Alpha as session 40000")));
        f.server().stop();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        // The entry line is skipped; after it come the server's reason and then the disconnect, in
        // that order.
        QCOMPARE(printed(out).mid(1), (QStringList{ShuttingDownLine, QStringLiteral("disconnected")}));
    }

    // A server that says it is shutting down and then keeps the line open:
    // the client does not wait for a close that may be slow to come.
    void shuttingDownNeedsNoClose()
    {
        QTcpServer server;
        // Port 0 lets the system pick a free one, which serverPort() then reports.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // The message goes out as soon as the client connects, whatever it sends, and the socket
        // is never closed here. The newline is a separate ordinary literal because a raw string
        // would carry a backslash and an n instead of a line end.
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            server.nextPendingConnection()->write(
                R"({"ev":"error","rc":65,"text":"the universe is shutting down"})"
                "\n");
        });
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ChatSession session(bobInAlpha(server.serverPort()), &out);
        QSignalSpy finished(&session, &ChatSession::finished);
        session.start();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        // No entry line is expected, as this server never answers a login.
        QCOMPARE(printed(out), (QStringList{ShuttingDownLine, QStringLiteral("disconnected")}));
    }

    void programExitsZeroOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void programExitsZeroOnSignal()
    {
        QFETCH(int, signal);
        UniverseFixture f;
        QProcess chat;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The password reaches the program through its environment; the other settings are passed
        // as arguments.
        environment.insert(QStringLiteral("TEVO_CHAT_PASSWORD"), UniverseFixture::password(2));
        chat.setProcessEnvironment(environment);
        chat.start(QStringLiteral(TEVO_CHAT_BIN),
                   {QStringLiteral("--port"), QString::number(f.port()), QStringLiteral("--citizen"),
                    QStringLiteral("2"), QStringLiteral("--world"), QStringLiteral("Alpha")});
        QVERIFY(chat.waitForStarted());
        QByteArray printedSoFar;
        // Each read empties the pipe, so the pieces are added up; otherwise a line split over two
        // reads would never match. The signal is sent only after the entry, to a session that is
        // up and running.
        QTRY_VERIFY_WITH_TIMEOUT((printedSoFar += chat.readAllStandardOutput()).contains("entered Alpha"),
                                 10000);
        QSignalSpy finished(&chat, &QProcess::finished);
        ::kill(static_cast<pid_t>(chat.processId()), signal);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // Left to its default action, either signal would kill the process and QProcess would
        // report CrashExit. A normal exit with code 0 shows that the program catches the signal
        // and ends by itself.
        QCOMPARE(chat.exitStatus(), QProcess::NormalExit);
        QCOMPARE(chat.exitCode(), 0);
    }
};

TEVO_TEST_CLASS(ChatClientTest)
#include "chatclienttest.moc"
