#include "echomemory.h"

#include "private/relayedtext.h"

#include <QVarLengthArray>

namespace {

constexpr QStringView Separator = RelayedText::Separator;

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

void EchoMemory::appendCanonical(QString &out, QStringView text)
{
    // Copies the text in pieces, dropping the spaces beyond six after each
    // separator.
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(Separator); at >= 0; at = text.indexOf(Separator, from)) {
        qsizetype end = at + Separator.size();
        out.append(text.sliced(from, end - from));
        while (end < text.size() && text.at(end) == u' ')
            ++end;
        from = end;
    }
    out.append(text.sliced(from));
}

QString EchoMemory::canonical(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendCanonical(out, text);
    return out;
}

void EchoMemory::remember(QStringView said, SessionId source)
{
    // Others hear no more than the world delivers, and relay only that. The
    // entries keep their buffers, so remembering allocates nothing once
    // each has held a line of that length.
    Entry &entry = m_entries[m_next];
    entry.key.resize(0);
    appendCanonical(entry.key, said.left(DeliveredLimit));
    if (entry.key.isEmpty())
        return;
    entry.source = source;
    entry.expires = m_clock() + LifetimeMs;
    m_next = (m_next + 1) % Capacity;
}

bool EchoMemory::isEcho(const QString &heard, SessionId session) const
{
    if (heard.isEmpty())
        return false;
    QString &key = m_scratch;
    key.resize(0);
    appendCanonical(key, heard);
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
