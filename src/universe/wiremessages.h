#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <optional>

// What the others know of an avatar; sent as avatar_add, avatar_change and
// in list replies.
struct Avatar
{
    qint32 session = 0;
    QString name; // as others see it: a bot's in square brackets
    qint32 privilege = 0;
    qint32 x = 0;
    qint32 y = 0;
    qint32 z = 0;
    qint32 yaw = 0;
    qint32 av = 0;
    bool bot = false;
    bool visible = false;
    // Its avatar_add line once encoded, kept until a field above changes:
    // a newcomer is sent one for each avatar of the world.
    QByteArray addLine;
};

// Pure encoders and field readers of the protocol's JSON lines, kept apart
// from sockets so tests and benchmarks can call them directly.
namespace Wire {

QByteArray line(const QJsonObject &message);
QJsonObject avatarFields(const Avatar &avatar);
QByteArray avatarEvent(QLatin1StringView ev, const Avatar &avatar);
// The avatar's avatar_add line, encoded on first use.
const QByteArray &avatarAdd(Avatar &avatar);
QByteArray avatarDelete(const Avatar &avatar);
QByteArray reply(const std::optional<qint32> &id, qint32 rc, QJsonObject fields = {});
QByteArray error(qint32 rc, const QString &text);

// Reads typed fields of one request. A missing field reads as nothing; a
// present field of the wrong type, or an integer outside the signed 32-bit
// range, also reads as nothing and marks the request bad (rc 60).
class Fields final
{
public:
    explicit Fields(const QJsonObject &object) : m_object(object) {}

    std::optional<qint32> int32(QLatin1StringView key);
    std::optional<QString> string(QLatin1StringView key);
    std::optional<bool> boolean(QLatin1StringView key);

    bool bad() const { return m_bad; }

private:
    const QJsonObject &m_object;
    bool m_bad = false;
};

} // namespace Wire
