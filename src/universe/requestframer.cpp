#include "requestframer.h"

#include <cstring>

void RequestFramer::append(const char *data, qsizetype size, qint64 arrivedNs)
{
    if (size <= 0)
        return;
    m_reads.push_back(Read{QByteArray(data, size), arrivedNs});
    m_buffered += size;
}

RequestFramer::Next RequestFramer::next(QByteArray &line)
{
    for (;;) {
        if (m_framer.takeLine(line)) {
            // The framer takes each read's finished lines whole, so the
            // lines it hands out all came with the last read it was given.
            return Next::Line;
        }
        if (m_framer.failed())
            return Next::TooLong;
        m_buffered -= m_framed;
        m_framed = 0;
        if (m_reads.empty())
            return Next::NeedMore;
        Read read = std::move(m_reads.front());
        m_reads.pop_front();
        m_arrivedNs = read.arrivedNs;
        if (m_inbox.isEmpty())
            m_inbox.swap(read.bytes);
        else
            m_inbox.append(read.bytes);
        // memrchr: Qt 6.4's lastIndexOf walks back a byte at a time.
        const auto *lastNewline =
            static_cast<const char *>(::memrchr(m_inbox.constData(), '\n', m_inbox.size()));
        const qsizetype finished = lastNewline ? lastNewline + 1 - m_inbox.constData() : 0;
        QByteArray part;
        if (finished == 0 || finished == m_inbox.size()) {
            part.swap(m_inbox);
        } else {
            part = m_inbox.left(finished);
            m_inbox.remove(0, finished);
        }
        m_framed = part.size();
        if (!m_framer.append(part))
            return Next::TooLong;
    }
}
