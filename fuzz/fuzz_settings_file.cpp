// Feeds arbitrary bytes as a Settings.ini's contents to the reader's own
// path (what the file reader does once it has the bytes): the lines in the
// files' character set, the fleet's layout, and the sealed password form
// under a fixed key (the seed corpus holds lines sealed with it). Whatever
// the bytes, every value comes back, and a value the file can hold is read
// back from the saved file's bytes unchanged.
#include "fleet/settingslayout.h"
#include "storage/ansitext.h"
#include "storage/sealedtext.h"
#include "storage/secretkey.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_folder;
std::optional<SecretKey> g_key;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The key the seed corpus was sealed with: 32 bytes 0x01, 0x02, ...
    g_folder = std::make_unique<QTemporaryDir>();
    const QString keyFolder = g_folder->filePath(QStringLiteral("config"));
    QDir().mkdir(keyFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(QDir(keyFolder).filePath(SecretKey::FileName));
    QByteArray bytes;
    for (int i = 1; i <= SecretKey::Bytes; ++i)
        bytes += char(i);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    g_key = SecretKey::load(keyFolder, false).key;
    if (!g_key)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TextFile::Read read =
        TextFile::parseLines(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (read.ok() != (size <= TextFile::MaxBytes))
        __builtin_trap();
    BotDetails details;
    QString welcome;
    SettingsLayout::fromLines(read.lines, details, welcome, [](int slot, const QString &text) {
        if (!SealedText::looksSealed(text))
            return text;
        const auto password = SealedText::open(*g_key, text, SettingsLayout::sealContext(slot));
        if (password) {
            // What opens seals again and opens to the same text.
            const QString again = SealedText::seal(*g_key, *password, SettingsLayout::sealContext(slot));
            if (SealedText::open(*g_key, again, SettingsLayout::sealContext(slot)) != password)
                __builtin_trap();
            // ...and only in its own slot.
            if (SealedText::open(*g_key, again, SettingsLayout::sealContext(slot % 50 + 1)))
                __builtin_trap();
        }
        return password.value_or(QString());
    });

    // Saved as the program writes the file, and read back line for line.
    // The lines the input lacked are empty, so only the ones it had are
    // tried: most inputs are far shorter than the file's 451 lines.
    const QStringList all =
        SettingsLayout::toLines(details, welcome, [](int, const QString &text) { return text; });
    if (all.size() != SettingsLayout::LineCount)
        __builtin_trap();
    const QStringList saved = all.mid(0, read.lines.size());
    const TextFile::Read back = TextFile::parseLines(TextFile::formatLines(saved));
    if (!back.ok() || back.lines.size() != saved.size())
        __builtin_trap();
    for (qsizetype i = saved.size(); i < all.size(); ++i)
        if (!all.at(i).isEmpty())
            __builtin_trap();
    for (qsizetype i = 0; i < saved.size(); ++i)
        if (back.lines.at(i) != saved.at(i) && AnsiText::canHoldLine(saved.at(i)))
            __builtin_trap();
    return 0;
}
