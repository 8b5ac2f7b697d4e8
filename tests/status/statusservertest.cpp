/*
 * Runs the status page service on a real loopback socket in front of a scripted fleet and checks
 * its answers as an HTTP client gets them. Tests that need a running page build a ServedFleet,
 * which starts the service and learns its port and token from it. Ordinary requests go through a
 * QNetworkAccessManager; raw sockets send the odd methods, oversized input and silent connections.
 * Answers reach the clients only while an event loop runs, so the tests wait with QSignalSpy and
 * the QTRY macros instead of reading straight after a write.
 */
#include "statusfleet.h"
#include "testregistry.h"

#include "status/fleetsnapshot.h"
#include "status/private/boundedtcpserver.h"
#include "status/statuspageservice.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// What one request brought back, copied out so that it outlives the network reply. A default one
// has status 0, which matches no HTTP status, so a timeout fails the caller's comparison. get()
// fills the fields by position, so their order matters.
struct Reply
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray authenticate;
    QByteArray securityPolicy;
};

// A fleet with its status page on a free loopback port.
struct ServedFleet
{
    // A failed start leaves service null and token empty, with only a warning printed. The address
    // and connection helpers dereference service, so they need a start that worked.
    ServedFleet()
    {
        StatusPageSettings settings;
        settings.enabled = true;
        // Port 0 lets the system choose a free port, and the helpers ask the service which one it
        // got.
        settings.listen = u"127.0.0.1:0"_s;
        settings.tokenPath = tokenDir.filePath(u"status-page.token"_s);
        QString error;
        // The token is read back out of the page address, so the tests use the one the service
        // really accepts.
        service = StatusPageService::start(f.fleet(), settings, &error);
        if (!service)
            qWarning("%s", qPrintable(error));
        else
            token = QUrlQuery(QUrl(service->pageUrl())).queryItemValue(u"token"_s);
    }

    QUrl url(const QString &path, const QString &withToken = {}) const
    {
        QUrl url(u"http://127.0.0.1:%1%2"_s.arg(service->port()).arg(path));
        if (!withToken.isEmpty())
            url.setQuery(u"token="_s + withToken);
        return url;
    }

    // Blocks for up to ten seconds in a nested event loop, so timers and slots of this thread run
    // during the call.
    Reply get(const QUrl &url, const QByteArray &authorization = {})
    {
        QNetworkRequest request(url);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!finished.wait(10000))
            return {};
        // An answer such as 401 or 404 also ends in finished with its body readable, so refusals
        // come back like any other reply.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                reply->rawHeader("WWW-Authenticate"), reply->rawHeader("Content-Security-Policy")};
    }

    // A raw connection, for clients no browser would be.
    std::unique_ptr<QTcpSocket> connectRaw()
    {
        // Returns without waiting for the connection; QTcpSocket keeps what is written meanwhile
        // and sends it once connected.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, service->port());
        return socket;
    }

    QByteArray request(const QString &path) const
    {
        // The blank line completes the request, so copies of it can follow one another on one
        // connection.
        return "GET " + path.toLatin1() + "?token=" + token.toLatin1() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

    // Members are destroyed from the last to the first, so the network manager and the service go
    // before the token directory and the fleet the service was started on. Keep the fleet first.
    StatusFleet f;
    QTemporaryDir tokenDir;
    std::unique_ptr<StatusPageService> service;
    QString token;
    QNetworkAccessManager network;
};

} // namespace

// QtTest runs each private slot as a test; one ending in _data supplies the rows for its namesake,
// which then runs once per row.
class StatusServerTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyPathNeedsTheToken_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("page") << u"/"_s;
        QTest::newRow("api") << u"/api/slots"_s;
        QTest::newRow("metrics") << u"/metrics"_s;
        // Without the token even a path that does not exist must give 401, so a stranger cannot
        // learn which paths do.
        QTest::newRow("unknown") << u"/etc/passwd"_s;
    }
    void everyPathNeedsTheToken()
    {
        QFETCH(QString, path);
        ServedFleet s;
        QVERIFY(s.service);
        // Keeps the length and changes only the first character: a leading 0 becomes 1, anything
        // else becomes 0. A check of the length or of the tail alone would let this through.
        const QString wrong = QString(s.token).replace(0, 1, s.token.startsWith(u'0') ? u"1"_s : u"0"_s);
        // The last case carries the right token under the wrong scheme, which must not be enough.
        for (const Reply &reply :
             {s.get(s.url(path)), s.get(s.url(path, wrong)), s.get(s.url(path), "Bearer " + wrong.toLatin1()),
              s.get(s.url(path), "Basic " + s.token.toLatin1())}) {
            QCOMPARE(reply.status, 401);
            QCOMPARE(reply.authenticate, QByteArray("Bearer"));
            QVERIFY(reply.securityPolicy.startsWith("default-src 'none'"));
            // How to pass the token, in HTML for the page a browser opens.
            QCOMPARE(reply.contentType, path == u"/"_s ? QByteArray("text/html; charset=utf-8")
                                                       : QByteArray("text/plain; charset=utf-8"));
            QVERIFY2(reply.body.contains("?token=TOKEN") &&
                         reply.body.contains("Authorization: Bearer TOKEN"),
                     reply.body.constData());
            // The hint shows a placeholder; neither the real token nor the directory of its file
            // may reach someone who has not presented it.
            QVERIFY(!reply.body.contains(s.token.toLatin1()));
            QVERIFY(!reply.body.contains(s.tokenDir.path().toUtf8()));
        }
        // Once the token is accepted, by query or by header, the path is looked up and the unknown
        // one turns into 404.
        const int expected = path.startsWith(u"/etc"_s) ? 404 : 200;
        QCOMPARE(s.get(s.url(path, s.token)).status, expected);
        QCOMPARE(s.get(s.url(path), "Bearer " + s.token.toLatin1()).status, expected);
    }

    void theTokenIsShownOnlyToATerminal()
    {
        ServedFleet s;
        const QString address = u"http://127.0.0.1:%1/"_s.arg(s.service->port());
        QCOMPARE(s.service->address(), address);
        QCOMPARE(s.token.size(), 32);
        // With true the line holds an address that opens directly; with false it names only the
        // file, so output kept elsewhere does not carry the token.
        QCOMPARE(s.service->announcement(true), u"status: page "_s + address + u"?token="_s + s.token);
        QCOMPARE(s.service->announcement(false), u"status: page %1 (token in %2)"_s.arg(
                                                     address, s.tokenDir.filePath(u"status-page.token"_s)));
    }

    void pagesShowTheFleet()
    {
        ServedFleet s;
        s.f.login(3);
        s.f.arrive(3, u"Ann"_s, 11);

        const Reply page = s.get(s.url(u"/"_s, s.token));
        QCOMPARE(page.status, 200);
        QCOMPARE(page.contentType, QByteArray("text/html; charset=utf-8"));
        QVERIFY(page.body.contains("<tr id=\"slot-3\">"));
        QVERIFY(page.body.contains("ONLINE"));
        QVERIFY(page.body.contains("Ann"));

        const Reply api = s.get(s.url(u"/api/slots"_s), "Bearer " + s.token.toLatin1());
        QCOMPARE(api.status, 200);
        QCOMPARE(api.contentType, QByteArray("application/json"));
        QVERIFY(api.body.contains("\"people\":[\"Ann\"]"));

        const Reply metrics = s.get(s.url(u"/metrics"_s, s.token));
        QCOMPARE(metrics.status, 200);
        QVERIFY(metrics.contentType.startsWith("text/plain; version=0.0.4"));
        // The newline in the match pins the whole value, so a 10 would not pass for a 1.
        QVERIFY(metrics.body.contains("tevo_phonebot_slot_up{slot=\"3\",name=\"Bot3\"} 1\n"));

        // The logout handler takes no slot, so the slot has to be selected first.
        s.f.fleet().SelectSlot(SlotNumber(3));
        s.f.fleet().cmdLogout_Click();
        // Answers are made at most once a second; the next one shows it.
        QTRY_VERIFY(s.get(s.url(u"/metrics"_s, s.token))
                        .body.contains("tevo_phonebot_slot_up{slot=\"3\",name=\"Bot3\"} 0\n"));
    }

    // HEAD is answered as GET is, with the same headers and no body; other
    // methods are refused and told which are allowed.
    void headIsGetWithoutTheBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::newRow("page") << u"/"_s << true << QByteArray("HTTP/1.1 200 OK");
        QTest::newRow("metrics") << u"/metrics"_s << true << QByteArray("HTTP/1.1 200 OK");
        QTest::newRow("unknown path") << u"/nope"_s << true << QByteArray("HTTP/1.1 404 Not Found");
        QTest::newRow("no token") << u"/"_s << false << QByteArray("HTTP/1.1 401 Unauthorized");
    }
    void headIsGetWithoutTheBody()
    {
        QFETCH(QString, path);
        QFETCH(bool, withToken);
        QFETCH(QByteArray, statusLine);
        ServedFleet s;
        auto socket = s.connectRaw();
        const QByteArray target =
            path.toLatin1() + (withToken ? "?token=" + s.token.toLatin1() : QByteArray());
        const auto ask = [&](const QByteArray &method) {
            socket->write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        };
        QByteArray received;
        const auto headersAt = [&](qsizetype from) { return received.indexOf("\r\n\r\n", from); };
        ask("HEAD");
        // The macro evaluates its condition again and again, so each try first appends what has
        // arrived and then looks. The extra parentheses keep the comma from splitting the macro's
        // arguments.
        QTRY_VERIFY((received += socket->readAll(), headersAt(0) >= 0));
        // The 4 takes in the blank line: a match at 180 puts the start of the GET's answer at 184.
        const qsizetype headEnd = headersAt(0) + 4;
        // The GET's answer follows at once: a body of the HEAD's would come first.
        ask("GET");
        QTRY_VERIFY((received += socket->readAll(), headersAt(headEnd) >= 0));
        const QByteArray headAnswer = received.left(headEnd);
        const QByteArray getHeaders = received.mid(headEnd, headersAt(headEnd) + 4 - headEnd);
        QVERIFY2(received.mid(headEnd).startsWith(statusLine), received.constData());
        // The header blocks must agree byte for byte, so HEAD also announces the length of the
        // body it leaves out.
        QCOMPARE(headAnswer, getHeaders);
        const qsizetype length = headAnswer.indexOf("Content-Length: ");
        QVERIFY(length >= 0);
        // 16 is the length of the searched text. With the header at 40 and a value of 512, the
        // digits start at 56, the line ends at 59, and 59 - 40 - 16 leaves 3 characters.
        const qint64 bodyBytes =
            headAnswer.mid(length + 16, headAnswer.indexOf("\r\n", length) - length - 16).toLongLong();
        QTRY_COMPARE((received += socket->readAll(), received.size() - headEnd - getHeaders.size()),
                     bodyBytes);
        // Every answer has a body to leave out, the refusal's hint included.
        QVERIFY(bodyBytes > 0);
    }

    void otherMethodsAreRefused()
    {
        ServedFleet s;
        auto socket = s.connectRaw();
        // The token is right, so the refusal can only be about the method.
        socket->write("DELETE /?token=" + s.token.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray answer;
        QTRY_VERIFY((answer += socket->readAll(), answer.contains("\r\n\r\n")));
        QVERIFY2(answer.startsWith("HTTP/1.1 405 Method Not Allowed\r\n"), answer.constData());
        QVERIFY2(answer.contains("\r\nAllow: GET, HEAD\r\n"), answer.constData());
    }

    void addressesAreChecked_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<bool>("allowPublic");
        QTest::addColumn<QString>("error");
        QTest::newRow("not numeric") << u"localhost:0"_s << false << u"numeric address"_s;
        QTest::newRow("public refused") << u"0.0.0.0:0"_s << false << u"--status-public"_s;
        // Allowed, but not an address of this machine: the listen fails.
        QTest::newRow("public allowed") << u"192.0.2.1:0"_s << true << u"cannot listen on 192.0.2.1:0"_s;
    }
    void addressesAreChecked()
    {
        QFETCH(QString, listen);
        QFETCH(bool, allowPublic);
        StatusFleet f;
        QTemporaryDir dir;
        // Filled by position: enabled, listen, allowPublic, tokenPath.
        StatusPageSettings settings{true, listen, allowPublic, dir.filePath(u"t"_s)};
        QString reason;
        QVERIFY(!StatusPageService::start(f.fleet(), settings, &reason));
        QFETCH(QString, error);
        QVERIFY2(reason.contains(error), qPrintable(reason));
    }

    // A request body of 10 MB is cut off at the size limit while the fleet's
    // pump goes on ticking and other clients are answered.
    void hugeRequestIsCutOff()
    {
        ServedFleet s;
        s.f.fleet().startTimers();
        const quint64 ticks = s.f.state().Stats.pumpTicks();
        auto socket = s.connectRaw();
        QSignalSpy closed(socket.get(), &QTcpSocket::disconnected);
        const qint64 size = 10 * 1024 * 1024;
        socket->write("POST /?token=" + s.token.toLatin1() +
                      " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n");
        // This only queues the body; it goes out while the wait below runs the event loop.
        socket->write(QByteArray(size, 'x'));
        QVERIFY(closed.wait(20000));
        // Timing decides which holds: part of the body was still unsent, or the socket reports
        // that the other end closed.
        QVERIFY(socket->bytesToWrite() > 0 || socket->error() == QAbstractSocket::RemoteHostClosedError);
        QCOMPARE(s.get(s.url(u"/metrics"_s, s.token)).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(s.f.state().Stats.pumpTicks() >= ticks + 2, 10000);
    }

    void hugeHeaderIsCutOff()
    {
        ServedFleet s;
        auto socket = s.connectRaw();
        QSignalSpy closed(socket.get(), &QTcpSocket::disconnected);
        // The header never ends, so the server has to give up on size alone instead of waiting for
        // the blank line.
        socket->write("GET /?token=" + s.token.toLatin1() + " HTTP/1.1\r\nX-Pad: " + QByteArray(200000, 'a'));
        QVERIFY(closed.wait(20000));
        QCOMPARE(s.get(s.url(u"/"_s, s.token)).status, 200);
    }

    // A client that asks for page after page and reads none: the answers
    // pile up only to the limit, then the connection goes.
    void clientThatNeverReadsIsDropped()
    {
        ServedFleet s;
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            s.f.login(slot);
            // A full list of people in each slot makes the page large, so fewer answers reach the
            // limit. Session numbers combine slot and person: slot 2, person 3 is 2003.
            for (int person = 0; person < FleetSnapshot::PeopleShown; ++person)
                s.f.arrive(slot, u"Person %1-%2"_s.arg(slot).arg(person), slot * 1000 + person);
        }
        s.f.fleet().startTimers();
        const quint64 ticks = s.f.state().Stats.pumpTicks();

        QTcpSocket socket;
        // With room for one byte, Qt stops taking data from the system, so unread answers back up
        // towards the server.
        socket.setReadBufferSize(1);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        socket.connectToHost(QHostAddress::LocalHost, s.service->port());
        QVERIFY(socket.waitForConnected(5000));
        // The client can be connected before the server has counted it. Without this wait, the
        // later wait for 0 could pass before the connection was ever seen.
        QTRY_COMPARE(s.service->openConnections(), 1);
        // One request at a time, so no single read comes near the request
        // limit; the answers are what grows.
        int sent = 0;
        const QByteArray request = s.request(u"/"_s);
        // Each request that has left the buffer triggers the next, up to 400; the write below
        // starts the chain and is not counted.
        connect(&socket, &QTcpSocket::bytesWritten, &socket, [&] {
            if (socket.bytesToWrite() == 0 && sent < 400) {
                socket.write(request);
                ++sent;
            }
        });
        socket.write(request);
        // A client that reads nothing does not notice the close either.
        QTRY_COMPARE_WITH_TIMEOUT(s.service->openConnections(), 0, 30000);
        QCOMPARE(s.get(s.url(u"/api/slots"_s, s.token)).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(s.f.state().Stats.pumpTicks() >= ticks + 2, 10000);
    }

    // Connections beyond the limit push out the oldest, so clients that
    // open connections and say nothing cannot lock the page out.
    void idleConnectionsMakeRoom()
    {
        ServedFleet s;
        constexpr int Extra = 5;
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        idle.reserve(BoundedTcpServer::ConnectionLimit + Extra);
        for (int i = 0; i < BoundedTcpServer::ConnectionLimit; ++i)
            idle.push_back(s.connectRaw());
        // All of these must be counted before the extra ones come, so that the extras are the ones
        // beyond the limit.
        QTRY_COMPARE(s.service->openConnections(), BoundedTcpServer::ConnectionLimit);
        for (int i = 0; i < Extra; ++i)
            idle.push_back(s.connectRaw());
        QTRY_COMPARE(idle.front()->state(), QAbstractSocket::UnconnectedState);
        // This request opens one more connection over the limit, and the newest idle one must
        // survive that too.
        QCOMPARE(s.get(s.url(u"/"_s, s.token)).status, 200);
        QCOMPARE(idle.back()->state(), QAbstractSocket::ConnectedState);
    }
};

TEVO_TEST_CLASS(StatusServerTest)
#include "statusservertest.moc"
