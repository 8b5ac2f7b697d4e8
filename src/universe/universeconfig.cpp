/*
 * Turns the JSON configuration into a UniverseConfig, or into one line saying what is wrong with
 * it. fromFile reads the bytes and passes them to fromJson, which takes the plain fields, the
 * limits, the citizens and the worlds in that order. A single Reader is handed through all the
 * steps and keeps the first fault; the read functions may return half-filled values after one, and
 * fromJson throws the result away at the end. Optional fields that are absent keep the defaults of
 * their structs. The lookups by number and name serve the finished configuration.
 */
#include "universeconfig.h"

#include "avatarnames.h"
#include "files/safefile.h"
#include "world/jsoninteger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace {

// Collects the first fault with the path of the field it concerns, so the
// message points at the line to fix ("citizens[2].number: ...").
class Reader final
{
public:
    // An empty message stands for no fault. That holds because fail() puts a colon into whatever
    // it stores.
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Later faults are dropped, so a caller may carry on after a bad value without hiding the
    // fault that came first.
    void fail(const QString &where, const QString &what)
    {
        if (m_error.isEmpty())
            m_error = where + QStringLiteral(": ") + what;
    }

    std::optional<qint32> int32(const QJsonValue &value, const QString &where)
    {
        const std::optional<qint32> number = jsonInt32(value);
        if (!number)
            fail(where, QStringLiteral("expected an integer in the signed 32-bit range"));
        return number;
    }

    // A value of another type yields an empty string, so callers ask failed() before they judge
    // the content. An absent field arrives as an undefined value and fails here too, which is what
    // makes a field required.
    QString string(const QJsonValue &value, const QString &where)
    {
        if (!value.isString())
            fail(where, QStringLiteral("expected a string"));
        return value.toString();
    }

    bool boolean(const QJsonValue &value, const QString &where)
    {
        if (!value.isBool())
            fail(where, QStringLiteral("expected true or false"));
        return value.toBool();
    }

    // A limit: a number above zero, and for counts an integer.
    double positive(const QJsonValue &value, const QString &where, bool integral)
    {
        const double d = value.toDouble();
        if (!value.isDouble() || !(d > 0) || !std::isfinite(d) || (integral && !jsonInt32(d))) {
            fail(where, integral ? QStringLiteral("expected a positive integer in the signed 32-bit range")
                                 : QStringLiteral("expected a number above zero"));
            return 1;
        }
        return d;
    }

    QJsonArray array(const QJsonValue &value, const QString &where)
    {
        if (!value.isArray())
            fail(where, QStringLiteral("expected an array"));
        return value.toArray();
    }

private:
    QString m_error;
};

// Indexes count from zero: the number of the third citizen is reported as citizens[2].number.
QString at(const QString &list, qsizetype index, const char *field)
{
    return QStringLiteral("%1[%2].%3").arg(list).arg(index).arg(QLatin1String(field));
}

CitizenConfig readCitizen(Reader &r, const QJsonValue &value, qsizetype i)
{
    CitizenConfig c;
    const QString list = QStringLiteral("citizens");
    if (!value.isObject()) {
        r.fail(QStringLiteral("citizens[%1]").arg(i), QStringLiteral("expected an object"));
        return c;
    }
    const QJsonObject o = value.toObject();
    // On a fault c.number stays 0. The failed() test below keeps that default from being judged as
    // if the file had given it.
    if (const auto number = r.int32(o.value(QLatin1String("number")), at(list, i, "number")))
        c.number = *number;
    if (!r.failed() && c.number <= 0)
        r.fail(at(list, i, "number"), QStringLiteral("must be positive"));
    c.name = r.string(o.value(QLatin1String("name")), at(list, i, "name"));
    if (!r.failed() && !isValidAvatarName(c.name))
        r.fail(at(list, i, "name"),
               QStringLiteral("must be 1 to 64 characters without control characters, \"[\" or \"]\""));
    c.password = r.string(o.value(QLatin1String("password")), at(list, i, "password"));
    // Presence is tested first, so an absent field leaves the optional empty, while a null or a
    // number in its place is a fault. Universe::login refuses bots of a citizen whose optional is
    // empty.
    if (o.contains(QLatin1String("privilege_password")))
        c.privilegePassword =
            r.string(o.value(QLatin1String("privilege_password")), at(list, i, "privilege_password"));
    if (o.contains(QLatin1String("admin")))
        c.admin = r.boolean(o.value(QLatin1String("admin")), at(list, i, "admin"));
    return c;
}

WorldConfig readWorld(Reader &r, const QJsonValue &value, qsizetype i)
{
    WorldConfig w;
    const QString list = QStringLiteral("worlds");
    if (!value.isObject()) {
        r.fail(QStringLiteral("worlds[%1]").arg(i), QStringLiteral("expected an object"));
        return w;
    }
    const QJsonObject o = value.toObject();
    w.name = r.string(o.value(QLatin1String("name")), at(list, i, "name"));
    if (!r.failed() && w.name.isEmpty())
        r.fail(at(list, i, "name"), QStringLiteral("must not be empty"));
    // Each row pairs a JSON name with the member it fills, so the three counts share one set of
    // checks.
    const struct
    {
        const char *field;
        std::optional<qint32> WorldConfig::*count;
    } counts[] = {
        {"capacity", &WorldConfig::capacity},
        {"hearing_radius", &WorldConfig::hearingRadius},
        {"view_radius", &WorldConfig::viewRadius},
    };
    for (const auto &[field, count] : counts) {
        // An absent field leaves the optional empty, which means no limit. A given 0 is accepted
        // and is a different thing: a capacity or radius of zero.
        if (!o.contains(QLatin1String(field)) || r.failed())
            continue;
        // int32() returns nothing on a fault, so the value may be dereferenced only after failed()
        // has been ruled out.
        w.*count = r.int32(o.value(QLatin1String(field)), at(list, i, field));
        if (!r.failed() && *(w.*count) < 0)
            r.fail(at(list, i, field), QStringLiteral("must not be negative"));
    }
    // The numbers are not compared with the list of citizens, and repeats are kept; bans() only
    // asks whether a number occurs. A bad entry is named by both indexes, such as
    // worlds[0].banned[3].
    if (o.contains(QLatin1String("banned"))) {
        const QJsonArray banned = r.array(o.value(QLatin1String("banned")), at(list, i, "banned"));
        for (qsizetype b = 0; b < banned.size() && !r.failed(); ++b) {
            const QString where = QStringLiteral("worlds[%1].banned[%2]").arg(i).arg(b);
            if (const auto number = r.int32(banned.at(b), where))
                w.banned.append(*number);
        }
    }
    return w;
}

UniverseLimits readLimits(Reader &r, const QJsonValue &value)
{
    // Starts from the defaults, so a file need only name the limits it changes.
    UniverseLimits limits;
    if (!value.isObject()) {
        r.fail(QStringLiteral("limits"), QStringLiteral("expected an object"));
        return limits;
    }
    const QJsonObject o = value.toObject();
    const struct
    {
        const char *field;
        double UniverseLimits::*number;
    } numbers[] = {
        {"login_timeout_s", &UniverseLimits::loginTimeoutS},
        {"partial_line_timeout_s", &UniverseLimits::partialLineTimeoutS},
        {"login_failure_delay_s", &UniverseLimits::loginFailureDelayS},
        {"requests_per_second", &UniverseLimits::requestsPerSecond},
        {"request_burst", &UniverseLimits::requestBurst},
        {"bot_requests_per_second", &UniverseLimits::botRequestsPerSecond},
        {"bot_request_burst", &UniverseLimits::botRequestBurst},
        {"over_limit_close_s", &UniverseLimits::overLimitCloseS},
        {"person_chat_per_second", &UniverseLimits::personChatPerSecond},
        {"person_chat_burst", &UniverseLimits::personChatBurst},
        {"enters_per_second", &UniverseLimits::entersPerSecond},
        {"enter_burst", &UniverseLimits::enterBurst},
    };
    // The order of this table, not that of the file, decides which fault is reported when several
    // limits are wrong, and the fractional limits come before the counts.
    for (const auto &[field, number] : numbers) {
        const QLatin1String key(field);
        if (o.contains(key) && !r.failed())
            limits.*number = r.positive(o.value(key), QStringLiteral("limits.") + key, false);
    }
    const struct
    {
        const char *field;
        qint32 UniverseLimits::*count;
    } counts[] = {
        {"max_connections", &UniverseLimits::maxConnections},
        {"login_failures", &UniverseLimits::loginFailures},
    };
    for (const auto &[field, count] : counts) {
        const QLatin1String key(field);
        // The cast loses nothing: with the integral flag set, positive() returns either a number
        // that jsonInt32 accepted or 1.
        if (o.contains(key) && !r.failed())
            limits.*count =
                static_cast<qint32>(r.positive(o.value(key), QStringLiteral("limits.") + key, true));
    }
    return limits;
}

} // namespace

// The pointer leads into the list, so it is good only until the list changes. Null means that no
// citizen has the number.
const CitizenConfig *UniverseConfig::citizen(qint32 number) const
{
    for (const CitizenConfig &c : citizens) {
        if (c.number == number)
            return &c;
    }
    return nullptr;
}

// Names are compared exactly, including case, and the pointer has the same limits as the one from
// citizen().
const WorldConfig *UniverseConfig::world(const QString &name) const
{
    for (const WorldConfig &w : worlds) {
        if (w.name == name)
            return &w;
    }
    return nullptr;
}

std::optional<UniverseConfig> UniverseConfig::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    Reader r;
    if (parseError.error != QJsonParseError::NoError)
        r.fail(QStringLiteral("offset %1").arg(parseError.offset), parseError.errorString());
    else if (!doc.isObject())
        r.fail(QStringLiteral("top level"), QStringLiteral("expected an object"));

    UniverseConfig config;
    // After a failed parse this is an empty object, and the failed() tests below keep its missing
    // fields from being reported.
    const QJsonObject o = doc.object();
    if (!r.failed() && o.contains(QLatin1String("universe")))
        config.universe = r.string(o.value(QLatin1String("universe")), QStringLiteral("universe"));
    if (!r.failed() && o.contains(QLatin1String("first_session"))) {
        // The number is stored before its range is checked; a zero or negative one is then caught
        // as a fault, so sessions start at 1 or above.
        if (const auto first =
                r.int32(o.value(QLatin1String("first_session")), QStringLiteral("first_session")))
            config.firstSession = *first;
        if (!r.failed() && config.firstSession <= 0)
            r.fail(QStringLiteral("first_session"), QStringLiteral("must be positive"));
    }

    if (!r.failed() && o.contains(QLatin1String("limits")))
        config.limits = readLimits(r, o.value(QLatin1String("limits")));

    QSet<qint32> numbers;
    // The list is required, though it may be empty. After an earlier fault an empty array takes
    // its place and the loop does not run.
    const QJsonArray citizens =
        r.failed() ? QJsonArray() : r.array(o.value(QLatin1String("citizens")), QStringLiteral("citizens"));
    for (qsizetype i = 0; i < citizens.size() && !r.failed(); ++i) {
        CitizenConfig c = readCitizen(r, citizens.at(i), i);
        // readCitizen sees one entry at a time, so repeats are found here. The later entry is
        // blamed: with number 7 at indexes 0 and 2, the message is "citizens[2].number: 7 is
        // listed twice".
        if (!r.failed() && numbers.contains(c.number))
            r.fail(at(QStringLiteral("citizens"), i, "number"),
                   QStringLiteral("%1 is listed twice").arg(c.number));
        // Has to come before the move below, which gives up the contents of c.
        numbers.insert(c.number);
        config.citizens.append(std::move(c));
    }

    QSet<QString> names;
    const QJsonArray worlds =
        r.failed() ? QJsonArray() : r.array(o.value(QLatin1String("worlds")), QStringLiteral("worlds"));
    for (qsizetype i = 0; i < worlds.size() && !r.failed(); ++i) {
        WorldConfig w = readWorld(r, worlds.at(i), i);
        // World names must be unique because Universe keys its rooms by them, and emplacing a
        // second world of the same name would have no effect.
        if (!r.failed() && names.contains(w.name))
            r.fail(at(QStringLiteral("worlds"), i, "name"),
                   QStringLiteral("\"%1\" is listed twice").arg(w.name));
        names.insert(w.name);
        config.worlds.append(std::move(w));
    }

    // The one place where a fault turns into a result, so the steps above need no error returns of
    // their own.
    if (r.failed()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return config;
}

std::optional<UniverseConfig> UniverseConfig::fromFile(const QString &path, QString *error)
{
    const SafeFile::Contents contents = SafeFile::readAll(path, MaxFileBytes, SafeFile::Links::Follow);
    if (!contents.ok()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, contents.reason);
        return std::nullopt;
    }
    // Kept apart from the caller's string so that the path can be put in front, as in "path:
    // citizens[2].number: must be positive". On success the caller's string is left untouched.
    QString reason;
    auto config = fromJson(contents.bytes, &reason);
    if (!config && error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    return config;
}
