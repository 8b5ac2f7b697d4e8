/*
 * Turns buffered client bytes into request lines by alternately draining the framer and feeding it
 * from the inbox, until a line, a shortage or a failure ends the call.
 */
#include "requestframer.h"

#include <cstring>

RequestFramer::Next RequestFramer::next(QByteArray &line)
{
    for (;;) {
        if (m_framer.takeLine(line))
            return Next::Line;
        if (m_framer.failed())
            return Next::TooLong;
        if (m_inbox.isEmpty())
            return Next::NeedMore;
        // memrchr: Qt 6.4's lastIndexOf walks back a byte at a time.
        const auto *lastNewline =
            static_cast<const char *>(::memrchr(m_inbox.constData(), '\n', m_inbox.size()));
        const qsizetype finished = lastNewline ? lastNewline + 1 - m_inbox.constData() : 0;
        QByteArray part;
        // With "a\nb\nc", finished is 4, so "a\nb\n" goes in now and "c" on a later turn.
        if (finished == 0 || finished == m_inbox.size()) {
            part.swap(m_inbox);
        } else {
            part = m_inbox.left(finished);
            m_inbox.remove(0, finished);
        }
        if (!m_framer.append(part))
            return Next::TooLong;
    }
}
