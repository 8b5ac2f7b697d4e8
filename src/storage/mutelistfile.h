#pragma once

#include "mutelist.h"
#include "textfile.h"

#include <QString>

// MuteList.txt: exactly 100 lines, line k holding entry k, an empty line
// being a free entry.
namespace MuteListFile {
// Whether the file holds the name exactly, so that it reads back as the
// same name: within the character set and without a line break.
bool canHold(const QString &name);
// Writes all 100 entries; on failure the old file is kept as it was.
TextFile::Write SaveMuteList(const MuteList &list, const QString &path);
// Reads entries 1 to 100; lines beyond the 100th are ignored, and a
// missing, short or unreadable file gives free entries for what it lacks.
TextFile::Read::Outcome LoadMuteList(MuteList &list, const QString &path, QString *reason = nullptr);
// The same from the file's contents, read elsewhere.
TextFile::Read::Outcome parseMuteList(MuteList &list, const QByteArray &contents, QString *reason = nullptr);
} // namespace MuteListFile
