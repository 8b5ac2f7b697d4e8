#pragma once

#include <QString>

// What can stand where a program expects one of its own files, for the
// tables that run every reader and writer against each of them.
enum class OddFile {
    Fifo,         // no one writes to it: a read or a write would wait for ever
    Device,       // /dev/zero's node (made by root) or a link to it: endless bytes
    Folder,       // a folder of that name
    LinkToFile,   // a link to a regular file beside it that holds contents
    LinkToDevice, // a link to /dev/zero
    Oversized     // a regular file one byte past bound (sparse, so quick to make)
};

// Makes it at path; the empty text on success, else what failed.
QString makeOddFile(const QString &path, OddFile kind, qint64 bound = 0, const QByteArray &contents = {});
