#pragma once

#include "world/lineframer.h"

#include <QByteArray>

#include <deque>

// The server's side of the protocol's framing: the bytes a client sent, in
// whatever reads they came, as its request lines. Lines finished before an
// oversized one are still handed out; after it, nothing. Pure, so tests and
// the fuzzer feed it any split of the stream.
//
// Each read comes with the time it arrived, and each line is known by the
// time of the read that finished it: lines may wait here (a connection the
// server holds back keeps being read), and the client's rates are judged
// by when it sent, not by when the server got round to it.
class RequestFramer final
{
public:
    enum class Next { Line, NeedMore, TooLong };

    void append(const char *data, qsizetype size, qint64 arrivedNs);
    // The next finished line without its ending, or why there is none.
    Next next(QByteArray &line);
    // When the line next() handed out last arrived.
    qint64 lineArrivedNs() const { return m_arrivedNs; }
    // Bytes received and not yet framed into lines handed out.
    qsizetype buffered() const { return m_buffered; }

private:
    struct Read
    {
        QByteArray bytes;
        qint64 arrivedNs = 0;
    };

    LineFramer m_framer;
    // Reads not yet looked at, oldest first.
    std::deque<Read> m_reads;
    // Received, not yet handed to the framer. The framer drops its buffer
    // once an unfinished line grows too long, so it is given the finished
    // lines of a read first, and the unfinished rest only once those are
    // taken.
    QByteArray m_inbox;
    qint64 m_arrivedNs = 0;
    qsizetype m_buffered = 0;
    qsizetype m_framed = 0; // of m_buffered, handed to the framer
};
