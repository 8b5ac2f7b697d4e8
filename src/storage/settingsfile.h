#pragma once

#include <QString>

#include <array>

// Settings.ini: fifty groups of nine unnamed lines, one group per slot, then
// the welcome message; a line's position alone gives its meaning.
namespace SettingsFile {
constexpr int LinesPerSlot = 9;
constexpr int SlotGroups = 50;
constexpr int LineCount = LinesPerSlot * SlotGroups + 1;

// The detail column that each line of a slot's group holds, in file order.
constexpr std::array<int, LinesPerSlot> ColumnOfLine = {1, 2, 3, 4, 5, 6, 8, 9, 10};

struct Values
{
    // slotLines[s - 1][i] is line i + 1 of slot s's group.
    std::array<std::array<QString, LinesPerSlot>, SlotGroups> slotLines;
    QString welcomeMessage;
};

// Reads the file; a missing file or missing lines give empty values, and
// lines beyond the last are ignored.
Values LoadSettings(const QString &path);
} // namespace SettingsFile
