#pragma once

#include "fleetlimits.h"
#include "fleetnumbers.h"

#include <QString>

#include <array>

// Columns of a slot's login details, numbered as the panel's text boxes.
namespace DetailColumn {
constexpr int CitizenNumber = 1;
constexpr int PrivilegePassword = 2;
constexpr int BotName = 3;
constexpr int World = 4;
constexpr int Coordinates = 5;
constexpr int AvatarNumber = 6;
constexpr int Status = 7; // "ONLINE" or "OFFLINE"; no text box
constexpr int LocationDescription = 8;
constexpr int Universe = 9;
constexpr int Port = 10;
constexpr int Count = 10;
} // namespace DetailColumn

inline const QString StatusOnline = QStringLiteral("ONLINE");
inline const QString StatusOffline = QStringLiteral("OFFLINE");

// The 50 x 10 table of slot details, addressed from 1 like the slots and
// the text boxes.
class BotDetails final
{
public:
    const QString &cell(int slot, int column) const { return m_cells.at(slot - 1).at(column - 1); }
    const QString &cell(SlotNumber slot, int column) const { return cell(slot.value(), column); }
    void setCell(int slot, int column, const QString &text) { m_cells.at(slot - 1).at(column - 1) = text; }

    bool isOnline(int slot) const { return cell(slot, DetailColumn::Status) == StatusOnline; }

    // Columns 1 to 6 must hold text before the slot can log in; a text of
    // spaces counts.
    bool hasRequiredDetails(int slot) const
    {
        for (int column = DetailColumn::CitizenNumber; column <= DetailColumn::AvatarNumber; ++column)
            if (cell(slot, column).isEmpty())
                return false;
        return true;
    }

private:
    std::array<std::array<QString, DetailColumn::Count>, FleetLimits::SlotCount> m_cells;
};
