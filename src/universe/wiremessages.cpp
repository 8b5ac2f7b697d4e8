/*
 * Encodes messages as JSON objects of one line each, and reads typed fields back out of requests.
 * The encoders all end in line(), which sets the framing. Only avatarAdd() keeps its result,
 * inside the avatar, so whoever changes an avatar must clear that copy.
 */
#include "wiremessages.h"

#include "world/jsoninteger.h"

#include <QJsonDocument>

namespace Wire {

QByteArray line(const QJsonObject &message)
{
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The newline ends the message. Compact JSON holds no raw one, since a newline inside a string
    // is escaped.
    bytes.append('\n');
    return bytes;
}

// The visible flag and the cached line are the server's own and stay out.
QJsonObject avatarFields(const Avatar &avatar)
{
    return QJsonObject{
        {QLatin1String("session"), avatar.session},
        {QLatin1String("name"), avatar.name},
        {QLatin1String("privilege"), avatar.privilege},
        {QLatin1String("x"), avatar.x},
        {QLatin1String("y"), avatar.y},
        {QLatin1String("z"), avatar.z},
        {QLatin1String("yaw"), avatar.yaw},
        {QLatin1String("av"), avatar.av},
        {QLatin1String("bot"), avatar.bot},
    };
}

QByteArray avatarEvent(QLatin1StringView ev, const Avatar &avatar)
{
    QJsonObject message = avatarFields(avatar);
    message.insert(QLatin1String("ev"), QString(ev));
    return line(message);
}

// An empty addLine means not encoded yet. The reference points into the avatar, so it holds only
// until the line is cleared or the avatar goes.
const QByteArray &avatarAdd(Avatar &avatar)
{
    if (avatar.addLine.isEmpty())
        avatar.addLine = avatarEvent(QLatin1StringView("avatar_add"), avatar);
    return avatar.addLine;
}

QByteArray avatarDelete(const Avatar &avatar)
{
    return line(QJsonObject{{QLatin1String("ev"), QLatin1String("avatar_delete")},
                            {QLatin1String("session"), avatar.session},
                            {QLatin1String("name"), avatar.name}});
}

// The caller's fields come first, so a "re" or "rc" among them is overwritten. Id 7 with rc 60 and
// no fields gives {"rc":60,"re":7}; without an id, "re" is null.
QByteArray reply(const std::optional<qint32> &id, qint32 rc, QJsonObject fields)
{
    fields.insert(QLatin1String("re"), id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null));
    fields.insert(QLatin1String("rc"), rc);
    return line(fields);
}

QByteArray error(qint32 rc, const QString &text)
{
    return line(QJsonObject{{QLatin1String("ev"), QLatin1String("error")},
                            {QLatin1String("rc"), rc},
                            {QLatin1String("text"), text}});
}

std::optional<qint32> Fields::int32(QLatin1StringView key)
{
    // A missing key reads as undefined, which is not the same as a JSON null: a null is present
    // and has the wrong type.
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined())
        return std::nullopt;
    const auto number = jsonInt32(value);
    // The mark is never taken back, so a caller can read several fields and check bad() once at
    // the end.
    if (!number)
        m_bad = true;
    return number;
}

std::optional<QString> Fields::string(QLatin1StringView key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString()) {
        m_bad = true;
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> Fields::boolean(QLatin1StringView key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool()) {
        m_bad = true;
        return std::nullopt;
    }
    return value.toBool();
}

} // namespace Wire
