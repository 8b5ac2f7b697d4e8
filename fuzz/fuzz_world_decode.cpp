// Feeds arbitrary server bytes to the world control's decoder, split into
// reads at the places the first input byte chooses, as a socket might.
// Whatever comes in, decoding ends in messages or a fault, never a crash.
#include "world/protocolmessages.h"

#include <cstddef>
#include <cstdint>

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
    // The whole input as one line too: the decoder alone.
    if (decodeServerLine(bytes, message) == DecodeResult::Ok)
        (void)eventFor(message);
    return 0;
}
