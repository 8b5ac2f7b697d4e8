#pragma once

#include "chatscreen.h"
#include "lineframer.h"
#include "worlddispatch.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The client's reading of the world protocol: pure functions from server
// lines to messages and from messages to the control's events, so tests, the
// benchmark and the fuzzer reach them without a socket.

// One line the server sent, flattened. Fields a kind does not carry stay at
// their defaults.
struct ServerMessage
{
    enum class Kind {
        Ignored, // an unknown event or an object with neither "re" nor "ev"
        Reply,
        Welcome,
        AvatarAdd,
        AvatarChange,
        AvatarDelete,
        Chat,
        ScreenedChat, // a chat line the screen set aside: name and text left empty
        NamedText,
        WorldLost,
        Error,
    };

    Kind kind = Kind::Ignored;
    qint32 replyId = 0;
    qint32 rc = 0;      // of a reply or an error
    qint32 session = 0; // of an avatar, a chat, or the reply to "enter"
    qint32 privilege = 0;
    qint32 x = 0;
    qint32 y = 0;
    qint32 z = 0;
    qint32 yaw = 0;
    qint32 reason = 0; // of world_lost
    bool bot = false;  // of an avatar: a bot, which relays for many people
    QString name;
    QString text;     // chat, named text, error
    QByteArray nonce; // welcome, and a failed login's reply
};

enum class DecodeResult {
    Ok,
    NotAnObject, // not one JSON object: the protocol says close
    BadField,    // a known message whose fields break the contract
};

// Decodes one line (without its "\n"). Unknown fields are ignored; the
// integers a message relies on must be JSON integers in the signed 32-bit range.
// A known field nothing here reads (an avatar's "av", a chat's "type", the
// welcome's "universe") is still checked: mistyped, it breaks the contract.
// Read without building a JSON document: the fleet decodes every line its
// 50 bots hear.
// A chat line the screen sets aside is checked all the same, but its
// text is never decoded.
DecodeResult decodeServerLine(QByteArrayView line, ServerMessage &message, const ChatScreen &screen = {});

// An event as the control queues it, with the attributes its handler reads.
struct QueuedWorldEvent
{
    WorldEvent event = WorldEvent::AvatarArrived;
    qint32 session = 0;
    qint32 privilege = 0;
    qint32 x = 0;
    qint32 y = 0;
    qint32 z = 0;
    qint32 yaw = 0;
    qint32 reason = 0;
    QString name;
    QString text;
};

// The event a server message raises, if any (replies, welcome and error raise none).
std::optional<QueuedWorldEvent> eventFor(const ServerMessage &message);

// The UniverseConnectionLost event, its reason readable as DisconnectReason.
QueuedWorldEvent universeLostEvent(qint32 reason);

// Framer and decoder over one connection's byte stream. Once it faults it
// stays faulted and yields nothing more.
class ServerStream final
{
public:
    enum class Fault { None, LineTooLong, NotAnObject, BadField };

    void append(const QByteArray &bytes);
    void setChatScreen(ChatScreen screen) { m_screen = std::move(screen); }
    // The next decoded message; false when no whole line is left or on a fault.
    bool next(ServerMessage &message);

    Fault fault() const { return m_fault; }
    void reset();

private:
    LineFramer m_framer;
    ChatScreen m_screen;
    Fault m_fault = Fault::None;
};

QString faultText(ServerStream::Fault fault);

// One request line, "\n" included: {"op":op,"id":id, fields...}.
QByteArray requestLine(const QString &op, qint32 id, const QJsonObject &fields = {});
