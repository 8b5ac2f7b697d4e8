/*
 * Parses a comma-separated list of key=milliseconds settings on top of the default session times.
 * A bad item is skipped and collected into one error text while the others still apply, so parsing
 * never fails as a whole. The environment reader logs that text as a warning and keeps the
 * resulting times.
 */
#include "sessiontimes.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {
Q_LOGGING_CATEGORY(lcTimes, "tevo.world")
} // namespace

SessionTimes SessionTimes::fromEnvironment()
{
    const QString text = qEnvironmentVariable("TEVO_TEST_SESSION_TIMES");
    QString error;
    const SessionTimes times = fromText(text, &error);
    if (!error.isEmpty())
        qCWarning(lcTimes).noquote() << "TEVO_TEST_SESSION_TIMES:" << error;
    return times;
}

SessionTimes SessionTimes::fromText(const QString &text, QString *error)
{
    SessionTimes times;
    // Pairs each key with the member it sets; a new key needs a row here and a mention in the
    // error text below.
    const struct
    {
        QLatin1StringView key;
        int SessionTimes::*field;
    } fields[] = {
        {QLatin1StringView("connect"), &SessionTimes::connectMs},
        {QLatin1StringView("reply"), &SessionTimes::replyMs},
        {QLatin1StringView("idle"), &SessionTimes::keepaliveIdleMs},
        {QLatin1StringView("answer"), &SessionTimes::keepaliveAnswerMs},
        {QLatin1StringView("unacknowledged"), &SessionTimes::unacknowledgedMs},
        {QLatin1StringView("unread"), &SessionTimes::unreadMs},
    };
    QStringList faults;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        const QString key = item.left(equals).trimmed();
        // A missing '=' gives -1 and an empty key gives 0, so both are rejected without parsing a
        // number.
        bool ok = equals > 0;
        const int ms = ok ? item.mid(equals + 1).trimmed().toInt(&ok) : 0;
        const auto *const field = std::find_if(std::begin(fields), std::end(fields),
                                               [&](const auto &candidate) { return candidate.key == key; });
        if (!ok || ms <= 0 || field == std::end(fields)) {
            faults << item.trimmed();
            continue;
        }
        // A repeated key overwrites: "reply=500,reply=800" leaves 800.
        times.*(field->field) = ms;
    }
    // Written on success too, which clears an old message.
    if (error)
        *error = faults.isEmpty() ? QString()
                                  : QStringLiteral("ignored %1 (expected connect, reply, idle, answer, "
                                                   "unacknowledged or unread = milliseconds above 0)")
                                        .arg(faults.join(QStringLiteral(", ")));
    return times;
}
