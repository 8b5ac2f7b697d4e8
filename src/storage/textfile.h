#pragma once

#include <QString>
#include <QStringList>

// Whole-file reads and atomic writes of the program's CR LF text files.
namespace TextFile {
// Far above any real settings or mute-list file, so that a link to an
// endless device or a huge file is refused instead of filling memory.
constexpr qint64 MaxBytes = 1024 * 1024;

struct Read
{
    enum class Outcome {
        Read,      // lines holds the file's lines
        Missing,   // there is no file of that name
        Unreadable // it is there but could not be read; reason says why
    };
    Outcome outcome = Outcome::Missing;
    QStringList lines;
    QString reason;

    bool ok() const { return outcome == Outcome::Read; }
};

// Reads a regular file of at most MaxBytes without ever waiting: a folder,
// a FIFO, a device or a link to one is unreadable, never opened for reading.
Read readLines(const QString &path);
// What readLines makes of a file's contents once it has them: the same
// lines, or unreadable past MaxBytes. Needs no file, so bytes from anywhere
// take the very path a file's bytes take.
Read parseLines(const QByteArray &contents);

struct Write
{
    bool ok = false;
    QString reason; // why it failed
};

// Replaces the file with these lines, each ended by CR LF, through a
// temporary file that takes the old one's place only when it is complete,
// so a failed write leaves the previous file as it was. The new file keeps
// the old one's owner, group and mode, or nothing is written. A CR or LF
// inside a line is written as a space so it cannot split one entry into two.
Write writeLines(const QString &path, const QStringList &lines);
// The bytes writeLines puts into the file.
QByteArray formatLines(const QStringList &lines);
} // namespace TextFile
