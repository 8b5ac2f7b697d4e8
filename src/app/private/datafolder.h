#pragma once

#include <QString>

// The data folder when the command line names none: the program's own
// folder while it can be written there, as it always has been; otherwise,
// as for a program installed into /usr/bin, the per-user data folder
// (~/.local/share/TeVo PhoneBot), made on first use. Asked once the
// application's name is set, which names that folder.
QString defaultDataDirectory(const QString &programFolder);
