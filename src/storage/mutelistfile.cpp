#include "mutelistfile.h"

#include "textfile.h"

bool MuteListFile::SaveMuteList(const MuteList &list, const QString &path, QString *error)
{
    QStringList lines;
    for (int k = 1; k <= MuteList::Capacity; ++k)
        lines << list.entry(k);
    return TextFile::writeLines(path, lines, error);
}

void MuteListFile::LoadMuteList(MuteList &list, const QString &path)
{
    const QStringList lines = TextFile::readLines(path);
    for (int k = 1; k <= MuteList::Capacity; ++k)
        list.setEntry(k, k <= lines.size() ? lines.at(k - 1) : QString());
}
