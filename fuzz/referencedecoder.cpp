// The server-line decoder as it was built on QJsonDocument: the fuzzer's
// reference for the lean one in the world library.
#include "referencedecoder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// Parses one line as a JSON object and sorts it into a reply, an event or something to ignore,
// filling a ServerMessage on the way. The entry point at the end tests for "re" before "ev" and
// hands an event to readEvent, which sets the kind and pulls its fields through the typed readers.
// A reader returns false for a value of the wrong type, and for an absent one unless it is
// optional; one false makes the line BadField. The && chains stop at the first failure, so the
// message is complete only when the result is Ok.
enum class Need { Required, Optional };

// A protocol integer: a JSON number with no fraction inside qint32.
bool readInt(const QJsonObject &object, QLatin1StringView key, qint32 &out, Need need)
{
    const QJsonValue value = object.value(key);
    // Undefined means the key is absent, and out then keeps its earlier value. An explicit null is
    // not undefined, so it fails the type test below even for an optional field.
    if (value.isUndefined())
        return need == Need::Optional;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The range is tested before the cast because converting an out-of-range double to qint32 is
    // undefined behaviour. 5.0 passes as 5, while 5.5 and 2147483648 are refused.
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

bool readBool(const QJsonObject &object, QLatin1StringView key, bool &out, Need need)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return need == Need::Optional;
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

// A field the client does not keep, checked all the same.
bool checkInt(const QJsonObject &object, QLatin1StringView key)
{
    qint32 unused = 0;
    return readInt(object, key, unused, Need::Optional);
}

bool checkString(const QJsonObject &object, QLatin1StringView key)
{
    QString unused;
    return readString(object, key, unused, Need::Optional);
}

bool readAvatar(const QJsonObject &object, ServerMessage &m)
{
    // Only session and name must be present. A missing coordinate or privilege leaves the member
    // at its default, yet one of the wrong type still fails the whole avatar.
    return readInt(object, QLatin1StringView("session"), m.session, Need::Required) &&
           readString(object, QLatin1StringView("name"), m.name, Need::Required) &&
           readInt(object, QLatin1StringView("privilege"), m.privilege, Need::Optional) &&
           readInt(object, QLatin1StringView("x"), m.x, Need::Optional) &&
           readInt(object, QLatin1StringView("y"), m.y, Need::Optional) &&
           readInt(object, QLatin1StringView("z"), m.z, Need::Optional) &&
           readInt(object, QLatin1StringView("yaw"), m.yaw, Need::Optional) &&
           checkInt(object, QLatin1StringView("av")) &&
           readBool(object, QLatin1StringView("bot"), m.bot, Need::Optional);
}

bool readEvent(const QJsonObject &object, const QString &ev, ServerMessage &m)
{
    using K = ServerMessage::Kind;
    // The kind is set before the fields are read, so a BadField message may already carry a kind
    // and some values.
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
        return readInt(object, QLatin1StringView("session"), m.session, Need::Required) &&
               readString(object, QLatin1StringView("name"), m.name, Need::Required) &&
               readString(object, QLatin1StringView("text"), m.text, Need::Required) &&
               checkString(object, QLatin1StringView("type"));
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
        // An empty nonce is refused like a missing one here, whereas a reply may come without any.
        if (!readString(object, QLatin1StringView("nonce"), nonce, Need::Required) || nonce.isEmpty())
            return false;
        m.nonce = nonce.toLatin1();
        return checkString(object, QLatin1StringView("universe"));
    }
    if (ev == u"error") {
        m.kind = K::Error;
        // Both fields are optional, so a bare {"ev":"error"} decodes as Ok.
        return readInt(object, QLatin1StringView("rc"), m.rc, Need::Optional) &&
               readString(object, QLatin1StringView("text"), m.text, Need::Optional);
    }
    m.kind = K::Ignored; // a newer server's event: nothing to raise
    return true;
}

} // namespace

DecodeResult referenceDecodeServerLine(const QByteArray &line, ServerMessage &message)
{
    // Callers may reuse one message for many lines; without this reset an absent optional field
    // would show the previous line's value.
    message = ServerMessage{};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // Valid JSON with an array at the top, such as [1], also ends here.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return DecodeResult::NotAnObject;
    const QJsonObject object = document.object();

    // "re" wins over "ev": a line holding both is read as a reply and its "ev" is never looked at,
    // whatever its type.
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
