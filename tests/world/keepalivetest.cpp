#include "eventrecorder.h"
#include "loginsteps.h"
#include "scriptedserver.h"
#include "testregistry.h"
#include "world/networkworldcontrol.h"
#include "world/resultcodes.h"
#include "world/sessiontimes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using Script = QList<ScriptedServer::Step>;
using S = ScriptedServer;

namespace {

// A control logged in over the server, watching its line with short times.
struct WatchedBot
{
    explicit WatchedBot(const ScriptedServer &server, int idleMs, int answerMs)
    {
        control.InitInstance(ResultCode::SupportedBuild);
        SessionTimes times;
        times.keepaliveIdleMs = idleMs;
        times.keepaliveAnswerMs = answerMs;
        control.setTimes(times);
        enableFleetEvents(control);
        BotLogin login;
        login.port = server.port();
        loggedIn = runLogin(control, login) == QList<qint32>{0, 0, 0, 0};
    }

    NetworkWorldControl control;
    EventRecorder recorder{control};
    bool loggedIn = false;
};

const QStringList LoginOps{u"login"_s, u"enter"_s, u"state"_s, u"state"_s};
} // namespace

// A line that goes quiet is probed, and one that stays dead is given up,
// however it died: silence, or a universe that says it is stopping.
class KeepaliveTest final : public QObject
{
    Q_OBJECT

private slots:
    void answeredPingsKeepTheLineAndAnUnansweredOneLosesIt()
    {
        // Three pings answered, the fourth read and never answered.
        ScriptedServer server(S::botLogin() + Script{S::reply(0), S::reply(0), S::reply(0)});
        WatchedBot bot(server, 100, 300);
        QVERIFY(bot.loggedIn);
        QVERIFY(bot.recorder.pumpUntil(u"UniverseConnectionLost"_s, 10000));
        // Had a ping's own reply been taken for an event, or the line been
        // given up before its ping went unanswered, the record would show it.
        QCOMPARE(bot.recorder.lines, QStringList{u"UniverseConnectionLost 278=11"_s});
        QCOMPARE(server.requestOps(), LoginOps + QStringList(4, u"ping"_s));
        QVERIFY(!bot.control.hasLiveConnection());
        QTRY_VERIFY(server.clientClosed());
    }

    void aUniverseShuttingDownLosesTheSessionBeforeItCloses()
    {
        const QByteArray error = QJsonDocument(QJsonObject{{u"ev"_s, u"error"_s},
                                                           {u"rc"_s, ResultCode::ShuttingDown},
                                                           {u"text"_s, u"the universe is shutting down"_s}})
                                     .toJson(QJsonDocument::Compact) +
                                 '\n';
        // The server never closes: only the error can end the session, and
        // the keepalive is far too slow to do it within the wait.
        ScriptedServer server(S::botLogin() + Script{S::send(error), S::stall()});
        WatchedBot bot(server, 60000, 60000);
        QVERIFY(bot.loggedIn);
        QVERIFY(bot.recorder.pumpUntil(u"UniverseConnectionLost"_s, 5000));
        QCOMPARE(bot.recorder.lines, QStringList{u"UniverseConnectionLost 278=11"_s});
        QCOMPARE(bot.control.Say(u"anyone?"_s), ResultCode::ConnectionLost);
    }

    void timesFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("times"); // connect, reply, idle, answer, unacknowledged, unread
        QTest::addColumn<bool>("faulty");
        QTest::newRow("unset") << QString() << QList<int>{3000, 10000, 15000, 10000, 25000, 30000} << false;
        QTest::newRow("every field") << u"connect=1,reply=2, idle = 3,answer=4,unacknowledged=5,unread=6"_s
                                     << QList<int>{1, 2, 3, 4, 5, 6} << false;
        QTest::newRow("bad items keep their defaults")
            << u"reply=abc,idle=0,answer=-5,pause=9,idle,reply=700"_s
            << QList<int>{3000, 700, 15000, 10000, 25000, 30000} << true;
    }

    void timesFromText()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, times);
        QFETCH(bool, faulty);
        QString error;
        const SessionTimes read = SessionTimes::fromText(text, &error);
        QCOMPARE((QList<int>{read.connectMs, read.replyMs, read.keepaliveIdleMs, read.keepaliveAnswerMs,
                             read.unacknowledgedMs, read.unreadMs}),
                 times);
        QCOMPARE(!error.isEmpty(), faulty);
    }
};

TEVO_TEST_CLASS(KeepaliveTest)
#include "keepalivetest.moc"
