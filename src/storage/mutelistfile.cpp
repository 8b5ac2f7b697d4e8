/*
 * Converts between a MuteList and lines of text, line k for entry k. Loading from a path and
 * parsing given bytes differ only in where the lines come from; fill does the rest for both.
 */
#include "mutelistfile.h"

#include "ansitext.h"

namespace {
TextFile::Read::Outcome fill(MuteList &list, const TextFile::Read &read, QString *reason)
{
    // Each entry is set, so no earlier name survives: with 3 lines read, entries 4 to 100 become
    // free.
    for (int k = 1; k <= MuteList::Capacity; ++k)
        list.setEntry(k, k <= read.lines.size() ? read.lines.at(k - 1) : QString());
    if (reason)
        *reason = read.reason;
    return read.outcome;
}
} // namespace

bool MuteListFile::canHold(const QString &name)
{
    return AnsiText::canHoldLine(name);
}

TextFile::Write MuteListFile::SaveMuteList(const MuteList &list, const QString &path)
{
    QStringList lines;
    for (int k = 1; k <= MuteList::Capacity; ++k)
        lines << list.entry(k);
    return TextFile::writeLines(path, lines);
}

TextFile::Read::Outcome MuteListFile::LoadMuteList(MuteList &list, const QString &path, QString *reason)
{
    return fill(list, TextFile::readLines(path), reason);
}

TextFile::Read::Outcome MuteListFile::parseMuteList(MuteList &list, const QByteArray &contents,
                                                    QString *reason)
{
    return fill(list, TextFile::parseLines(contents), reason);
}
