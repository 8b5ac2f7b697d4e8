#pragma once

#include "world/lineframer.h"

#include <QByteArray>

// The server's side of the protocol's framing: the bytes a client sent, in
// whatever reads they came, as its request lines. Lines finished before an
// oversized one are still handed out; after it, nothing. Pure, so tests and
// the fuzzer feed it any split of the stream.
class RequestFramer final
{
public:
    enum class Next { Line, NeedMore, TooLong };

    void append(const char *data, qsizetype size) { m_inbox.append(data, size); }
    // The next finished line without its ending, or why there is none.
    Next next(QByteArray &line);

private:
    LineFramer m_framer;
    // Received, not yet handed to the framer. The framer drops its buffer
    // once an unfinished line grows too long, so it is given the finished
    // lines of a read first, and the unfinished rest only once those are
    // taken.
    QByteArray m_inbox;
};
