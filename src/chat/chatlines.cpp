#include "chatlines.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {

QString who(const QJsonObject &o)
{
    return QStringLiteral("%1 (session %2)")
        .arg(o.value(QLatin1String("name")).toString())
        .arg(o.value(QLatin1String("session")).toInteger());
}

// Gives nothing unless the whole word is an integer that fits 32 bits: 2147483647 passes,
// 2147483648 and "12a" do not. Reading it as 64 bits first lets the range test see the overflow.
std::optional<qint32> number(const QString &word)
{
    bool ok = false;
    const qint64 value = word.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

QJsonObject op(const char *name)
{
    return QJsonObject{{QLatin1String("op"), QLatin1String(name)}};
}

} // namespace

namespace ChatLines {

Command parse(const QString &typed)
{
    if (typed.isEmpty())
        return {};
    if (!typed.startsWith(u'/') || typed.startsWith(QLatin1String("//"))) {
        QJsonObject say = op("say");
        say.insert(QLatin1String("text"), typed.startsWith(u'/') ? typed.mid(1) : typed);
        return {say, {}};
    }
    // The line starts with a slash here, so there is a first word even when "/" is all that was
    // typed.
    const QStringList words = typed.split(u' ', Qt::SkipEmptyParts);
    const QString &command = words.first();
    if (command == QLatin1String("/quit") && words.size() == 1)
        return {op("bye"), {}};
    if (command == QLatin1String("/list") && words.size() == 1)
        return {op("list"), {}};
    if (command == QLatin1String("/w")) {
        // The text is everything after the session, spaces kept.
        const qsizetype start = typed.indexOf(u' ');
        const QString rest = start < 0 ? QString() : typed.mid(start + 1).trimmed();
        // For "/w 7 hi there" rest is "7 hi there" and gap is 1, giving session 7 and the text "hi
        // there". For "/w 7" gap is -1 and left(-1) yields the whole "7", so the gap itself must
        // be tested to reach the usage error.
        const qsizetype gap = rest.indexOf(u' ');
        const auto session = number(rest.left(gap));
        if (gap < 0 || !session)
            return {std::nullopt, QStringLiteral("usage: /w SESSION TEXT")};
        QJsonObject whisper = op("whisper");
        whisper.insert(QLatin1String("session"), *session);
        whisper.insert(QLatin1String("text"), rest.mid(gap + 1));
        return {whisper, {}};
    }
    if (command == QLatin1String("/move") && (words.size() == 4 || words.size() == 5)) {
        QJsonObject state = op("state");
        // Word i fills keys[i - 1], so a fifth word sets yaw; the word count checked above keeps
        // the index at 3 or less.
        const char *keys[] = {"x", "y", "z", "yaw"};
        for (qsizetype i = 1; i < words.size(); ++i) {
            const auto value = number(words.at(i));
            if (!value)
                return {std::nullopt, QStringLiteral("usage: /move X Y Z [YAW]")};
            state.insert(QLatin1String(keys[i - 1]), *value);
        }
        if (!state.contains(QLatin1String("yaw")))
            state.insert(QLatin1String("yaw"), 0);
        state.insert(QLatin1String("av"), 0);
        return {state, {}};
    }
    // Reached only with a wrong number of words, so the usage is shown and not "unknown command".
    if (command == QLatin1String("/move"))
        return {std::nullopt, QStringLiteral("usage: /move X Y Z [YAW]")};
    return {std::nullopt, QStringLiteral("unknown command %1 (try /w, /move, /list, /quit)").arg(command)};
}

std::optional<QString> describe(const QJsonObject &event)
{
    const QString ev = event.value(QLatin1String("ev")).toString();
    const QString text = event.value(QLatin1String("text")).toString();
    if (ev == QLatin1String("avatar_add"))
        return QStringLiteral("arrived: ") + who(event);
    if (ev == QLatin1String("avatar_change")) {
        return QStringLiteral("moved: %1 to %2 %3 %4 yaw %5")
            .arg(who(event))
            .arg(event.value(QLatin1String("x")).toInteger())
            .arg(event.value(QLatin1String("y")).toInteger())
            .arg(event.value(QLatin1String("z")).toInteger())
            .arg(event.value(QLatin1String("yaw")).toInteger());
    }
    if (ev == QLatin1String("avatar_delete"))
        return QStringLiteral("left: ") + who(event);
    if (ev == QLatin1String("chat")) {
        const bool whisper = event.value(QLatin1String("type")).toString() == QLatin1String("whisper");
        // One arg call with all three strings fills the places in a single pass, so a "%2" inside
        // a name or text is printed as it came.
        return QStringLiteral("%1: %2: %3")
            .arg(whisper ? QLatin1String("whisper") : QLatin1String("say"),
                 event.value(QLatin1String("name")).toString(), text);
    }
    if (ev == QLatin1String("named_text"))
        return QStringLiteral("named: ") + text;
    if (ev == QLatin1String("world_lost"))
        return QStringLiteral("world lost: %1").arg(event.value(QLatin1String("reason")).toInteger());
    if (ev == QLatin1String("error"))
        return QStringLiteral("error: server closes the connection (rc %1): %2")
            .arg(event.value(QLatin1String("rc")).toInteger())
            .arg(text);
    return std::nullopt;
}

Where whereOf(const QJsonObject &object)
{
    return {object.value(QLatin1String("x")).toInteger(), object.value(QLatin1String("y")).toInteger(),
            object.value(QLatin1String("z")).toInteger()};
}

qint64 distance(const Where &a, const Where &b)
{
    const auto square = [](qint64 d) { return static_cast<long double>(d) * static_cast<long double>(d); };
    return std::llround(std::sqrt(square(a.x - b.x) + square(a.y - b.y) + square(a.z - b.z)));
}

QString describeInView(const QJsonObject &event, const Where &own)
{
    return QStringLiteral("in view: %1 %2 away").arg(who(event)).arg(distance(whereOf(event), own));
}

QString describeOutOfView(const QJsonObject &event)
{
    return QStringLiteral("out of view: ") + who(event);
}

QString describeList(const QJsonObject &reply, const Where &own)
{
    QStringList avatars;
    for (const QJsonValue &avatar : reply.value(QLatin1String("avatars")).toArray())
        avatars << QStringLiteral("%1 %2 away")
                       .arg(who(avatar.toObject()))
                       .arg(distance(whereOf(avatar.toObject()), own));
    return QStringLiteral("list: ") + avatars.join(QLatin1String(", "));
}

} // namespace ChatLines
