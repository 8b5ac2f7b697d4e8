#pragma once

#include "botdetails.h"
#include "fleetlimits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// Where each value stands in Settings.ini: a group of nine lines for each
// slot, then the welcome message. The status column is never
// stored. Storage reads and writes the lines; this is the one place that
// knows which detail each line holds.
namespace SettingsLayout {
// The file's name in the data folder.
inline const QString FileName = QStringLiteral("Settings.ini");
constexpr int LinesPerSlot = 9;
constexpr int LineCount = LinesPerSlot * FleetLimits::SlotCount + 1;
constexpr int WelcomeLine = LineCount;

struct Field
{
    int column;            // the BotDetails column
    const char16_t *key;   // its name on the command line
    const char16_t *label; // its label in the slot panel
};

// The detail each line of a slot's group holds, in file order.
constexpr std::array<Field, LinesPerSlot> Fields = {{
    {DetailColumn::CitizenNumber, u"citizen", u"Citizen Number"},
    {DetailColumn::PrivilegePassword, u"password", u"Privilege Password"},
    {DetailColumn::BotName, u"name", u"Bot Name"},
    {DetailColumn::World, u"world", u"World"},
    {DetailColumn::Coordinates, u"coords", u"Coordinates"},
    {DetailColumn::AvatarNumber, u"avatar", u"Avatar Number"},
    {DetailColumn::LocationDescription, u"location", u"Location Description"},
    {DetailColumn::Universe, u"universe", u"Universe"},
    {DetailColumn::Port, u"port", u"Port"},
}};

// The field that stores a detail column; nullptr for the status column.
constexpr const Field *fieldOf(int column)
{
    for (const Field &field : Fields)
        if (field.column == column)
            return &field;
    return nullptr;
}

// The line (1 to WelcomeLine - 1) that holds a slot's detail column.
int lineOf(int slot, int column);

// Turns a stored password line into the password, or a password into the
// line to store; the slot is passed so a line cannot move to another slot.
using PasswordLine = std::function<QString(int slot, const QString &text)>;

// What a slot's sealed password line is bound to, so that lines swapped
// between groups do not log a bot in with another bot's password. Stored
// files depend on it: changing it makes every sealed password unreadable.
QByteArray sealContext(int slot);

// The LineCount lines for the details and the welcome message.
QStringList toLines(const BotDetails &details, const QString &welcome, const PasswordLine &protect);
// Fills every stored column and the welcome message from the lines; a line
// that is missing gives an empty value and lines beyond the last are ignored.
void fromLines(const QStringList &lines, BotDetails &details, QString &welcome,
               const PasswordLine &unprotect);
} // namespace SettingsLayout
