// Damages one sealed password line the way files get damaged, and checks
// the settings reader's road for it (SealedText::looksSealed, then open):
// whatever was cut, changed or added after the prefix, the line is never
// taken as a password in clear, and only the line as sealed opens. Inputs
// are a mutation (what, where, with what); input that starts with a zero
// byte is taken as a whole line instead.
#include "storage/sealedtext.h"
#include "storage/secretkey.h"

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
QString g_sealed;
const QString Secret = QStringLiteral("ann-priv \u00e9t\u00e9");
const QByteArray Context = "slot 3";
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_folder = std::make_unique<QTemporaryDir>();
    const QString keyFolder = g_folder->filePath(QStringLiteral("config"));
    g_key = SecretKey::load(keyFolder, true).key;
    if (!g_key)
        std::abort();
    g_sealed = SealedText::seal(*g_key, Secret, Context);
    if (SealedText::open(*g_key, g_sealed, Context) != Secret)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QString rest = QString::fromLatin1(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    QString line = g_sealed;
    const qsizetype at = data[1] % (line.size() + 1);
    switch (data[0] % 4) {
    case 0: line = QString::fromLatin1(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)); break;
    case 1: line.truncate(at); break;
    case 2: line.insert(at, rest); break;
    case 3: line.replace(at, rest.size(), rest); break;
    }

    const bool sealed = SealedText::looksSealed(line);
    const auto opened = SealedText::open(*g_key, line, Context);
    // Nothing that opens is ever read as clear text.
    if (opened && !sealed)
        __builtin_trap();
    // A line that kept the prefix is sealed, opened or damaged, never clear.
    if (line.startsWith(SealedText::Prefix) && !sealed)
        __builtin_trap();
    // Only the line as sealed opens, to its secret.
    if (opened && data[0] % 4 != 0 && (line != g_sealed || *opened != Secret))
        __builtin_trap();
    // A line that opens seals again and opens to the same text, in its own
    // context only.
    if (opened) {
        const QString again = SealedText::seal(*g_key, *opened, Context);
        if (SealedText::open(*g_key, again, Context) != opened || SealedText::open(*g_key, again, "slot 4"))
            __builtin_trap();
    }
    return 0;
}
