/*
 * Turns the bot details and the welcome message into a flat list of lines and back. Both
 * directions follow the order of Fields, so what toLines writes fromLines can read, and only the
 * password column passes through the caller's function on the way.
 */
#include "settingslayout.h"

QByteArray SettingsLayout::sealContext(int slot)
{
    return "TeVo PhoneBot Settings.ini slot " + QByteArray::number(slot);
}

int SettingsLayout::lineOf(int slot, int column)
{
    for (int i = 0; i < LinesPerSlot; ++i)
        if (Fields.at(i).column == column)
            return LinesPerSlot * (slot - 1) + 1 + i;
    // No line has number 0, so it marks a column that is not stored.
    return 0;
}

QStringList SettingsLayout::toLines(const BotDetails &details, const QString &welcome,
                                    const PasswordLine &protect)
{
    QStringList lines;
    lines.reserve(LineCount);
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        for (const Field &field : Fields) {
            const int column = field.column;
            const QString &value = details.cell(slot, column);
            lines << (column == DetailColumn::PrivilegePassword ? protect(slot, value) : value);
        }
    }
    lines << welcome;
    return lines;
}

void SettingsLayout::fromLines(const QStringList &lines, BotDetails &details, QString &welcome,
                               const PasswordLine &unprotect)
{
    // Takes line numbers from 1 up. A 0 would index before the list, but the loop below asks only
    // for columns in Fields, for which lineOf finds a line.
    const auto line = [&lines](int number) {
        return number <= lines.size() ? lines.at(number - 1) : QString();
    };
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        for (const Field &field : Fields) {
            const int column = field.column;
            const QString text = line(lineOf(slot, column));
            details.setCell(slot, column,
                            column == DetailColumn::PrivilegePassword ? unprotect(slot, text) : text);
        }
    }
    welcome = line(WelcomeLine);
}
