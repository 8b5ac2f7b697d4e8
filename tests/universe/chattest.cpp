/*
 * Tests how the universe server passes on chat: who hears a say, whisper or named text, what is
 * cut or replaced in it, and that a flood loses nothing. Each test builds its own fixture,
 * connects bots and persons as peers, sends requests and reads the events the other peers receive.
 * Silence is shown with a ping: once its reply is back, anything sent earlier on that connection
 * has arrived, so an empty event list means nothing came.
 */
#include "testregistry.h"
#include "universefixture.h"

#include <QTest>

namespace {
// Serves both say and named, which differ only in their op.
QJsonObject textRequest(const char *op, const QString &text)
{
    return {{QLatin1String("op"), QLatin1String(op)}, {QLatin1String("text"), text}};
}
// The session is the listener's, so callers must know the order in which the peers entered.
QJsonObject whisperRequest(qint32 session, const QString &text)
{
    return {{QLatin1String("op"), QLatin1String("whisper")},
            {QLatin1String("session"), session},
            {QLatin1String("text"), text}};
}
} // namespace

// Sessions are numbered from 40000 in order of entry, across all worlds and not per world; the
// literal numbers in these tests rest on that.
class ChatTest final : public QObject
{
    Q_OBJECT

private slots:
    // Enough listeners that a pass's writes are shared among helper
    // threads: every one still gets every line, in order.
    void crowdHearsEveryLineInOrder()
    {
        UniverseFixture f;
        f.server().setWriteHelpers(3);
        TestPeer *bot = f.bot(1, QStringLiteral("Helper"), QStringLiteral("Alpha"));
        QVERIFY(bot);
        QList<TestPeer *> crowd;
        for (int i = 0; i < 40; ++i) {
            // The 40 connections share citizens 1 to 3, so each citizen is in the world thirteen
            // or fourteen times and must hear the lines on every connection.
            crowd << f.person(1 + i % 3, QStringLiteral("Alpha"));
            QVERIFY(crowd.last());
        }
        // The lines are sent without waiting for replies, so that they pile up at the server; the
        // ping after them returns once the server has dealt with them all.
        for (int i = 0; i < 20; ++i)
            bot->send(textRequest("say", QString::number(i)));
        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
        for (TestPeer *listener : std::as_const(crowd)) {
            QVERIFY(
                listener->waitUntil([&] { return listener->events(QStringLiteral("chat")).size() >= 20; }));
            // The wait ends at 20 or more, so the exact count is checked again to catch a line
            // delivered twice.
            const QList<QJsonObject> heard = listener->events(QStringLiteral("chat"));
            QCOMPARE(heard.size(), 20);
            for (int i = 0; i < 20; ++i)
                QCOMPARE(heard.at(i).value(QLatin1String("text")).toString(), QString::number(i));
        }
    }

    // Holding a speaker back for its listeners delays its lines, nothing
    // more: the first read of a flood of long lines leaves more waiting
    // than a hold allows, so the speaker is held and let go mid-read, and
    // every line still arrives, in order, with no one dropped.
    void heldSpeakerLosesNothing()
    {
        UniverseFixture f;
        f.server().setHoldPressure(0);
        TestPeer *bot = f.bot(1, QStringLiteral("Helper"), QStringLiteral("Alpha"));
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2, QStringLiteral("Alpha"));
        QVERIFY(bot && ann && bob);
        // The character takes three bytes in UTF-8, making each line over 750 bytes and the whole
        // flood over 3 MB. With a number of at most four digits in front, the text has 254
        // characters at most and stays under the cut at 255.
        const QString pad(250, QChar(0x20ac));
        const int says = 4000;
        for (int i = 0; i < says; ++i)
            bot->send(textRequest("say", QString::number(i) + pad));
        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
        for (TestPeer *listener : {ann, bob}) {
            QVERIFY(
                listener->waitUntil([&] { return listener->events(QStringLiteral("chat")).size() >= says; }));
            const QList<QJsonObject> heard = listener->events(QStringLiteral("chat"));
            QCOMPARE(heard.size(), says);
            for (int i = 0; i < says; ++i)
                QCOMPARE(heard.at(i).value(QLatin1String("text")).toString(), QString::number(i) + pad);
            // Having all the lines is not enough: the server must not have dropped the listener
            // for being slow either.
            QVERIFY(listener->isConnected());
        }
    }

    void sayReachesEveryOtherAvatar()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bot = f.bot(1, QStringLiteral("Helper"), QStringLiteral("Alpha"));
        // Connected without a world and entering by a separate call below, this peer must hear the
        // say like one that the fixture let in.
        TestPeer *hidden = f.person(2);
        TestPeer *elsewhere = f.person(3, QStringLiteral("Tiny"));
        QVERIFY(ann && bot && hidden && elsewhere);
        QVERIFY(hidden->enter(QStringLiteral("Alpha")));

        QCOMPARE(bot->call(textRequest("say", QStringLiteral("hello"))), 0);
        for (TestPeer *listener : {ann, hidden}) {
            const auto chat = listener->takeEvent(QStringLiteral("chat"));
            QVERIFY(chat);
            QCOMPARE(chat->value(QLatin1String("type")).toString(), QStringLiteral("say"));
            QCOMPARE(chat->value(QLatin1String("name")).toString(), QStringLiteral("[Helper]"));
            // The bot was the second to enter, after Ann, hence 40001.
            QCOMPARE(chat->value(QLatin1String("session")).toInt(), 40001);
            QCOMPARE(chat->value(QLatin1String("text")).toString(), QStringLiteral("hello"));
        }
        // A ping's reply comes after anything sent before it.
        QCOMPARE(bot->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
        // A ping vouches only for its own connection, so the peer in the other world needs one as
        // well as the bot. The bot must not hear its own say.
        QCOMPARE(elsewhere->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
        QVERIFY(bot->events(QStringLiteral("chat")).isEmpty());
        QVERIFY(elsewhere->events(QStringLiteral("chat")).isEmpty());
    }

    // Texts are cut to 255 UTF-16 units, and control characters below the space each become one
    // space.
    void deliveredTextsAreCutAndCleaned_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delivered");
        const QString a255(255, u'a');
        // One character but two UTF-16 units, a surrogate pair, which the cut must not split.
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("say short") << QStringLiteral("say") << QStringLiteral("hi") << QStringLiteral("hi");
        // An empty say is not swallowed: the listener still gets an event, with an empty text.
        QTest::newRow("say empty") << QStringLiteral("say") << QString() << QString();
        QTest::newRow("say 255") << QStringLiteral("say") << a255 << a255;
        QTest::newRow("say 300") << QStringLiteral("say") << QString(300, u'a') << a255;
        // Tab, newline and 0x1f turn into spaces while 0x7f is kept. The literal is in two parts
        // because the d would otherwise be read as a further digit of the escape before it.
        QTest::newRow("control characters") << QStringLiteral("say")
                                            << QStringLiteral("a\tb\nc\x1f"
                                                              "d\x7f")
                                            << QStringLiteral("a b c d\x7f");
        // 254 + 2 is 256, so a cut at 255 would leave half a pair; the whole pair goes and 254
        // units remain.
        QTest::newRow("cut inside a pair")
            << QStringLiteral("say") << QString(254, u'a') + emoji << QString(254, u'a');
        // 253 + 2 is exactly 255, so the pair stays and only the z is lost.
        QTest::newRow("pair before the cut")
            << QStringLiteral("say") << QString(253, u'a') + emoji + u'z' << QString(253, u'a') + emoji;
        QTest::newRow("whisper 300") << QStringLiteral("whisper") << QString(300, u'w') << QString(255, u'w');
        QTest::newRow("whisper control")
            << QStringLiteral("whisper") << QStringLiteral("x\ry") << QStringLiteral("x y");
        QTest::newRow("named") << QStringLiteral("named") << QStringLiteral("hi\tyou")
                               << QStringLiteral("Ann: hi you");
        // The prefix counts towards the limit: "Ann: " takes 5 units, leaving 250 for the text.
        QTest::newRow("named cut with its prefix")
            << QStringLiteral("named") << QString(300, u'n') << QStringLiteral("Ann: ") + QString(250, u'n');
    }
    void deliveredTextsAreCutAndCleaned()
    {
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(QString, delivered);
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2, QStringLiteral("Alpha"));
        QVERIFY(ann && bob);
        // Ann enters first and Bob second, so a whisper to 40001 reaches him.
        const QJsonObject request =
            op == QLatin1String("whisper") ? whisperRequest(40001, text) : textRequest(qPrintable(op), text);
        QCOMPARE(ann->call(request), 0);
        // Named texts come as an event of their own, while say and whisper share "chat" and differ
        // in its type field.
        const auto event = bob->takeEvent(op == QLatin1String("named") ? QStringLiteral("named_text")
                                                                       : QStringLiteral("chat"));
        QVERIFY(event);
        QCOMPARE(event->value(QLatin1String("text")).toString(), delivered);
    }

    void whisperReachesOnlyItsTarget()
    {
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2, QStringLiteral("Alpha"));
        TestPeer *cleo = f.person(3, QStringLiteral("Alpha"));
        QVERIFY(ann && bob && cleo);
        QCOMPARE(ann->call(whisperRequest(40001, QStringLiteral("psst"))), 0);
        const auto chat = bob->takeEvent(QStringLiteral("chat"));
        QVERIFY(chat);
        QCOMPARE(chat->value(QLatin1String("type")).toString(), QStringLiteral("whisper"));
        QCOMPARE(chat->value(QLatin1String("name")).toString(), QStringLiteral("Ann"));
        // The event carries the speaker's session, not the target's.
        QCOMPARE(chat->value(QLatin1String("session")).toInt(), 40000);
        QCOMPARE(cleo->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
        QVERIFY(cleo->events(QStringLiteral("chat")).isEmpty());
    }

    // With the peers entering in the order below, 40001 is Bob in Beta and 40002 is Cleo, who has
    // left Alpha; 49999 belongs to nobody.
    void whisperToMissingSession_data()
    {
        QTest::addColumn<qint32>("session");
        QTest::newRow("never given") << 49999;
        QTest::newRow("in another world") << 40001;
        QTest::newRow("left its world") << 40002;
    }
    void whisperToMissingSession()
    {
        QFETCH(qint32, session);
        UniverseFixture f;
        TestPeer *ann = f.person(1, QStringLiteral("Alpha"));
        TestPeer *bob = f.person(2, QStringLiteral("Beta"));
        TestPeer *cleo = f.person(3, QStringLiteral("Alpha"));
        QVERIFY(ann && bob && cleo);
        QCOMPARE(cleo->call({{QLatin1String("op"), QLatin1String("leave")}}), 0);
        // All three cases get the same code, so the reply does not tell Ann whether the session
        // exists in another world.
        QCOMPARE(ann->call(whisperRequest(session, QStringLiteral("psst"))), 50);
        // Checked in every row, but it matters most for 40001, Bob's own session: a refused
        // whisper must not reach him all the same.
        QCOMPARE(bob->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
        QVERIFY(bob->events(QStringLiteral("chat")).isEmpty());
    }
};

TEVO_TEST_CLASS(ChatTest)
#include "chattest.moc"
