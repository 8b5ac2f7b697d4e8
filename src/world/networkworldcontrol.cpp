#include "networkworldcontrol.h"

#include "hostresolver.h"

#include "loginproof.h"
#include "resultcodes.h"
#include "worldattributes.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace {
Q_LOGGING_CATEGORY(lcWorld, "tevo.world")

// Clears a flag when ProcessEvents leaves, however it leaves.
struct RaisingGuard
{
    bool &flag;
    explicit RaisingGuard(bool &f) : flag(f) { flag = true; }
    ~RaisingGuard() { flag = false; }
};

QString peerText(const QHostAddress &address, quint16 port)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("[%1]:%2").arg(address.toString()).arg(port);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

bool isKnownEnableNumber(qint32 number)
{
    using namespace EnableEventNumber;
    return number == AvatarArrived || number == AvatarChanged || number == AvatarLeft || number == Chat ||
           number == Teleport || number == WorldConnectionLost || number == UniverseConnectionLost;
}
} // namespace

NetworkWorldControl::NetworkWorldControl(std::shared_ptr<ConnectFailureMemory> failures, QObject *parent)
    : QObject(parent), m_failures(failures ? std::move(failures) : std::make_shared<ConnectFailureMemory>())
{}

NetworkWorldControl::~NetworkWorldControl()
{
    endSession(true);
}

qint32 NetworkWorldControl::InitInstance(qint32 build)
{
    if (build != ResultCode::SupportedBuild)
        return ResultCode::VersionMismatch;
    m_initialized = true;
    return ResultCode::Success;
}

qint32 NetworkWorldControl::ShutdownInstance()
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    endSession(true);
    m_initialized = false;
    m_enabled.clear();
    return ResultCode::Success;
}

qint32 NetworkWorldControl::CreateSession(const QString &host, qint32 port)
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (host.isEmpty() || port < 1 || port > std::numeric_limits<quint16>::max())
        return ResultCode::NoConnection;
    const auto tcpPort = static_cast<quint16>(port);

    // The login issues CreateSession twice: the second finds the fresh,
    // not yet logged in connection and keeps it. Anything else starts over.
    if (m_state == State::Connected && m_host == host && m_port == tcpPort && m_socket &&
        m_socket->state() == QAbstractSocket::ConnectedState)
        return ResultCode::Success;
    if (m_state != State::None)
        endSession(true);

    if (const auto recent = m_failures->recentFailure(host, tcpPort))
        return *recent;
    const qint32 rc = connectSession(host, tcpPort);
    if (rc == ResultCode::Success)
        m_failures->forget(host, tcpPort);
    else
        m_failures->rememberFailure(host, tcpPort, rc);
    return rc;
}

qint32 NetworkWorldControl::connectSession(const QString &host, quint16 port)
{
    m_socket = new QTcpSocket(this);
    m_host = host;
    m_port = port;
    m_state = State::Connecting;
    connect(m_socket, &QTcpSocket::readyRead, this, &NetworkWorldControl::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this,
            [this] { loseConnection(ResultCode::ConnectionLost, QStringLiteral("closed by the server")); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A bounded wait that ran out reports itself as an error too; the
        // connection is fine and the caller decides what the timeout means.
        if (error == QAbstractSocket::SocketTimeoutError)
            return;
        loseConnection(ResultCode::ConnectionLost, m_socket ? m_socket->errorString() : QString());
    });

    // The look-up and the connect share the connect time limit.
    const QDeadlineTimer connectDeadline(m_connectTimeoutMs);
    const std::optional<QHostAddress> address = resolveHost(host, m_connectTimeoutMs);
    if (address)
        m_socket->connectToHost(*address, port);
    qint32 rc = ResultCode::Success;
    if (!address || !m_socket || !m_socket->waitForConnected(int(connectDeadline.remainingTime()))) {
        rc = ResultCode::NoConnection;
    } else {
        const QDeadlineTimer deadline(m_replyTimeoutMs);
        while (!m_welcomed && rc == ResultCode::Success) {
            if (m_state != State::Connecting)
                rc = ResultCode::ConnectionLost;
            else if (!waitForLine(deadline))
                rc = ResultCode::Timeout;
        }
    }
    if (rc != ResultCode::Success) {
        qCInfo(lcWorld).noquote() << "cannot connect to" << host << port << "code" << rc;
        endSession(false);
        return rc;
    }
    m_state = State::Connected;
    m_peer = peerText(m_socket->peerAddress(), m_socket->peerPort());
    return ResultCode::Success;
}

qint32 NetworkWorldControl::SetIntAttribute(qint32 attribute, qint32 value)
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    m_ints.insert(attribute, value);
    return ResultCode::Success;
}

qint32 NetworkWorldControl::SetStringAttribute(qint32 attribute, const QString &value)
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    m_strings.insert(attribute, value);
    return ResultCode::Success;
}

qint32 NetworkWorldControl::GetIntAttribute(qint32 attribute)
{
    return m_initialized ? m_ints.value(attribute) : 0;
}

QString NetworkWorldControl::GetStringAttribute(qint32 attribute)
{
    return m_initialized ? m_strings.value(attribute) : QString();
}

qint32 NetworkWorldControl::DestroySession()
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (m_state == State::None)
        return ResultCode::NoSession;
    endSession(true);
    return ResultCode::Success;
}

qint32 NetworkWorldControl::UniverseLogin()
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (const qint32 rc = sessionCheck())
        return rc;
    Identity identity{
        m_ints.value(WorldAttribute::LoginOwner), m_strings.value(WorldAttribute::LoginPrivilegePassword),
        m_strings.value(WorldAttribute::LoginName), m_strings.value(WorldAttribute::LoginApplication)};
    if (m_state == State::LoggedIn)
        return identity == m_identity ? ResultCode::Success : ResultCode::AlreadyLoggedIn;

    const QJsonObject fields{
        {QStringLiteral("citizen"), identity.citizen},
        {QStringLiteral("proof"), QString::fromLatin1(loginProof(identity.password, m_nonce))},
        {QStringLiteral("bot"), true},
        {QStringLiteral("name"), identity.name},
        {QStringLiteral("application"), identity.application},
    };
    ServerMessage reply;
    const qint32 rc = request(QStringLiteral("login"), fields, &reply);
    if (rc == ResultCode::Success) {
        m_state = State::LoggedIn;
        m_identity = std::move(identity);
    }
    return rc;
}

qint32 NetworkWorldControl::EnterWorld(const QString &world)
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (const qint32 rc = sessionCheck())
        return rc;
    if (m_state == State::LoggedIn && m_world == world)
        return ResultCode::Success;
    ServerMessage reply;
    const qint32 rc = request(QStringLiteral("enter"), {{QStringLiteral("world"), world}}, &reply);
    if (rc == ResultCode::Success) {
        m_world = world;
        m_ownSession = reply.session;
    }
    return rc;
}

qint32 NetworkWorldControl::UpdateState()
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    const QJsonObject fields{
        {QStringLiteral("x"), m_ints.value(WorldAttribute::MyX)},
        {QStringLiteral("y"), m_ints.value(WorldAttribute::MyY)},
        {QStringLiteral("z"), m_ints.value(WorldAttribute::MyZ)},
        {QStringLiteral("yaw"), m_ints.value(WorldAttribute::MyYaw)},
        {QStringLiteral("av"), m_ints.value(WorldAttribute::MyType)},
    };
    ServerMessage reply;
    return request(QStringLiteral("state"), fields, &reply);
}

qint32 NetworkWorldControl::Say(const QString &text)
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (const qint32 rc = sessionCheck())
        return rc;
    if (!m_world)
        return ResultCode::NotInWorld;
    return send(QStringLiteral("say"), {{QStringLiteral("text"), text}});
}

qint32 NetworkWorldControl::Whisper(qint32 session, const QString &text)
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (const qint32 rc = sessionCheck())
        return rc;
    if (!m_world)
        return ResultCode::NotInWorld;
    return send(QStringLiteral("whisper"),
                {{QStringLiteral("session"), session}, {QStringLiteral("text"), text}});
}

qint32 NetworkWorldControl::EnableEvent(qint32 eventNumber)
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (!isKnownEnableNumber(eventNumber))
        return ResultCode::BadRequest;
    m_enabled.insert(eventNumber);
    return ResultCode::Success;
}

qint32 NetworkWorldControl::ProcessEvents(qint32 timeout)
{
    Q_UNUSED(timeout) // the program always passes 0: raise what is due, never wait
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (m_raising)
        return ResultCode::Success;
    RaisingGuard guard(m_raising);

    // Handlers may queue new events or end the session; they work on
    // m_pending, never on the batch being raised.
    std::deque<QueuedWorldEvent> batch;
    batch.swap(m_pending);
    const quint64 serial = m_sessionSerial;
    for (const QueuedWorldEvent &event : batch) {
        if (!m_initialized || serial != m_sessionSerial)
            break;
        if (!m_enabled.contains(enableNumberFor(event.event)))
            continue;
        applyAttributes(event);
        raiseEvent(event.event);
    }
    return ResultCode::Success;
}

qint32 NetworkWorldControl::sessionCheck() const
{
    switch (m_state) {
    case State::None:
    case State::Connecting: return ResultCode::NoSession;
    case State::Lost: return ResultCode::ConnectionLost;
    case State::Connected:
    case State::LoggedIn: break;
    }
    return ResultCode::Success;
}

qint32 NetworkWorldControl::send(const QString &op, const QJsonObject &fields, qint32 *id)
{
    if (const qint32 rc = sessionCheck())
        return rc;
    const qint32 requestId = nextId();
    const QByteArray line = requestLine(op, requestId, fields);
    // The server would close the connection on a longer line.
    if (line.size() > LineFramer::MaxLineBytes)
        return ResultCode::BadRequest;
    if (m_socket->write(line) != line.size()) {
        loseConnection(ResultCode::ConnectionLost, QStringLiteral("write failed"));
        return ResultCode::ConnectionLost;
    }
    m_socket->flush(); // may notice a broken connection and end it
    if (m_state == State::Lost)
        return ResultCode::ConnectionLost;
    if (id)
        *id = requestId;
    return ResultCode::Success;
}

qint32 NetworkWorldControl::request(const QString &op, const QJsonObject &fields, ServerMessage *reply)
{
    qint32 id = 0;
    if (const qint32 rc = send(op, fields, &id))
        return rc;
    m_awaitedId = id;
    m_awaitedReply.reset();
    const QDeadlineTimer deadline(m_replyTimeoutMs);
    qint32 rc = ResultCode::Success;
    while (!m_awaitedReply && rc == ResultCode::Success) {
        if (m_state != State::Connected && m_state != State::LoggedIn)
            rc = ResultCode::ConnectionLost;
        else if (!waitForLine(deadline))
            rc = ResultCode::Timeout; // a late reply is consumed silently
    }
    m_awaitedId = 0;
    if (m_awaitedReply) {
        *reply = *m_awaitedReply;
        rc = reply->rc;
        m_awaitedReply.reset();
    }
    return rc;
}

bool NetworkWorldControl::waitForLine(const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0 || !m_socket)
        return false;
    // The one sanctioned blocking wait: this socket only, no event loop.
    // readyRead, disconnected and errorOccurred are emitted from inside it.
    QTcpSocket *socket = m_socket;
    if (!socket->waitForReadyRead(static_cast<int>(left)) && m_socket &&
        m_socket->state() != QAbstractSocket::ConnectedState)
        loseConnection(ResultCode::ConnectionLost, QStringLiteral("connection closed"));
    readAvailable();
    return true;
}

void NetworkWorldControl::endSession(bool sayBye)
{
    if (QTcpSocket *socket = m_socket) {
        m_socket = nullptr;
        socket->disconnect(this);
        if (sayBye && socket->state() == QAbstractSocket::ConnectedState && m_state != State::Connecting) {
            socket->write(requestLine(QStringLiteral("bye"), nextId()));
            socket->flush();
        }
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        } else {
            // Written data still leaving: let it go, but not forever.
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(m_replyTimeoutMs, socket, &QObject::deleteLater);
        }
    }
    m_state = State::None;
    m_peer.clear();
    m_stream.reset();
    m_nonce.clear();
    m_welcomed = false;
    m_identity = {};
    m_world.reset();
    m_awaitedId = 0;
    m_awaitedReply.reset();
    m_pending.clear();
    ++m_sessionSerial;
}

void NetworkWorldControl::readAvailable()
{
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    m_stream.append(bytes);
    ServerMessage message;
    while (m_socket && m_stream.next(message))
        handleMessage(message);
    if (m_stream.fault() != ServerStream::Fault::None)
        loseConnection(ResultCode::ConnectionLost, faultText(m_stream.fault()));
}

void NetworkWorldControl::handleMessage(const ServerMessage &message)
{
    using Kind = ServerMessage::Kind;
    switch (message.kind) {
    case Kind::Reply:
        if (m_awaitedId != 0 && message.replyId == m_awaitedId)
            m_awaitedReply = message;
        return; // replies of calls that did not wait end here
    case Kind::Welcome:
        if (m_state == State::Connecting && !m_welcomed) {
            m_nonce = message.nonce;
            m_welcomed = true;
        }
        return;
    case Kind::Error:
        qCInfo(lcWorld).noquote() << "server error" << message.rc << message.text;
        return; // the server closes next; that close ends the session
    case Kind::WorldLost: m_world.reset(); break;
    default: break;
    }
    if (const auto event = eventFor(message))
        queueEvent(*event);
}

void NetworkWorldControl::queueEvent(const QueuedWorldEvent &event)
{
    if (!m_enabled.contains(enableNumberFor(event.event)))
        return;
    if (m_pending.size() >= MaxQueuedEvents) {
        loseConnection(ResultCode::ConnectionLost, QStringLiteral("too many unraised events"));
        return;
    }
    m_pending.push_back(event);
}

void NetworkWorldControl::loseConnection(qint32 reason, const QString &why)
{
    if (m_state == State::None || m_state == State::Lost)
        return;
    // A connection CreateSession never completed was no session the
    // program knew of; CreateSession reports its failure itself.
    const bool announce = m_state != State::Connecting;
    m_state = State::Lost;
    m_world.reset();
    if (QTcpSocket *socket = m_socket) {
        // Often inside one of the socket's own signals: let Qt finish
        // with it first; its destructor closes the connection.
        m_socket = nullptr;
        socket->disconnect(this);
        socket->deleteLater();
    }
    if (announce) {
        qCInfo(lcWorld).noquote() << "universe connection to" << m_host << m_port << "lost:" << why;
        if (m_enabled.contains(EnableEventNumber::UniverseConnectionLost))
            m_pending.push_back(universeLostEvent(reason));
    }
}

void NetworkWorldControl::applyAttributes(const QueuedWorldEvent &e)
{
    using namespace WorldAttribute;
    switch (e.event) {
    case WorldEvent::AvatarArrived:
    case WorldEvent::AvatarChanged:
        m_ints.insert(AvatarPrivilege, e.privilege);
        m_ints.insert(AvatarX, e.x);
        m_ints.insert(AvatarY, e.y);
        m_ints.insert(AvatarZ, e.z);
        m_ints.insert(AvatarYaw, e.yaw);
        Q_FALLTHROUGH();
    case WorldEvent::AvatarLeft:
        m_ints.insert(AvatarSession, e.session);
        m_strings.insert(AvatarName, e.name);
        break;
    case WorldEvent::ChatHeard:
        m_ints.insert(ChatSession, e.session);
        m_strings.insert(ChatMessage, e.text);
        m_strings.insert(AvatarName, e.name);
        break;
    case WorldEvent::NamedTextReceived: m_strings.insert(NamedText, e.text); break;
    case WorldEvent::WorldConnectionLost:
    case WorldEvent::UniverseConnectionLost: m_ints.insert(DisconnectReason, e.reason); break;
    }
}

qint32 NetworkWorldControl::nextId()
{
    m_lastId = m_lastId == std::numeric_limits<qint32>::max() ? 1 : m_lastId + 1;
    return m_lastId;
}
