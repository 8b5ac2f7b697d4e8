#pragma once

#include <QString>
#include <QStringList>

// Whole-file reads and atomic writes of the program's CR LF text files.
namespace TextFile {
// The lines of the file, or an empty list when it cannot be read.
QStringList readLines(const QString &path);
// Replaces the file with these lines, each ended by CR LF; a failed write
// leaves the previous file as it was.
bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr);
} // namespace TextFile
