// The client's line framer against the plain rule it must follow, over
// reads split where the input says and lines of any length: it fails
// exactly when a line longer than the limit comes; until then it yields the
// stream's lines in order, all of them when none is too long (a read that
// brings the long line may take the lines before it along).
//
// The harness itself copies nothing it need not: it builds the stream once,
// hands the framer views of it and compares what comes out with views. With
// a stream copied per read and each line kept twice it spent its time in
// page faults of ASan's large blocks, at a few hundred inputs a second.
#include "world/lineframer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
// Room for a line past the limit with short lines around it; a longer
// stream shows nothing new. Below 128 KiB every block the harness and the
// framer take comes from ASan's pools: bigger ones are mapped and unmapped
// each time, and their page faults were half the run time.
constexpr qsizetype MaxStream = LineFramer::MaxLineBytes + 32768;
constexpr qsizetype MaxReads = 512;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the read sizes; long lines come from a
    // repeat byte so small inputs reach the limit.
    qsizetype step = (qsizetype(data[0]) << 8 | data[1]) % 70000 + 1;
    QByteArray bytes;
    bytes.reserve(std::min<qsizetype>(MaxStream, qsizetype(size) * 520));
    for (size_t i = 2; i < size && bytes.size() < MaxStream; ++i) {
        if (data[i] == 0xff && i + 1 < size) {
            const qsizetype repeat = qsizetype(data[i + 1]) * 520; // up to 132600 bytes
            bytes.append(std::min(repeat, MaxStream - bytes.size()), 'x');
            ++i;
        } else {
            bytes.append(char(data[i]));
        }
    }

    // At most some hundreds of reads per input: each costs the framer a few
    // allocations, and thousands of them per long stream were most of the
    // time. Short streams may still come a byte at a time.
    step = std::max(step, bytes.size() / MaxReads + 1);

    std::vector<QByteArrayView> expected;
    bool expectFailure = false;
    for (qsizetype begin = 0;;) {
        const qsizetype end = bytes.indexOf('\n', begin);
        const qsizetype length = (end < 0 ? bytes.size() : end + 1) - begin;
        if (end < 0 ? length >= LineFramer::MaxLineBytes : length > LineFramer::MaxLineBytes) {
            expectFailure = true;
            break;
        }
        if (end < 0)
            break;
        QByteArrayView line(bytes.constData() + begin, end - begin);
        if (line.endsWith('\r'))
            line.chop(1);
        expected.push_back(line);
        begin = end + 1;
    }

    LineFramer framer;
    std::size_t got = 0;
    const auto takeLines = [&] {
        QByteArrayView line;
        while (framer.takeLine(line)) {
            if (got >= expected.size() || line != expected[got])
                std::abort();
            ++got;
        }
    };
    for (qsizetype at = 0; at < bytes.size() && !framer.failed(); at += step) {
        framer.append(QByteArray::fromRawData(bytes.constData() + at, std::min(step, bytes.size() - at)));
        takeLines();
    }
    takeLines();
    if (framer.failed() != expectFailure || (!expectFailure && got != expected.size()))
        std::abort();
    return 0;
}
