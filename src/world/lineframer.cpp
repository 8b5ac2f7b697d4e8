#include "lineframer.h"

#include <cstring>

namespace {
// Taken lines are dropped from the buffer's front only once they fill half
// of it, so a read of many short lines costs linear time, not quadratic.
constexpr qsizetype CompactFrom = 4096;
} // namespace

bool LineFramer::append(const QByteArray &bytes)
{
    if (m_failed)
        return false;
    dropTakenLines();
    m_buffer.append(bytes);
    // A buffer may legitimately hold several whole lines; only an unfinished
    // tail longer than the limit is a fault. Only the new bytes are looked
    // at, so a line sent a byte at a time costs linear time too.
    // memrchr, not QByteArray::lastIndexOf: Qt 6.4 walks back a byte at a
    // time, and every received byte passes here.
    const auto *lastNewline = static_cast<const char *>(::memrchr(bytes.constData(), '\n', bytes.size()));
    m_tail = lastNewline ? bytes.constData() + bytes.size() - (lastNewline + 1) : m_tail + bytes.size();
    if (m_tail >= MaxLineBytes) {
        m_failed = true;
        clearBuffer();
    }
    return !m_failed;
}

bool LineFramer::takeLine(QByteArrayView &line)
{
    if (m_failed)
        return false;
    // Only now: the line handed out last is a view into the buffer.
    dropTakenLines();
    const qsizetype end = m_buffer.indexOf('\n', std::max(m_start, m_scanned));
    if (end < 0) {
        m_scanned = m_buffer.size();
        return false;
    }
    if (end + 1 - m_start > MaxLineBytes) {
        m_failed = true;
        clearBuffer();
        return false;
    }
    const qsizetype length =
        end > m_start && m_buffer.at(end - 1) == '\r' ? end - 1 - m_start : end - m_start;
    line = QByteArrayView(m_buffer.constData() + m_start, length);
    m_start = end + 1;
    m_scanned = m_start;
    return true;
}

bool LineFramer::takeLine(QByteArray &line)
{
    QByteArrayView view;
    if (!takeLine(view))
        return false;
    line = view.toByteArray();
    return true;
}

void LineFramer::dropTakenLines()
{
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = m_scanned = 0;
    } else if (m_start >= CompactFrom && m_start * 2 >= m_buffer.size()) {
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
}

void LineFramer::reset()
{
    clearBuffer();
    m_failed = false;
}

void LineFramer::clearBuffer()
{
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
    m_tail = 0;
}
