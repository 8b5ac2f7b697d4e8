#include "safefile.h"

#include <QFile>

#include <fcntl.h>

namespace {
SafeFile::Opened refused(const QString &reason)
{
    SafeFile::Opened opened;
    opened.outcome = SafeFile::Opened::Outcome::Refused;
    opened.reason = reason;
    return opened;
}

SafeFile::Opened missing()
{
    SafeFile::Opened opened;
    opened.reason = errnoText(ENOENT);
    return opened;
}

// Why a file of this type is not read or written, or nothing for a regular one.
QString typeProblem(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISLNK(mode))
        return QStringLiteral("it is a symbolic link and is not followed");
    return QStringLiteral("it is not a regular file");
}

SafeFile::Opened open(const QString &path, int flags, SafeFile::Links links)
{
    const QByteArray name = QFile::encodeName(path);
    const bool follow = links == SafeFile::Links::Follow;
    // A look first, so that a FIFO or a device is not even opened: opening a
    // device may act on it, and a FIFO opened for writing fails with ENXIO
    // when no one reads it, which names no file type.
    struct stat seen = {};
    if ((follow ? ::stat(name.constData(), &seen) : ::lstat(name.constData(), &seen)) == 0) {
        const QString problem = typeProblem(seen.st_mode);
        if (!problem.isEmpty())
            return refused(problem);
    } else if (errno != ENOENT) {
        return refused(errnoText(errno));
    } else if (!(flags & O_CREAT)) {
        return missing();
    }

    // O_NONBLOCK still, in case a FIFO took the file's place since the look;
    // the type is checked again on what was opened.
    const int always = O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
    Descriptor file(::open(name.constData(), flags | always, 0666));
    if (file.fd() < 0) {
        const int error = errno;
        if (error == ENOENT)
            return missing();
        if (error == ELOOP && !follow)
            return refused(typeProblem(S_IFLNK));
        if (error == ENXIO)
            return refused(typeProblem(S_IFIFO));
        return refused(errnoText(error));
    }
    SafeFile::Opened opened;
    if (::fstat(file.fd(), &opened.info) != 0)
        return refused(errnoText(errno));
    const QString problem = typeProblem(opened.info.st_mode);
    if (!problem.isEmpty())
        return refused(problem);
    const int status = ::fcntl(file.fd(), F_GETFL);
    if (status < 0 || ::fcntl(file.fd(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return refused(errnoText(errno));
    opened.outcome = SafeFile::Opened::Outcome::Opened;
    opened.file = std::move(file);
    return opened;
}

QString tooLarge(qint64 maxBytes)
{
    return QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
}
} // namespace

SafeFile::Opened SafeFile::openForReading(const QString &path, Links links)
{
    return open(path, O_RDONLY, links);
}

SafeFile::Opened SafeFile::openForAppending(const QString &path, Links links)
{
    return open(path, O_WRONLY | O_APPEND | O_CREAT, links);
}

SafeFile::Contents SafeFile::readAll(const QString &path, qint64 maxBytes, Links links)
{
    Opened opened = openForReading(path, links);
    Contents contents;
    contents.outcome = opened.outcome;
    contents.reason = opened.reason;
    if (!opened.ok())
        return contents;
    const auto refuse = [&](const QString &reason) {
        contents.outcome = Opened::Outcome::Refused;
        contents.reason = reason;
        contents.bytes.clear();
        return contents;
    };
    if (opened.info.st_size > maxBytes)
        return refuse(tooLarge(maxBytes));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(opened.file.fd(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return refuse(errnoText(errno));
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (contents.bytes.size() + got > maxBytes)
            return refuse(tooLarge(maxBytes));
        contents.bytes.append(buffer, got);
    }
    return contents;
}

SafeFile::Appended SafeFile::appendWhole(const Descriptor &file, QByteArrayView bytes)
{
    Appended appended;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t chunk = ::write(file.fd(), bytes.data() + written, size_t(bytes.size() - written));
        if (chunk < 0 && errno == EINTR)
            continue;
        if (chunk <= 0) {
            // A write that wrote nothing and gave no reason is a full disk too.
            appended.error = chunk < 0 ? errno : ENOSPC;
            break;
        }
        written += chunk;
    }
    if (appended.error == 0 || written == 0)
        return appended;
    // With O_APPEND the offset is the end of what this call wrote; when that
    // is still the file's end, the piece is ours alone to take back.
    struct stat info = {};
    const off_t end = ::lseek(file.fd(), 0, SEEK_CUR);
    appended.cutShort = end < 0 || ::fstat(file.fd(), &info) != 0 || info.st_size != end ||
                        ::ftruncate(file.fd(), end - off_t(written)) != 0;
    return appended;
}
