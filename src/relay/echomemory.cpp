#include "echomemory.h"

#include <QVarLengthArray>

namespace {

constexpr QStringView Separator = u":      ";
constexpr qsizetype SeparatorSpaces = 6;

// Where a match may start: the text's start and every point right after a
// separator.
QVarLengthArray<qsizetype, 16> boundaries(QStringView key)
{
    QVarLengthArray<qsizetype, 16> out{0};
    for (qsizetype at = key.indexOf(Separator); at >= 0; at = key.indexOf(Separator, at + 1))
        out.append(at + Separator.size());
    return out;
}

// True when the text ends with the shorter one and the match starts right
// after a separator.
bool endsAtBoundary(QStringView text, QStringView tail)
{
    return text.size() > tail.size() && text.endsWith(tail) &&
           text.first(text.size() - tail.size()).endsWith(Separator);
}

} // namespace

EchoMemory::EchoMemory()
{
    m_started.start();
    m_clock = [this] { return m_started.elapsed(); };
}

QString EchoMemory::canonical(QStringView text)
{
    // Most texts hold no run longer than the separator: share them as they are.
    bool longRun = false;
    for (qsizetype at = text.indexOf(Separator); at >= 0 && !longRun; at = text.indexOf(Separator, at + 1))
        longRun = at + Separator.size() < text.size() && text.at(at + Separator.size()) == u' ';
    if (!longRun)
        return text.toString();

    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        out.append(text.at(i));
        if (text.at(i++) != u':')
            continue;
        qsizetype spaces = 0;
        while (i + spaces < text.size() && text.at(i + spaces) == u' ')
            ++spaces;
        out.append(QStringView(text).sliced(i, std::min(spaces, SeparatorSpaces)));
        i += spaces;
    }
    return out;
}

void EchoMemory::remember(const QString &said, qint32 source)
{
    // Others hear no more than the world delivers, and relay only that.
    QString key = canonical(QStringView(said).left(DeliveredLimit));
    if (key.isEmpty())
        return;
    m_entries[m_next] = Entry{std::move(key), source, m_clock() + LifetimeMs};
    m_next = (m_next + 1) % Capacity;
}

bool EchoMemory::isEcho(const QString &heard, qint32 session) const
{
    if (heard.isEmpty())
        return false;
    const QString key = canonical(heard);
    const auto starts = boundaries(key);
    const bool relayed = starts.size() > 1;
    // A text at the limit may have lost its end, and with it the end of the
    // line it carries.
    const bool cut = heard.size() >= DeliveredLimit - 1;
    const qint64 now = m_clock();

    for (const Entry &entry : m_entries) {
        if (entry.key.isEmpty() || entry.expires <= now || entry.source == session)
            continue;
        for (const qsizetype start : starts) {
            const QStringView tail = QStringView(key).sliced(start);
            if (tail == entry.key || (cut && !tail.isEmpty() && entry.key.startsWith(tail)))
                return true;
        }
        if (relayed && endsAtBoundary(entry.key, key))
            return true;
    }
    return false;
}
