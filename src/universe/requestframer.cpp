#include "requestframer.h"

RequestFramer::Next RequestFramer::next(QByteArray &line)
{
    for (;;) {
        if (m_framer.takeLine(line))
            return Next::Line;
        if (m_framer.failed())
            return Next::TooLong;
        if (m_inbox.isEmpty())
            return Next::NeedMore;
        const qsizetype finished = m_inbox.lastIndexOf('\n') + 1;
        QByteArray part;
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
