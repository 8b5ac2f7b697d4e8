// Feeds arbitrary server bytes to the world control's decoder, split into
// reads at the places the first input byte chooses, as a socket might.
// Whatever comes in, decoding ends in messages or a fault, never a crash;
// and each line decodes exactly as QJsonDocument would read it, wherever
// the lean reader accepts it (it may refuse a few things QJsonDocument
// lets pass, such as "1." or unknown escapes, never the other way round).
#include "referencedecoder.h"
#include "world/protocolmessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
bool same(const ServerMessage &a, const ServerMessage &b)
{
    return a.kind == b.kind && a.replyId == b.replyId && a.rc == b.rc && a.session == b.session &&
           a.privilege == b.privilege && a.x == b.x && a.y == b.y && a.z == b.z && a.yaw == b.yaw &&
           a.reason == b.reason && a.bot == b.bot && a.name == b.name && a.text == b.text &&
           a.nonce == b.nonce;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const auto step = static_cast<qsizetype>(data[0] % 64) + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    ServerStream stream;
    ServerMessage message;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        stream.append(bytes.mid(at, step));
        while (stream.next(message))
            (void)eventFor(message);
    }

    // The whole input as one line: the lean decoder against the reference.
    ServerMessage reference;
    const DecodeResult expected = referenceDecodeServerLine(bytes, reference);
    const DecodeResult got = decodeServerLine(bytes, message);
    if (got != DecodeResult::NotAnObject &&
        (got != expected || (got == DecodeResult::Ok && !same(message, reference))))
        std::abort();
    if (expected == DecodeResult::NotAnObject && got != DecodeResult::NotAnObject)
        std::abort();
    if (got == DecodeResult::Ok)
        (void)eventFor(message);
    return 0;
}
