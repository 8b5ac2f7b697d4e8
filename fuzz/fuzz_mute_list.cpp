// Feeds arbitrary bytes as a MuteList.txt's contents through the reader's
// own path (what the file reader does once it has the bytes; no file, since
// a write and delete per input costs milliseconds on a disk that discards),
// then changes the list as the commands do. The list always has 100
// entries, and what it saves reads back as the same entries wherever the
// file can hold them.
#include "storage/mutelistfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray contents =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    MuteList list;
    QString reason;
    const auto outcome = MuteListFile::parseMuteList(list, contents, &reason);
    // Only a file past the size cap is refused, and then with a reason.
    if ((outcome == TextFile::Read::Outcome::Read) != (size <= TextFile::MaxBytes) ||
        (outcome != TextFile::Read::Outcome::Read && reason.isEmpty()))
        __builtin_trap();

    // The first entry's name muted again and unmuted, as #mute_ and
    // #unmute_ would: the count of its entries is the same afterwards.
    const QString name = list.entry(1);
    int before = 0;
    for (int k = 1; k <= MuteList::Capacity; ++k)
        before += list.entry(k) == name;
    if (list.add(name) && !list.removeName(name))
        __builtin_trap();
    int after = 0;
    for (int k = 1; k <= MuteList::Capacity; ++k)
        after += list.entry(k) == name;
    if (after != before)
        __builtin_trap();

    // Saved as SaveMuteList writes it and read back.
    QStringList lines;
    lines.reserve(MuteList::Capacity);
    for (int k = 1; k <= MuteList::Capacity; ++k)
        lines << list.entry(k);
    const TextFile::Read back = TextFile::parseLines(TextFile::formatLines(lines));
    if (!back.ok() || back.lines.size() != MuteList::Capacity)
        __builtin_trap();
    for (int k = 1; k <= MuteList::Capacity; ++k)
        if (MuteListFile::canHold(list.entry(k)) && back.lines.at(k - 1) != list.entry(k))
            __builtin_trap();
    return 0;
}
