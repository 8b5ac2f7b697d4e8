/*
 * Speaks a line-based JSON protocol over one TCP socket on behalf of a test. Requests go out
 * through send() with a fresh id. readLines() turns incoming bytes into messages, keeps the first
 * as the welcome, queues the others in m_received and emits changed(). The waiting methods all
 * rest on waitUntil(), which runs a nested event loop and asks its condition again on changed(). A
 * login needs the nonce the server sent, so the connection must have been answered first.
 */
#include "testpeer.h"

#include "world/loginproof.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

TestPeer::TestPeer(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &TestPeer::readLines);
    // Without this link a wait for the connection to end would notice it only at the timeout, as a
    // closing socket need not deliver a line.
    connect(m_socket, &QTcpSocket::stateChanged, this, &TestPeer::changed);
}

bool TestPeer::waitUntil(const std::function<bool()> &done, int waitMs)
{
    if (done())
        return true;
    // done() may take what it finds (takeEvent), so once it held it is not
    // asked again.
    bool met = false;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object, so the connection ends with it and the lambda cannot run
    // later on references to dead locals.
    connect(this, &TestPeer::changed, &loop, [&] {
        if (!met && done()) {
            met = true;
            loop.quit();
        }
    });
    timeout.start(waitMs);
    loop.exec();
    return met || done();
}

bool TestPeer::connectTo(quint16 port, const QHostAddress &host)
{
    startConnect(port, host);
    if (!waitUntil([this] { return answered(); }))
        return false;
    // A refusal lands in m_welcome too, so the event name decides. A connection that closed
    // without a line leaves the object empty and gives false.
    return m_welcome.value(QLatin1String("ev")).toString() == QLatin1String("welcome");
}

void TestPeer::startConnect(quint16 port, const QHostAddress &host)
{
    m_socket->connectToHost(host, port);
}

bool TestPeer::answered() const
{
    // connectToHost() leaves UnconnectedState at once, so this state after startConnect() means
    // the attempt has ended.
    return !m_welcome.isEmpty() || m_socket->state() == QAbstractSocket::UnconnectedState;
}

qint32 TestPeer::send(QJsonObject request)
{
    const qint32 id = m_nextId++;
    request.insert(QLatin1String("id"), id);
    // Compact JSON holds no raw line break, so the added one ends exactly one message.
    sendRaw(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    return id;
}

void TestPeer::sendRaw(const QByteArray &bytes)
{
    m_socket->write(bytes);
}

QJsonObject TestPeer::replyTo(qint32 id)
{
    QJsonObject found;
    (void)waitUntil([&] {
        for (const QJsonObject &message : std::as_const(m_received)) {
            // toInt() gives 0 for a missing value, so the key is checked first. The match stays in
            // m_received and can be looked up again.
            if (message.contains(QLatin1String("re")) && message.value(QLatin1String("re")).toInt() == id) {
                found = message;
                return true;
            }
        }
        return false;
    });
    return found;
}

qint32 TestPeer::call(QJsonObject request, QJsonObject *reply)
{
    const QJsonObject got = replyTo(send(std::move(request)));
    if (reply)
        *reply = got;
    // A missing rc would read as 0, which login() and enter() take for success; hence -1.
    return got.contains(QLatin1String("rc")) ? got.value(QLatin1String("rc")).toInt() : -1;
}

bool TestPeer::login(qint32 citizen, const QString &password, bool bot, const QString &name)
{
    return call({{QLatin1String("op"), QLatin1String("login")},
                 {QLatin1String("citizen"), citizen},
                 {QLatin1String("proof"), QString::fromLatin1(loginProof(password, m_nonce))},
                 {QLatin1String("bot"), bot},
                 {QLatin1String("name"), name},
                 {QLatin1String("application"), QLatin1String("test")}}) == 0;
}

qint32 TestPeer::enter(const QString &world)
{
    QJsonObject reply;
    if (call({{QLatin1String("op"), QLatin1String("enter")}, {QLatin1String("world"), world}}, &reply) != 0)
        return 0;
    return reply.value(QLatin1String("session")).toInt();
}

qint32 TestPeer::enterVisible(const QString &world)
{
    const qint32 session = enter(world);
    if (session == 0)
        return 0;
    const qint32 rc = call({{QLatin1String("op"), QLatin1String("state")},
                            {QLatin1String("x"), 0},
                            {QLatin1String("y"), 0},
                            {QLatin1String("z"), 0},
                            {QLatin1String("yaw"), 0},
                            {QLatin1String("av"), 0}});
    return rc == 0 ? session : 0;
}

std::optional<QJsonObject> TestPeer::takeEvent(const QString &ev, int waitMs)
{
    std::optional<QJsonObject> found;
    (void)waitUntil(
        [&] {
            for (qsizetype i = 0; i < m_received.size(); ++i) {
                if (m_received.at(i).value(QLatin1String("ev")).toString() == ev) {
                    // Taking the message out lets the next call find the following event of that
                    // name, while the others keep their order.
                    found = m_received.takeAt(i);
                    return true;
                }
            }
            return false;
        },
        waitMs);
    return found;
}

QList<QJsonObject> TestPeer::events(const QString &ev) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &message : m_received) {
        if (message.value(QLatin1String("ev")).toString() == ev)
            out << message;
    }
    return out;
}

bool TestPeer::waitClosed(int waitMs)
{
    return waitUntil([this] { return m_socket->state() == QAbstractSocket::UnconnectedState; }, waitMs);
}

bool TestPeer::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void TestPeer::readLines()
{
    if (m_discarding) {
        m_socket->readAll();
        emit changed();
        return;
    }
    if (!m_framer.append(m_socket->readAll()))
        return;
    QByteArray line;
    while (m_framer.takeLine(line)) {
        // A line that is no JSON object becomes an empty one. As long as m_welcome is empty, the
        // next line is still taken as the welcome.
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        if (message.value(QLatin1String("nonce")).isString())
            m_nonce = message.value(QLatin1String("nonce")).toString().toLatin1();
        if (m_welcome.isEmpty())
            m_welcome = message;
        else
            m_received << message;
    }
    // Emitted after the whole batch, so a condition that removes messages does not run in the
    // middle of the loop above.
    emit changed();
}
