#include "chatlog.h"

#include "private/relayedtext.h"

#include "files/safefile.h"
#include "fleet/fleetview.h"
#include "fleet/operatornotifier.h"
#include "storage/ansitext.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A CR or LF inside a name or message would forge further log lines.
QString singleLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// Drops the time-zone fields ("t" outside quotes) from a time format; the
// regional time of day does not name the zone.
QString withoutTimeZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.trimmed();
}

} // namespace

ChatLog::ChatLog(const FleetView &view, OperatorNotifier &notifier) : m_view(view), m_notifier(notifier) {}

QString ChatLog::timeWithSeconds(const QLocale &locale, const QTime &time)
{
    return locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QByteArray ChatLog::formatLine(const QLocale &locale, const QDateTime &when, const QString &speaker,
                               const QString &message, bool emote)
{
    const QChar tab = u'\t';
    QString line = locale.toString(when.date(), QLocale::ShortFormat) + tab +
                   timeWithSeconds(locale, when.time()) + tab + singleLine(speaker);
    if (emote)
        line += singleLine(RelayedText::emoteAction(message).toString());
    else
        line += u':' + tab + singleLine(message);
    line += QStringLiteral("\r\n");
    return AnsiText::encode(line);
}

void ChatLog::write(const QString &speaker, const QString &message, SlotNumber slot, bool emote)
{
    const LoggingOptions &options = m_view.logging();
    if (!options.chkLogMainChecked && !options.chkLogIndChecked)
        return;
    // One time for both logs, so the two lines agree.
    const QByteArray line = formatLine(m_view.config().locale, m_clock(), speaker, message, emote);
    if (options.chkLogMainChecked)
        append(CompiledLogName, line);
    if (options.chkLogIndChecked)
        append(slotLogName(slot), line);
}

void ChatLog::append(const QString &fileName, const QByteArray &line)
{
    const QString path = m_view.dataPath(fileName);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        reportFailure(
            path, QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // A FIFO here would hold the whole fleet in open() until someone read it.
    const SafeFile::Opened log = SafeFile::openForAppending(path, SafeFile::Links::Follow);
    if (!log.ok()) {
        reportFailure(path, log.reason);
        return;
    }
    // A line that a failed write left cut short gets no line end of its own;
    // the next one starts on a fresh line instead of being glued to it.
    const QByteArray whole = m_cutShort.contains(path) ? QByteArray("\r\n") + line : line;
    const SafeFile::Appended appended = SafeFile::appendWhole(log.file, whole);
    if (appended.cutShort)
        m_cutShort.insert(path);
    if (appended.error != 0) {
        reportFailure(path, errnoText(appended.error));
        return;
    }
    m_cutShort.remove(path);
    m_failing.remove(path);
}

void ChatLog::reportFailure(const QString &path, const QString &reason)
{
    if (m_failing.contains(path))
        return;
    m_failing.insert(path);
    m_notifier.showMessage(
        QStringLiteral(
            "The chat log %1 cannot be written (%2). Chat is still relayed; lines for this log are "
            "lost until it can be written again.")
            .arg(QDir::toNativeSeparators(path), reason));
}
