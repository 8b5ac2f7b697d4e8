// Feeds arbitrary text, as people type it, to the pure parsers that read it:
// the coordinate parser in two regional formats and the "#" line splitter.
// Whatever the text, they end with a result, never a crash or a hang.
#include "fleet/coordinateparser.h"
#include "relay/commandline.h"

#include <QLocale>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    static const QLocale german(QLocale::German, QLocale::Germany);
    (void)parseCoordinateText(text, english);
    (void)parseCoordinateText(text, german);
    const CommandLine line = SplitCommandLine(QStringLiteral("#") + text);
    // The arguments are pieces of the text; they never hold more than it.
    if (line.word.size() + line.first.size() + line.second.size() > text.size())
        __builtin_trap();
    return 0;
}
