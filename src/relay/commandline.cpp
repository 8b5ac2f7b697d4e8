/*
 * Cuts a command line at its underscores by moving a view along the text.
 */
#include "commandline.h"

namespace {
// The text up to the next "_" and what follows it (starting with "_").
QString takeUpToUnderscore(QStringView &rest)
{
    const qsizetype end = rest.indexOf(u'_');
    const QStringView taken = end < 0 ? rest : rest.first(end);
    rest = end < 0 ? QStringView() : rest.sliced(end);
    return taken.toString();
}
} // namespace

CommandLine SplitCommandLine(const QString &text)
{
    CommandLine line;
    QStringView rest = QStringView(text).mid(1);

    line.word = takeUpToUnderscore(rest);

    // A lone "_" is too short to carry an argument, which then stays empty.
    if (rest.size() >= 2) {
        rest = rest.sliced(1);
        line.first = takeUpToUnderscore(rest);
    }

    // Here "#whisper_Cleo_a_b" gives "a_b"; another word would get "a".
    if (line.word == u"whisper") {
        if (rest.size() >= 2)
            line.second = rest.sliced(1).toString();
    } else if (rest.size() >= 2) {
        rest = rest.sliced(1);
        line.second = takeUpToUnderscore(rest);
    }
    return line;
}
