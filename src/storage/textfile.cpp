/*
 * Reads a whole text file into lines and writes lines back as a whole file. Reading ends in
 * parseLines(), which also serves bytes that came from elsewhere; writing starts from
 * formatLines(). Failures are returned as values with a reason, and a missing file is told apart
 * from an unreadable one.
 */
#include "textfile.h"

#include "ansitext.h"
#include "descriptor.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
TextFile::Read unreadable(const QString &reason)
{
    TextFile::Read read;
    read.outcome = TextFile::Read::Outcome::Unreadable;
    read.reason = reason;
    return read;
}

TextFile::Read tooLarge()
{
    return unreadable(QStringLiteral("it is larger than %1 bytes").arg(TextFile::MaxBytes));
}
} // namespace

TextFile::Read TextFile::readLines(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps a FIFO from holding up start-up until a writer comes;
    // the type check below refuses it anyway.
    Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd() < 0) {
        const int error = errno;
        // A default Read has the outcome Missing, so an empty one is the answer for a file that is
        // not there.
        if (error == ENOENT)
            return {};
        return unreadable(errnoText(error));
    }
    struct stat info = {};
    if (::fstat(file.fd(), &info) != 0)
        return unreadable(errnoText(errno));
    if (S_ISDIR(info.st_mode))
        return unreadable(QStringLiteral("it is a folder"));
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("it is not a regular file"));
    // Refuses a large file before any of it is read; exactly MaxBytes still passes.
    if (info.st_size > MaxBytes)
        return tooLarge();

    QByteArray contents;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before it got any data, so it is simply tried again.
            if (errno == EINTR)
                continue;
            return unreadable(errnoText(errno));
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (contents.size() + got > MaxBytes)
            return tooLarge();
        contents.append(buffer, got);
    }
    return parseLines(contents);
}

TextFile::Read TextFile::parseLines(const QByteArray &contents)
{
    if (contents.size() > MaxBytes)
        return tooLarge();
    Read read;
    read.outcome = Read::Outcome::Read;
    read.lines = AnsiText::splitLines(contents);
    return read;
}

QByteArray TextFile::formatLines(const QStringList &lines)
{
    QByteArray contents;
    // Taken by value because the line is changed. Each CR and each LF becomes its own space, so
    // "a", CR, LF, "b" ends up with two spaces between the letters.
    for (QString line : lines) {
        line.replace(u'\r', u' ').replace(u'\n', u' ');
        contents += AnsiText::encode(line);
        contents += "\r\n";
    }
    return contents;
}

TextFile::Write TextFile::writeLines(const QString &path, const QStringList &lines)
{
    const QByteArray contents = formatLines(lines);
    // Unbuffered, so a write that the disk cuts short (full, or over the
    // size limit) shows as short here: through Qt's buffer such a write was
    // committed as a shortened file (Qt 6.4).
    QSaveFile file(path);
    Write result;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.reason = file.errorString();
        return result;
    }
    qint64 written = 0;
    // An unbuffered write may take only part of the data, so the loop goes on from where the last
    // one stopped.
    while (written < contents.size()) {
        // Cleared so that a nonzero value afterwards belongs to this write; if it stays zero, Qt's
        // own message is used.
        errno = 0;
        const qint64 chunk = file.write(contents.constData() + written, contents.size() - written);
        // Zero counts as failure too, as the loop would otherwise never end.
        if (chunk <= 0) {
            const int error = errno;
            result.reason = error ? errnoText(error) : file.errorString();
            file.cancelWriting();
            return result;
        }
        written += chunk;
    }
    // The old file is replaced only here, so ok must not be set any earlier.
    if (!file.commit()) {
        result.reason = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}
