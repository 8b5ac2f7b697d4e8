/*
 * Feeds the server bad or excessive input and checks that the harm stays with whoever caused it. A
 * line that is no JSON object, or is too long, ends its connection with error 60, since the stream
 * can no longer be relied on. An object with a bad field or id costs only that request: its reply
 * has rc 60 and the connection goes on. A client that stops reading is dropped, while others in
 * its world are still served.
 */
#include "testregistry.h"
#include "universefixture.h"
#include "world/lineframer.h"

#include <QTcpSocket>
#include <QTest>

class RobustnessTest final : public QObject
{
    Q_OBJECT

private slots:
    void badLineEndsOnlyThatConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("hello\n");
        QTest::newRow("JSON array") << QByteArray("[1,2]\n");
        QTest::newRow("JSON string") << QByteArray("\"op\"\n");
        // The whole line is refused: the good ping at its start gets no reply.
        QTest::newRow("object and junk") << QByteArray("{\"op\":\"ping\",\"id\":1} x\n");
        QTest::newRow("truncated object") << QByteArray("{\"op\":\"ping\",\n");
        QTest::newRow("empty line") << QByteArray("\n");
        // One byte too long, since the newline counts towards MaxLineBytes; longestLineIsServed()
        // has the longest line that passes.
        QTest::newRow("line of 65537 bytes") << QByteArray(LineFramer::MaxLineBytes, ' ') + '\n';
        // No newline ever comes, so the server has to refuse by length without waiting for the
        // line to end.
        QTest::newRow("endless line") << QByteArray(3 * LineFramer::MaxLineBytes, 'x');
        QTest::newRow("after a good line") << R"({"op":"ping","id":9})"
                                              "\n" +
                                                  QByteArray(LineFramer::MaxLineBytes, 'x');
    }
    void badLineEndsOnlyThatConnection()
    {
        QFETCH(QByteArray, bytes);
        UniverseFixture f;
        TestPeer *bad = f.person(1, QStringLiteral("Alpha"));
        TestPeer *good = f.person(2, QStringLiteral("Alpha"));
        QVERIFY(bad && good);
        // Drops the replies to the login and the enter, so that the count below covers only the
        // bytes under test.
        bad->clearReceived();
        bad->sendRaw(bytes);
        const auto error = bad->takeEvent(QStringLiteral("error"));
        QVERIFY(error);
        QCOMPARE(error->value(QLatin1String("rc")).toInt(), 60);
        QVERIFY(!error->value(QLatin1String("text")).toString().isEmpty());
        QVERIFY(bad->waitClosed());
        // Lines finished before the bad one are still answered.
        QCOMPARE(bad->received().size(), QTest::currentDataTag() == QByteArray("after a good line") ? 1 : 0);
        // The others in the world are told that the ended connection's avatar is gone, just as if
        // it had left.
        QVERIFY(good->takeEvent(QStringLiteral("avatar_delete")));
        QCOMPARE(good->call({{QLatin1String("op"), QLatin1String("say")},
                             {QLatin1String("text"), QLatin1String("still here")}}),
                 0);
    }

    void longestLineIsServed()
    {
        UniverseFixture f;
        TestPeer *peer = f.connectPeer();
        QVERIFY(peer);
        // (Spelled without a raw string: moc misreads one ending in a quote.)
        QByteArray line = "{\"op\":\"ping\",\"id\":7,\"pad\":\"";
        const QByteArray tail = "\"}\n";
        // Fills the line to the limit exactly: with a limit of 65536, 27 bytes of head and 3 of
        // tail leave 65506 for the padding. line.size() is read before the append, so it is still
        // the head's length.
        line += QByteArray(LineFramer::MaxLineBytes - line.size() - tail.size(), 'p') + tail;
        QCOMPARE(line.size(), LineFramer::MaxLineBytes);
        peer->sendRaw(line);
        QCOMPARE(peer->replyTo(7).value(QLatin1String("rc")).toInt(), 0);
    }

    // Every line has the id 5, which the test waits for. The numbers sit just outside the range,
    // as 2147483647 is the largest int32 and -2147483648 the smallest. Values of the wrong type
    // are refused, not converted: "1" is no number and 12 no text.
    void badFieldsFailTheRequestOnly_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("unknown op") << QByteArray(R"({"op":"dance","id":5})");
        QTest::newRow("op not a string") << QByteArray(R"({"op":7,"id":5})");
        QTest::newRow("no op") << QByteArray(R"({"id":5})");
        QTest::newRow("x above int32") << QByteArray(R"({"op":"state","id":5,"x":2147483648})");
        QTest::newRow("y below int32") << QByteArray(R"({"op":"state","id":5,"y":-2147483649})");
        QTest::newRow("yaw fraction") << QByteArray(R"({"op":"state","id":5,"yaw":1.5})");
        QTest::newRow("av as string") << QByteArray(R"({"op":"state","id":5,"av":"1"})");
        QTest::newRow("text as number") << QByteArray(R"({"op":"say","id":5,"text":12})");
        QTest::newRow("text missing") << QByteArray(R"({"op":"named","id":5})");
        QTest::newRow("session as string")
            << QByteArray(R"({"op":"whisper","id":5,"session":"40000","text":"a"})");
        QTest::newRow("world as null") << QByteArray(R"({"op":"enter","id":5,"world":null})");
        QTest::newRow("eject session huge")
            << QByteArray(R"({"op":"eject","id":5,"world":"Alpha","session":1e12})");
    }
    void badFieldsFailTheRequestOnly()
    {
        QFETCH(QByteArray, line);
        UniverseFixture f;
        QVERIFY(f.person(1, QStringLiteral("Alpha")));
        TestPeer *peer = f.person(9, QStringLiteral("Alpha"));
        QVERIFY(peer);
        peer->sendRaw(line + '\n');
        QCOMPARE(peer->replyTo(5).value(QLatin1String("rc")).toInt(), 60);
        // Replies come in request order, so once this ping is answered the bad line has been dealt
        // with in full, and an error event would have been seen.
        QCOMPARE(peer->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
        QVERIFY(peer->events(QStringLiteral("error")).isEmpty());
    }

    void badIdStillGetsAReply_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("no id") << QByteArray(R"({"op":"ping"})");
        QTest::newRow("id as string") << QByteArray(R"({"op":"ping","id":"1"})");
        // This is 2 to the power of 32, too big even for an unsigned 32-bit number.
        QTest::newRow("id too big") << QByteArray(R"({"op":"ping","id":4294967296})");
    }
    void badIdStillGetsAReply()
    {
        QFETCH(QByteArray, line);
        UniverseFixture f;
        TestPeer *peer = f.connectPeer();
        QVERIFY(peer);
        peer->sendRaw(line + '\n');
        // There is no usable id to wait for, so the first reply of any kind is taken.
        QVERIFY(peer->waitUntil([&] { return !peer->received().isEmpty(); }));
        // The reply must contain "re" with an explicit null: for a missing key Qt returns an
        // undefined value, and isNull() is false for that.
        QVERIFY(peer->received().first().value(QLatin1String("re")).isNull());
        QCOMPARE(peer->received().first().value(QLatin1String("rc")).toInt(), 60);
        QCOMPARE(peer->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
    }

    void stalledReaderIsDroppedOthersServed()
    {
        UniverseFixture f;
        // A bot: people's chat rate would refuse the flood long before.
        TestPeer *talker = f.bot(1, QStringLiteral("Talker"), QStringLiteral("Alpha"));
        TestPeer *listener = f.person(3, QStringLiteral("Alpha"));
        TestPeer *stalled = f.person(2, QStringLiteral("Alpha"));
        QVERIFY(talker && listener && stalled);
        // Qt stops taking bytes from the kernel once this much waits unread,
        // so the server's side of the connection backs up.
        stalled->socket()->setReadBufferSize(1);

        // Each chat line is about 800 bytes; far more than the kernel's
        // buffers and the server's limit together hold.
        const QString text(255, QChar(0x20ac));
        // The euro sign takes three bytes in UTF-8, so 255 of them make 765 and the JSON around
        // them brings a line to about 800. All 20000 together come to some 16 MB for each
        // receiver.
        const int says = 20000;
        bool droppedEarly = false;
        for (int i = 0; i < says && !droppedEarly; i += 100) {
            for (int j = 0; j < 100; ++j)
                talker->send({{QLatin1String("op"), QLatin1String("say")}, {QLatin1String("text"), text}});
            // The reply comes only after the hundred lines before it were handled, so the talker
            // cannot run far ahead of the server. Waiting for it also lets the listener read its
            // share; otherwise it could back up like the stalled peer.
            QCOMPARE(talker->call({{QLatin1String("op"), QLatin1String("ping")}}), 0);
            // Nobody else leaves the world, so this event means the stalled peer was dropped. It
            // is looked for before the clears below, so that they cannot lose it.
            droppedEarly = !talker->events(QStringLiteral("avatar_delete")).isEmpty();
            listener->clearReceived();
            talker->clearReceived();
            if (droppedEarly)
                break;
        }
        // If all lines were sent without a drop being seen, the event may still be on its way, so
        // this waits for it.
        QVERIFY(droppedEarly || talker->takeEvent(QStringLiteral("avatar_delete")));
        // The listener took in the same flood but kept reading, so it must still be connected and
        // get answers.
        QCOMPARE(listener->call({{QLatin1String("op"), QLatin1String("list")}}), 0);
        QCOMPARE(talker->call({{QLatin1String("op"), QLatin1String("say")},
                               {QLatin1String("text"), QLatin1String("after")}}),
                 0);
        QVERIFY(listener->takeEvent(QStringLiteral("chat")));
    }
};

TEVO_TEST_CLASS(RobustnessTest)
#include "robustnesstest.moc"
