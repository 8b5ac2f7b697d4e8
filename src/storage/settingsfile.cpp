/*
 * Sorts the lines of a settings file into slots by position alone.
 */
#include "settingsfile.h"

#include "textfile.h"

SettingsFile::Values SettingsFile::LoadSettings(const QString &path)
{
    const QStringList lines = TextFile::readLines(path);
    const auto line = [&lines](int number) {
        return number <= lines.size() ? lines.at(number - 1) : QString();
    };
    Values values;
    for (int slot = 1; slot <= SlotGroups; ++slot)
        for (int i = 0; i < LinesPerSlot; ++i)
            values.slotLines.at(slot - 1).at(i) = line(LinesPerSlot * (slot - 1) + 1 + i);
    values.welcomeMessage = line(LineCount);
    return values;
}
