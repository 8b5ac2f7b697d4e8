#pragma once

#include "settingsoptions.h"

#include <QString>

#include <functional>
#include <optional>

// Reads one line of standard input, without its line end; nothing at its end.
using LineReader = std::function<std::optional<QString>()>;

// Carries out the settings commands on the Settings.ini of the data folder,
// without a universe or a display: the changes and --password-stdin are
// made in memory and saved exactly as Apply saves. Prints what changed
// (passwords only as "set" or "empty"), then the table for --show. Gives
// the exit code: 0 done, 1 the settings could not be read or saved (the
// file is left as it was), 2 bad input.
int runSettingsCommands(const SettingsRequest &request, const QString &dataDirectory,
                        const LineReader &readPassword);

// The same for the options on the command line; a request that does not
// read (an unknown field, say) gives 2 with the reason on standard error.
int runSettingsCommands(const SettingsOptions &options, const QCommandLineParser &parser,
                        const QString &dataDirectory);

// Standard input's next line.
std::optional<QString> readStdinLine();
