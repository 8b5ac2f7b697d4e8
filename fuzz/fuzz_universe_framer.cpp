// Feeds arbitrary client bytes to the server's side of the framing, split
// into reads at places the first input byte chooses, and checks the lines
// against a plain split of the whole stream: the same lines in the same
// order up to the first one that is too long, and after it nothing.
#include "universe/requestframer.h"
#include "world/lineframer.h"

#include <cstddef>
#include <cstdint>

namespace {
// The lines of the whole stream by the protocol's rule, and whether a
// line in it is too long.
QList<QByteArray> expectedLines(const QByteArray &bytes, bool *tooLong)
{
    QList<QByteArray> lines;
    *tooLong = false;
    qsizetype start = 0;
    for (qsizetype end; (end = bytes.indexOf('\n', start)) >= 0; start = end + 1) {
        if (end + 1 - start > LineFramer::MaxLineBytes) {
            *tooLong = true;
            return lines;
        }
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
    }
    *tooLong = bytes.size() - start >= LineFramer::MaxLineBytes;
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Steps up to 64 KiB, so reads split inside and across long lines.
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    // A long line from a short input: a byte 0x01 stands for 40,000 'x'.
    bytes.replace(QByteArray(1, '\x01'), QByteArray(40000, 'x'));
    // At most some thousands of reads, however long the stream.
    const qsizetype step =
        std::max((qsizetype(data[0]) * qsizetype(data[0]) + 1) % 65600 + 1, bytes.size() / 4000);

    bool tooLong = false;
    const QList<QByteArray> expected = expectedLines(bytes, &tooLong);

    RequestFramer framer;
    QList<QByteArray> got;
    bool failed = false;
    QByteArray line;
    for (qsizetype at = 0; at < bytes.size() && !failed; at += step) {
        framer.append(bytes.constData() + at, std::min(step, bytes.size() - at));
        for (RequestFramer::Next next;
             !failed && (next = framer.next(line)) != RequestFramer::Next::NeedMore;) {
            if (next == RequestFramer::Next::TooLong)
                failed = true;
            else
                got << line;
        }
    }
    if (got != expected || failed != tooLong)
        __builtin_trap();
    // Once failed, it stays failed.
    if (failed && framer.next(line) != RequestFramer::Next::TooLong)
        __builtin_trap();
    return 0;
}
