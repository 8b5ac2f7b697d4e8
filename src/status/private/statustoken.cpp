/*
 * Obtains the secret for the status page from a file, creating the file with fresh random digits
 * when the path is empty. Reading and creating both return a StatusToken that holds either a value
 * or an error, and the caller tells them apart by the empty value. An existing file is never
 * rewritten here, even if it is refused.
 */
#include "statustoken.h"

#include "files/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int HexLength = StatusToken::Bytes * 2;

// Accepts just what createToken writes: 32 lower-case hex digits. The same digits in upper case
// are refused.
bool isToken(const QByteArray &text)
{
    if (text.size() != HexLength)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

StatusToken failure(const QString &text)
{
    return StatusToken{{}, text};
}

StatusToken readToken(const QString &path)
{
    const SafeFile::Opened file = SafeFile::openForReading(path, SafeFile::Links::Refuse);
    if (!file.ok())
        return failure(QStringLiteral("cannot use the status token file %1: %2").arg(path, file.reason));
    // Any permission bit for group or others is enough to refuse: 0640 leaves 040 under the mask,
    // while 0600 and 0400 leave nothing.
    if ((file.info.st_mode & 077) != 0) {
        return failure(QStringLiteral("the status token file %1 may be read by others (mode %2); "
                                      "make it 0600 or remove it for a new token")
                           .arg(path)
                           .arg(file.info.st_mode & 0777, 4, 8, QChar(u'0')));
    }
    // Two bytes more than the digits: one for the line feed, one to reveal a longer file. Without
    // the second, 32 digits and a line feed followed by more text would pass as a token.
    char buffer[HexLength + 2];
    const ssize_t size = ::read(file.file.fd(), buffer, sizeof buffer);
    // A failed read and an empty file both give empty text, which isToken refuses by its length.
    QByteArray text(buffer, size > 0 ? qsizetype(size) : 0);
    if (text.endsWith('\n'))
        text.chop(1);
    if (!isToken(text))
        return failure(
            QStringLiteral("the status token file %1 does not hold a token; remove it for a new one")
                .arg(path));
    return StatusToken{text, {}};
}

StatusToken createToken(const QString &path)
{
    // A repeated call returns 1, so only a negative result means failure.
    if (sodium_init() < 0)
        return failure(QStringLiteral("the random number source is not available"));
    unsigned char random[StatusToken::Bytes];
    randombytes_buf(random, sizeof random);
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    sodium_memzero(random, sizeof random);

    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails if the name exists, even as a dangling link, so two starting programs cannot
    // both write the file. The mode applies from creation, leaving no moment in which others could
    // open it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(
            QStringLiteral("cannot create the status token file %1: %2").arg(path, errnoText(errno)));
    const QByteArray line = token + '\n';
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size());
    const bool closed = ::close(fd) == 0;
    // A short write counts as a failure. The partial file is removed, because the next start would
    // otherwise find it and refuse it.
    if (!written || !closed) {
        ::unlink(name.constData());
        return failure(QStringLiteral("cannot write the status token file %1").arg(path));
    }
    return StatusToken{token, {}};
}

} // namespace

QString defaultStatusTokenPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("status-page.token"));
}

StatusToken loadOrCreateStatusToken(const QString &path)
{
    const QFileInfo file(path);
    // exists() follows links and is false for a dangling one; the second test sends that case to
    // readToken, which refuses links.
    if (!file.exists() && !file.isSymLink()) {
        const QString folder = file.absolutePath();
        if (!QFileInfo::exists(folder)) {
            if (!QDir().mkpath(folder))
                return failure(QStringLiteral("cannot create the folder %1").arg(folder));
            // A folder made here is private: the settings' key file lives there too.
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        StatusToken made = createToken(path);
        // Another copy of the program may have made it first.
        if (made.value.isEmpty() && QFileInfo::exists(path))
            return readToken(path);
        return made;
    }
    return readToken(path);
}

// An empty token matches nothing, so a token that could not be had does not let an empty one in.
// The sizes must be equal before sodium_memcmp, which reads the same number of bytes from both.
bool statusTokenMatches(QByteArrayView given, QByteArrayView token)
{
    if (token.isEmpty() || given.size() != token.size())
        return false;
    return sodium_memcmp(given.data(), token.data(), size_t(token.size())) == 0;
}
