#pragma once

#include "botdetails.h"
#include "storage/mutelist.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Fleet;

// Reads Settings.ini and MuteList.txt again while the fleet runs (a
// service's reload) without dropping anyone. A slot whose login details
// are as before stays as it is; a changed slot that is online, or is one
// of the slots to run, logs out and in again with its new details; the
// welcome message, the location descriptions and the mute list take effect
// at once. Files that are missing, unreadable or short, or a password that
// does not open, change nothing. The operator is told either way.
class SettingsReload final
{
public:
    // The slots that are to run even while offline (the --login list),
    // asked once the new details are in place.
    using SlotsToRun = std::function<QList<int>()>;

    explicit SettingsReload(Fleet &fleet) : m_fleet(fleet) {}

    // True when the files were taken.
    bool reload(const SlotsToRun &toRun = {});

    // Whether the slot logs in differently under the other details: any
    // column the login reads, an empty universe or port being the default
    // the login puts there.
    static bool loginDetailsDiffer(const BotDetails &running, const BotDetails &read, int slot,
                                   const QString &defaultHost);

private:
    struct Files
    {
        BotDetails details;
        QString welcome;
        MuteList mutes;
    };

    // Both files, or nothing with the reason.
    std::optional<Files> read(QString *problem) const;
    std::optional<Files> readSettings(QString *problem) const;

    Fleet &m_fleet;
};
