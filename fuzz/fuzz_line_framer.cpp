// The client's line framer against the plain rule it must follow, over
// reads split where the input says and lines of any length: it fails
// exactly when a line longer than the limit comes; until then it yields the
// stream's lines in order, all of them when none is too long (a read that
// brings the long line may take the lines before it along).
#include "world/lineframer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the read sizes; long lines come from a
    // repeat byte so small inputs reach the limit.
    qsizetype step = (qsizetype(data[0]) << 8 | data[1]) % 70000 + 1;
    QByteArray bytes;
    for (size_t i = 2; i < size; ++i) {
        if (data[i] == 0xff && i + 1 < size) {
            bytes.append(qsizetype(data[i + 1]) * 520, 'x'); // up to 132600 bytes
            ++i;
        } else {
            bytes.append(char(data[i]));
        }
    }

    // At most a few thousand reads per input, so long lines stay fast to try.
    step = std::max(step, bytes.size() / 4096 + 1);

    QList<QByteArray> expected;
    bool expectFailure = false;
    qsizetype begin = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', begin);
        const qsizetype length = (end < 0 ? bytes.size() : end + 1) - begin;
        if (end < 0 ? length >= LineFramer::MaxLineBytes : length > LineFramer::MaxLineBytes) {
            expectFailure = true;
            break;
        }
        if (end < 0)
            break;
        QByteArray line = bytes.mid(begin, end - begin);
        if (line.endsWith('\r'))
            line.chop(1);
        expected << line;
        begin = end + 1;
    }

    LineFramer framer;
    QList<QByteArray> got;
    for (qsizetype at = 0; at < bytes.size() && !framer.failed(); at += step) {
        framer.append(bytes.mid(at, step));
        QByteArrayView line;
        while (framer.takeLine(line))
            got << line.toByteArray();
    }
    QByteArrayView line;
    while (framer.takeLine(line))
        got << line.toByteArray();
    if (framer.failed() != expectFailure || got != expected.mid(0, got.size()) ||
        (!expectFailure && got.size() != expected.size()))
        std::abort();
    return 0;
}
