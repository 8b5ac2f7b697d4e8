#include "lineframer.h"

bool LineFramer::append(const QByteArray &bytes)
{
    if (m_failed)
        return false;
    m_buffer.append(bytes);
    // A buffer may legitimately hold several whole lines; only an unfinished
    // tail longer than the limit is a fault.
    const qsizetype lastNewline = m_buffer.lastIndexOf('\n');
    const qsizetype tail = m_buffer.size() - (lastNewline + 1);
    if (tail >= MaxLineBytes) {
        m_failed = true;
        m_buffer.clear();
    }
    return !m_failed;
}

bool LineFramer::takeLine(QByteArray &line)
{
    if (m_failed)
        return false;
    const qsizetype end = m_buffer.indexOf('\n', m_scanned);
    if (end < 0) {
        m_scanned = m_buffer.size();
        return false;
    }
    if (end + 1 > MaxLineBytes) {
        m_failed = true;
        m_buffer.clear();
        return false;
    }
    line = m_buffer.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    m_buffer.remove(0, end + 1);
    m_scanned = 0;
    return true;
}

void LineFramer::reset()
{
    m_buffer.clear();
    m_scanned = 0;
    m_failed = false;
}
