// Feeds arbitrary client bytes to the server's side of the framing, split
// into reads at places the first input byte chooses, and checks the lines
// against a plain split of the whole stream: the same lines in the same
// order up to the first one that is too long, and after it nothing.
//
// The stream is built once and compared through views: copies of a stream
// of megabytes per input were what held this harness to a thousand inputs
// a second.
#include "universe/requestframer.h"
#include "world/lineframer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// Room for a line past the limit with short lines around it; a longer
// stream shows nothing new. Below 128 KiB every block the harness and the
// framer take comes from ASan's pools: bigger ones are mapped and unmapped
// each time, and their page faults were half the run time.
constexpr qsizetype MaxStream = LineFramer::MaxLineBytes + 32768;
constexpr qsizetype MaxReads = 512;

// The lines of the whole stream by the protocol's rule, and whether a
// line in it is too long.
std::vector<QByteArrayView> expectedLines(const QByteArray &bytes, bool *tooLong)
{
    std::vector<QByteArrayView> lines;
    *tooLong = false;
    qsizetype start = 0;
    for (qsizetype end; (end = bytes.indexOf('\n', start)) >= 0; start = end + 1) {
        if (end + 1 - start > LineFramer::MaxLineBytes) {
            *tooLong = true;
            return lines;
        }
        QByteArrayView line(bytes.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
    }
    *tooLong = bytes.size() - start >= LineFramer::MaxLineBytes;
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // A long line from a short input: a byte 0x01 stands for 40,000 'x'.
    QByteArray bytes;
    bytes.reserve(std::min<qsizetype>(MaxStream, qsizetype(size) * 40000));
    for (size_t i = 1; i < size && bytes.size() < MaxStream; ++i) {
        if (data[i] == 0x01)
            bytes.append(std::min<qsizetype>(40000, MaxStream - bytes.size()), 'x');
        else
            bytes.append(char(data[i]));
    }
    // Steps up to 64 KiB, so reads split inside and across long lines; at
    // most some hundreds of reads, however long the stream (each costs the
    // framer a few allocations; thousands per input were most of the time).
    const qsizetype step =
        std::max((qsizetype(data[0]) * qsizetype(data[0]) + 1) % 65600 + 1, bytes.size() / MaxReads + 1);

    bool tooLong = false;
    const std::vector<QByteArrayView> expected = expectedLines(bytes, &tooLong);

    RequestFramer framer;
    std::size_t got = 0;
    bool failed = false;
    QByteArray line;
    for (qsizetype at = 0; at < bytes.size() && !failed; at += step) {
        framer.append(bytes.constData() + at, std::min(step, bytes.size() - at), at);
        for (RequestFramer::Next next;
             !failed && (next = framer.next(line)) != RequestFramer::Next::NeedMore;) {
            if (next == RequestFramer::Next::TooLong)
                failed = true;
            else if (got >= expected.size() || line != expected[got++])
                __builtin_trap();
        }
    }
    if (got != expected.size() || failed != tooLong)
        __builtin_trap();
    // Once failed, it stays failed.
    if (failed && framer.next(line) != RequestFramer::Next::TooLong)
        __builtin_trap();
    return 0;
}
