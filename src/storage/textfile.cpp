#include "textfile.h"

#include "ansitext.h"

#include "files/safefile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {
TextFile::Read unreadable(const QString &reason)
{
    TextFile::Read read;
    read.outcome = TextFile::Read::Outcome::Unreadable;
    read.reason = reason;
    return read;
}
QString userName(uid_t uid)
{
    const passwd *user = ::getpwuid(uid);
    return user ? QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(user->pw_name)).arg(uid)
                : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *found = ::getgrgid(gid);
    return found ? QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(found->gr_name)).arg(gid)
                 : QString::number(gid);
}

// The new file belongs to whoever saves, so root saving another user's
// file took it from its owner, who could then no longer read it. The old
// file's owner, group and mode go to the new one before it takes the old
// one's place; what cannot be kept refuses the save.
QString keepOwnerAndMode(int fd, const struct stat &old)
{
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        return errnoText(errno);
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const QString why = errnoText(errno); // before the name look-ups touch errno
        return QStringLiteral("its owner %1 and group %2 cannot be kept: %3")
            .arg(userName(old.st_uid), groupName(old.st_gid), why);
    }
    // After fchown, which clears the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        const QString why = errnoText(errno);
        return QStringLiteral("its mode %1 cannot be kept: %2")
            .arg(old.st_mode & 07777, 4, 8, QChar(u'0'))
            .arg(why);
    }
    return {};
}
} // namespace

TextFile::Read TextFile::readLines(const QString &path)
{
    const SafeFile::Contents contents = SafeFile::readAll(path, MaxBytes, SafeFile::Links::Follow);
    switch (contents.outcome) {
    case SafeFile::Opened::Outcome::Missing: return {};
    case SafeFile::Opened::Outcome::Refused: return unreadable(contents.reason);
    case SafeFile::Opened::Outcome::Opened: break;
    }
    return parseLines(contents.bytes);
}

TextFile::Read TextFile::parseLines(const QByteArray &contents)
{
    if (contents.size() > MaxBytes)
        return unreadable(QStringLiteral("it is larger than %1 bytes").arg(MaxBytes));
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
    // The file a link names is the one replaced, as QSaveFile does.
    struct stat old = {};
    const bool replaces = ::stat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode);
    QSaveFile file(path);
    Write result;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.reason = file.errorString();
        return result;
    }
    qint64 written = 0;
    while (written < contents.size()) {
        errno = 0;
        const qint64 chunk = file.write(contents.constData() + written, contents.size() - written);
        if (chunk <= 0) {
            const int error = errno;
            result.reason = error ? errnoText(error) : file.errorString();
            file.cancelWriting();
            return result;
        }
        written += chunk;
    }
    if (replaces) {
        result.reason = keepOwnerAndMode(file.handle(), old);
        if (!result.reason.isEmpty()) {
            file.cancelWriting();
            return result;
        }
    }
    if (!file.commit()) {
        result.reason = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}
