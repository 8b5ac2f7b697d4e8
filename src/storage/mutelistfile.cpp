#include "mutelistfile.h"

#include "ansitext.h"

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
    const TextFile::Read read = TextFile::readLines(path);
    for (int k = 1; k <= MuteList::Capacity; ++k)
        list.setEntry(k, k <= read.lines.size() ? read.lines.at(k - 1) : QString());
    if (reason)
        *reason = read.reason;
    return read.outcome;
}
