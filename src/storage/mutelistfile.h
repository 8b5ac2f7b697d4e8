#pragma once

#include "mutelist.h"

#include <QString>

// MuteList.txt: exactly 100 lines, line k holding entry k, an empty line
// being a free entry. A missing or short file gives free entries.
namespace MuteListFile {
// Writes all 100 entries; false (and the old file kept) when it cannot.
bool SaveMuteList(const MuteList &list, const QString &path, QString *error = nullptr);
// Reads entries 1 to 100; lines beyond the 100th are ignored.
void LoadMuteList(MuteList &list, const QString &path);
} // namespace MuteListFile
