// Feeds arbitrary bytes as a MuteList.txt through the real reader (a file
// on disk, read as the program reads it), then changes the list as the
// commands do. The list always has 100 entries, and what it saves reads
// back as the same entries wherever the file can hold them.
#include "storage/ansitext.h"
#include "storage/mutelistfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_folder;
QString g_path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_folder = std::make_unique<QTemporaryDir>();
    g_path = g_folder->filePath(QStringLiteral("MuteList.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    MuteList list;
    if (MuteListFile::LoadMuteList(list, g_path) != TextFile::Read::Outcome::Read)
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

    QByteArray saved;
    for (int k = 1; k <= MuteList::Capacity; ++k)
        saved += AnsiText::encode(list.entry(k)) + "\r\n";
    const QStringList back = AnsiText::splitLines(saved);
    if (back.size() != MuteList::Capacity)
        __builtin_trap();
    for (int k = 1; k <= MuteList::Capacity; ++k)
        if (AnsiText::canHoldLine(list.entry(k)) && back.at(k - 1) != list.entry(k))
            __builtin_trap();
    return 0;
}
