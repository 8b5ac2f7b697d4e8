#include "protocolmessages.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

enum class Need { Required, Optional };

// A protocol integer: a JSON number with no fraction inside qint32.
bool readInt(const QJsonObject &object, QLatin1StringView key, qint32 &out, Need need)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return need == Need::Optional;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number ||
        number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return false;
    out = static_cast<qint32>(number);
    return true;
}

bool readString(const QJsonObject &object, QLatin1StringView key, QString &out, Need need)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return need == Need::Optional;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readAvatar(const QJsonObject &object, ServerMessage &m)
{
    return readInt(object, QLatin1StringView("session"), m.session, Need::Required) &&
           readString(object, QLatin1StringView("name"), m.name, Need::Required) &&
           readInt(object, QLatin1StringView("privilege"), m.privilege, Need::Optional) &&
           readInt(object, QLatin1StringView("x"), m.x, Need::Optional) &&
           readInt(object, QLatin1StringView("y"), m.y, Need::Optional) &&
           readInt(object, QLatin1StringView("z"), m.z, Need::Optional) &&
           readInt(object, QLatin1StringView("yaw"), m.yaw, Need::Optional) &&
           readInt(object, QLatin1StringView("av"), m.av, Need::Optional);
}

bool readEvent(const QJsonObject &object, const QString &ev, ServerMessage &m)
{
    using K = ServerMessage::Kind;
    if (ev == u"avatar_add") {
        m.kind = K::AvatarAdd;
        return readAvatar(object, m);
    }
    if (ev == u"avatar_change") {
        m.kind = K::AvatarChange;
        return readAvatar(object, m);
    }
    if (ev == u"chat") {
        m.kind = K::Chat;
        QString type;
        const bool ok = readInt(object, QLatin1StringView("session"), m.session, Need::Required) &&
                        readString(object, QLatin1StringView("name"), m.name, Need::Required) &&
                        readString(object, QLatin1StringView("text"), m.text, Need::Required) &&
                        readString(object, QLatin1StringView("type"), type, Need::Optional);
        m.whisper = type == u"whisper";
        return ok;
    }
    if (ev == u"avatar_delete") {
        m.kind = K::AvatarDelete;
        return readInt(object, QLatin1StringView("session"), m.session, Need::Required) &&
               readString(object, QLatin1StringView("name"), m.name, Need::Required);
    }
    if (ev == u"named_text") {
        m.kind = K::NamedText;
        return readString(object, QLatin1StringView("text"), m.text, Need::Required);
    }
    if (ev == u"world_lost") {
        m.kind = K::WorldLost;
        return readInt(object, QLatin1StringView("reason"), m.reason, Need::Required);
    }
    if (ev == u"welcome") {
        m.kind = K::Welcome;
        QString nonce;
        if (!readString(object, QLatin1StringView("nonce"), nonce, Need::Required) || nonce.isEmpty())
            return false;
        m.nonce = nonce.toLatin1();
        return readString(object, QLatin1StringView("universe"), m.universe, Need::Optional);
    }
    if (ev == u"error") {
        m.kind = K::Error;
        return readInt(object, QLatin1StringView("rc"), m.rc, Need::Optional) &&
               readString(object, QLatin1StringView("text"), m.text, Need::Optional);
    }
    m.kind = K::Ignored; // a newer server's event: nothing to raise
    return true;
}

} // namespace

DecodeResult decodeServerLine(const QByteArray &line, ServerMessage &message)
{
    message = ServerMessage{};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return DecodeResult::NotAnObject;
    const QJsonObject object = document.object();

    if (object.contains(QLatin1StringView("re"))) {
        message.kind = ServerMessage::Kind::Reply;
        // An unreadable reply cannot be matched to its request; a waiting
        // call would only time out, so the stream is broken.
        QString nonce;
        const bool ok = readInt(object, QLatin1StringView("re"), message.replyId, Need::Required) &&
                        readInt(object, QLatin1StringView("rc"), message.rc, Need::Required) &&
                        readInt(object, QLatin1StringView("session"), message.session, Need::Optional) &&
                        readString(object, QLatin1StringView("nonce"), nonce, Need::Optional);
        message.nonce = nonce.toLatin1();
        return ok ? DecodeResult::Ok : DecodeResult::BadField;
    }
    const QJsonValue ev = object.value(QLatin1StringView("ev"));
    if (ev.isUndefined())
        return DecodeResult::Ok; // only unknown fields: ignored
    if (!ev.isString())
        return DecodeResult::BadField;
    return readEvent(object, ev.toString(), message) ? DecodeResult::Ok : DecodeResult::BadField;
}

std::optional<QueuedWorldEvent> eventFor(const ServerMessage &m)
{
    QueuedWorldEvent e;
    e.session = m.session;
    e.name = m.name;
    switch (m.kind) {
    case ServerMessage::Kind::AvatarAdd:
    case ServerMessage::Kind::AvatarChange:
        e.event =
            m.kind == ServerMessage::Kind::AvatarAdd ? WorldEvent::AvatarArrived : WorldEvent::AvatarChanged;
        e.privilege = m.privilege;
        e.x = m.x;
        e.y = m.y;
        e.z = m.z;
        e.yaw = m.yaw;
        return e;
    case ServerMessage::Kind::AvatarDelete: e.event = WorldEvent::AvatarLeft; return e;
    case ServerMessage::Kind::Chat:
        e.event = WorldEvent::ChatHeard;
        e.text = m.text;
        return e;
    case ServerMessage::Kind::NamedText:
        e.event = WorldEvent::NamedTextReceived;
        e.text = m.text;
        return e;
    case ServerMessage::Kind::WorldLost:
        e.event = WorldEvent::WorldConnectionLost;
        e.reason = m.reason;
        return e;
    case ServerMessage::Kind::Ignored:
    case ServerMessage::Kind::Reply:
    case ServerMessage::Kind::Welcome:
    case ServerMessage::Kind::Error: break;
    }
    return std::nullopt;
}

QueuedWorldEvent universeLostEvent(qint32 reason)
{
    QueuedWorldEvent e;
    e.event = WorldEvent::UniverseConnectionLost;
    e.reason = reason;
    return e;
}

void ServerStream::append(const QByteArray &bytes)
{
    if (m_fault == Fault::None && !m_framer.append(bytes))
        m_fault = Fault::LineTooLong;
}

bool ServerStream::next(ServerMessage &message)
{
    if (m_fault != Fault::None)
        return false;
    QByteArray line;
    if (!m_framer.takeLine(line)) {
        if (m_framer.failed())
            m_fault = Fault::LineTooLong;
        return false;
    }
    switch (decodeServerLine(line, message)) {
    case DecodeResult::Ok: return true;
    case DecodeResult::NotAnObject: m_fault = Fault::NotAnObject; break;
    case DecodeResult::BadField: m_fault = Fault::BadField; break;
    }
    return false;
}

void ServerStream::reset()
{
    m_framer.reset();
    m_fault = Fault::None;
}

QString faultText(ServerStream::Fault fault)
{
    switch (fault) {
    case ServerStream::Fault::None: return QStringLiteral("no fault");
    case ServerStream::Fault::LineTooLong: return QStringLiteral("line longer than 65536 bytes");
    case ServerStream::Fault::NotAnObject: return QStringLiteral("line is not one JSON object");
    case ServerStream::Fault::BadField: return QStringLiteral("message with a missing or malformed field");
    }
    return {};
}

QByteArray requestLine(const QString &op, qint32 id, const QJsonObject &fields)
{
    QJsonObject object = fields;
    object.insert(QLatin1StringView("op"), op);
    object.insert(QLatin1StringView("id"), id);
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line.append('\n');
    return line;
}
