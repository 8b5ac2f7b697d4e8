/*
 * Turns the server's bytes into typed messages and events, and builds the request lines that go
 * back. A ServerStream takes raw bytes in append, has its framer cut them into lines and hands one
 * line per call of next to decodeServerLine, which parses the members and fills a ServerMessage
 * according to its reply id or event name. eventFor then maps a finished message to the event to
 * queue, if it raises one. The first line that cannot be framed or decoded sets a fault that lasts
 * until reset, so a caller that gets false from next must look at fault to tell a broken stream
 * from one that merely needs more bytes.
 */
#include "protocolmessages.h"

#include "jsoninteger.h"
#include "private/jsonline.h"

#include <QJsonDocument>

#include <array>

namespace {

enum class Need { Required, Optional };

// The members a server line may carry that the client reads.
enum Field {
    Re,
    Rc,
    Session,
    Nonce,
    Ev,
    Name,
    Privilege,
    X,
    Y,
    Z,
    Yaw,
    Av,
    Text,
    Type,
    Reason,
    Universe,
    Bot
};
// The order must match Field, whose values serve as positions here, from Re at 0 to Bot at 16. A
// name added in the middle of one list but not the other makes the later lookups read the wrong
// member, and the compiler does not notice.
constexpr std::array<QByteArrayView, 17> FieldNames{"re",        "rc",   "session", "nonce",    "ev",  "name",
                                                    "privilege", "x",    "y",       "z",        "yaw", "av",
                                                    "text",      "type", "reason",  "universe", "bot"};

// A missing optional member succeeds and leaves out untouched, so the default in ServerMessage
// stands. A member that is present with the wrong type fails even when it is optional.
bool readInt(const JsonLine &json, Field field, qint32 &out, Need need)
{
    const JsonLine::Member &member = json.member(field);
    if (member.type == JsonLine::Type::Missing)
        return need == Need::Optional;
    if (member.type != JsonLine::Type::Number)
        return false;
    const std::optional<qint32> number = jsonInt32(member.number);
    if (!number)
        return false;
    // Written only once the conversion has succeeded, so a number that is refused leaves the
    // default in place.
    out = *number;
    return true;
}

bool readString(const JsonLine &json, Field field, QString &out, Need need)
{
    const JsonLine::Member &member = json.member(field);
    if (member.type == JsonLine::Type::Missing)
        return need == Need::Optional;
    if (member.type != JsonLine::Type::String)
        return false;
    out = JsonLine::text(member);
    return true;
}

// There is no conversion from other types: "bot":1 is a number and fails the line, while a missing
// "bot" leaves false.
bool readBool(const JsonLine &json, Field field, bool &out, Need need)
{
    const JsonLine::Member &member = json.member(field);
    if (member.type == JsonLine::Type::Missing)
        return need == Need::Optional;
    if (member.type != JsonLine::Type::Bool)
        return false;
    out = member.boolean;
    return true;
}

// A field the client does not keep, checked all the same.
bool checkInt(const JsonLine &json, Field field)
{
    qint32 unused = 0;
    return readInt(json, field, unused, Need::Optional);
}

bool checkString(const JsonLine &json, Field field)
{
    QString unused;
    return readString(json, field, unused, Need::Optional);
}

// Serves both avatar events, so a change that leaves out a coordinate reports 0 for it, not the
// earlier position. Reading stops at the first bad field with the ones before it already stored,
// so the message means something only when this returns true.
bool readAvatar(const JsonLine &json, ServerMessage &m)
{
    return readInt(json, Session, m.session, Need::Required) &&
           readString(json, Name, m.name, Need::Required) &&
           readInt(json, Privilege, m.privilege, Need::Optional) && readInt(json, X, m.x, Need::Optional) &&
           readInt(json, Y, m.y, Need::Optional) && readInt(json, Z, m.z, Need::Optional) &&
           readInt(json, Yaw, m.yaw, Need::Optional) && checkInt(json, Av) &&
           readBool(json, Bot, m.bot, Need::Optional);
}

// Looks at the type alone, which lets readChat refuse a mistyped text before the screen runs and
// without decoding it.
bool isString(const JsonLine &json, Field field)
{
    return json.member(field).type == JsonLine::Type::String;
}

// The order matters: session and name are decoded first because the screen is given both, and
// every field is checked before the screen is asked, so a malformed line is a fault whether or not
// it would have been set aside.
bool readChat(const JsonLine &json, ServerMessage &m, const ChatScreen &screen)
{
    m.kind = ServerMessage::Kind::Chat;
    if (!readInt(json, Session, m.session, Need::Required) ||
        !readString(json, Name, m.name, Need::Required) || !isString(json, Text) || !checkString(json, Type))
        return false;
    const JsonLine::Member &text = json.member(Text);
    // The screen gets the undecoded bytes, which equal the spoken text only when they hold no
    // escapes. Text with an escape is therefore decoded and passed on as ordinary chat, as is
    // every line when no screen is set.
    if (screen && !text.escaped && screen(m.session, m.name, text.raw)) {
        m.kind = ServerMessage::Kind::ScreenedChat;
        m.name.clear();
        return true;
    }
    m.text = JsonLine::text(text);
    return true;
}

bool readEvent(const JsonLine &json, ServerMessage &m, const ChatScreen &screen)
{
    using K = ServerMessage::Kind;
    const JsonLine::Member &evMember = json.member(Ev);
    // The names are plain ASCII; an escaped spelling is compared decoded.
    QString decoded;
    QByteArrayView ev = evMember.raw;
    QByteArray latin;
    if (evMember.escaped) {
        decoded = JsonLine::text(evMember);
        latin = decoded.toUtf8();
        // ev is only a view, so latin is declared outside this block to keep the bytes alive for
        // the comparisons below.
        ev = latin;
    } else if (ev.startsWith("\xef\xbb\xbf")) {
        // Read as QJsonDocument reads it: its fromUtf8 drops a leading mark.
        ev = ev.sliced(3);
    }
    if (ev == "chat")
        return readChat(json, m, screen);
    if (ev == "avatar_change") {
        m.kind = K::AvatarChange;
        return readAvatar(json, m);
    }
    if (ev == "avatar_add") {
        m.kind = K::AvatarAdd;
        return readAvatar(json, m);
    }
    if (ev == "avatar_delete") {
        m.kind = K::AvatarDelete;
        return readInt(json, Session, m.session, Need::Required) &&
               readString(json, Name, m.name, Need::Required);
    }
    if (ev == "named_text") {
        m.kind = K::NamedText;
        return readString(json, Text, m.text, Need::Required);
    }
    if (ev == "world_lost") {
        m.kind = K::WorldLost;
        return readInt(json, Reason, m.reason, Need::Required);
    }
    if (ev == "welcome") {
        m.kind = K::Welcome;
        QString nonce;
        // readString accepts an empty string, so a welcome without a usable nonce has to be
        // refused separately.
        if (!readString(json, Nonce, nonce, Need::Required) || nonce.isEmpty())
            return false;
        m.nonce = nonce.toLatin1();
        return checkString(json, Universe);
    }
    if (ev == "error") {
        m.kind = K::Error;
        // Both fields may be absent; a bare error event still decodes, with rc 0 and no text.
        return readInt(json, Rc, m.rc, Need::Optional) && readString(json, Text, m.text, Need::Optional);
    }
    m.kind = K::Ignored; // a newer server's event: nothing to raise
    return true;
}

} // namespace

DecodeResult decodeServerLine(QByteArrayView line, ServerMessage &message, const ChatScreen &screen)
{
    // Callers may reuse one object for many lines; without this, fields absent from the new line
    // would keep values from the last one.
    message = ServerMessage{};
    JsonLine json(FieldNames);
    if (!json.parse(line))
        return DecodeResult::NotAnObject;

    // The presence of "re" alone decides, before "ev" is looked at. A line with both is a reply,
    // and a "re" of the wrong type is a bad field rather than an event.
    if (json.member(Re).type != JsonLine::Type::Missing) {
        message.kind = ServerMessage::Kind::Reply;
        // An unreadable reply cannot be matched to its request; a waiting
        // call would only time out, so the stream is broken.
        QString nonce;
        const bool ok = readInt(json, Re, message.replyId, Need::Required) &&
                        readInt(json, Rc, message.rc, Need::Required) &&
                        readInt(json, Session, message.session, Need::Optional) &&
                        readString(json, Nonce, nonce, Need::Optional);
        message.nonce = nonce.toLatin1();
        return ok ? DecodeResult::Ok : DecodeResult::BadField;
    }
    const JsonLine::Member &ev = json.member(Ev);
    if (ev.type == JsonLine::Type::Missing)
        return DecodeResult::Ok; // only unknown fields: ignored
    if (ev.type != JsonLine::Type::String)
        return DecodeResult::BadField;
    return readEvent(json, message, screen) ? DecodeResult::Ok : DecodeResult::BadField;
}

// Session and name are copied for each kind that raises an event; where the line carried neither,
// as with named text, they are 0 and empty.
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
    // These kinds are listed instead of being caught by a default, so a compiler that warns about
    // unhandled enumerators points here when a Kind is added.
    case ServerMessage::Kind::Ignored:
    case ServerMessage::Kind::ScreenedChat:
    case ServerMessage::Kind::Reply:
    case ServerMessage::Kind::Welcome:
    case ServerMessage::Kind::Error: break;
    }
    return std::nullopt;
}

// Built from the reason alone, without a ServerMessage, so the other attributes keep their
// defaults.
QueuedWorldEvent universeLostEvent(qint32 reason)
{
    QueuedWorldEvent e;
    e.event = WorldEvent::UniverseConnectionLost;
    e.reason = reason;
    return e;
}

// Bytes that arrive after a fault are dropped, since the stream yields nothing more until reset.
void ServerStream::append(const QByteArray &bytes)
{
    if (m_fault == Fault::None && !m_framer.append(bytes))
        m_fault = Fault::LineTooLong;
}

// Meant to be called until it returns false, as one append can complete several lines. True does
// not promise an event: ignored lines and replies come out here too.
bool ServerStream::next(ServerMessage &message)
{
    if (m_fault != Fault::None)
        return false;
    QByteArrayView line;
    if (!m_framer.takeLine(line)) {
        // takeLine also returns false when it just needs more bytes; only failed makes that a
        // fault.
        if (m_framer.failed())
            m_fault = Fault::LineTooLong;
        return false;
    }
    switch (decodeServerLine(line, message, m_screen)) {
    case DecodeResult::Ok: return true;
    case DecodeResult::NotAnObject: m_fault = Fault::NotAnObject; break;
    case DecodeResult::BadField: m_fault = Fault::BadField; break;
    }
    return false;
}

// Readies the stream for another connection; the chat screen stays installed.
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
    // Inserted after the caller's fields, so "op" and "id" replace any of the same name.
    // QJsonObject sorts its keys: op "say" with id 7 and text "hi" gives
    // {"id":7,"op":"say","text":"hi"}.
    object.insert(QLatin1StringView("op"), op);
    object.insert(QLatin1StringView("id"), id);
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line.append('\n');
    return line;
}
