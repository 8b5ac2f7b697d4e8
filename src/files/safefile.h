#pragma once

#include "descriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>

// The one way the programs open their own files: the settings, the mute
// list, the chat logs, the key and token files, the universe's
// configuration. Whatever stands at the path, a call returns at once: a
// FIFO, a device, a socket or a folder where a file should be is refused,
// never opened to be waited on, and a read stops at its bound instead of
// filling memory. The reasons are clauses ("it is not a regular file") for
// a message that names the path.
namespace SafeFile {
enum class Links {
    Follow, // a link to a regular file stands for it: an operator may keep the file elsewhere
    Refuse  // a secret, which a link could point anywhere
};

struct Opened
{
    enum class Outcome {
        Opened,  // file is a regular file, open and blocking again
        Missing, // nothing of that name
        Refused  // reason says why
    };
    Outcome outcome = Outcome::Missing;
    Descriptor file;
    struct stat info = {}; // of the open file
    QString reason;

    bool ok() const { return outcome == Outcome::Opened; }
};

Opened openForReading(const QString &path, Links links);
// Opens for appending only, making a missing file (mode 0666 less the umask).
Opened openForAppending(const QString &path, Links links);

struct Contents
{
    Opened::Outcome outcome = Opened::Outcome::Missing;
    QByteArray bytes;
    QString reason;

    bool ok() const { return outcome == Opened::Outcome::Opened; }
};

// The whole of a regular file of at most maxBytes; a larger one is refused.
Contents readAll(const QString &path, qint64 maxBytes, Links links);

struct Appended
{
    int error = 0;         // errno of the write that failed, 0 when all was written
    bool cutShort = false; // part of it stayed in the file and could not be taken back
};

// Appends the bytes to a file opened by openForAppending, all of them or,
// when the disk refuses some, none: what a failed write left is cut off
// again unless another writer has appended behind it meanwhile.
Appended appendWhole(const Descriptor &file, QByteArrayView bytes);
} // namespace SafeFile
