#include "secretkey.h"

#include "files/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The reason is a verb phrase that completes the sentence, as in "the key file X does not hold a
// key".
LoadedKey refused(const QString &path, const QString &why)
{
    LoadedKey loaded;
    loaded.problem = QStringLiteral("the key file %1 %2").arg(path, why);
    return loaded;
}

// The folder is made private when this program makes it; one that others
// may write into could have its key file swapped, so it is refused.
QString checkFolder(const QString &folder, bool create)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        if (errno != ENOENT || !create)
            return errnoText(errno);
        // Missing parents get the default permissions; only the last folder is made with 0700.
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent))
            return QStringLiteral("cannot be made");
        // EEXIST is no failure: another process may have made the folder since the first stat. The
        // second stat then fills info, and the checks below judge that folder like any other.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return errnoText(errno);
        if (::stat(name.constData(), &info) != 0)
            return errnoText(errno);
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("is not a folder");
    // Only write access matters here: mode 0755 passes, 0775 is refused.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("may be written by other users");
    return {};
}
} // namespace

SecretKey::~SecretKey()
{
    // Copies hold their own bytes, so each one wipes itself when it goes.
    sodium_memzero(m_bytes.data(), m_bytes.size());
}

LoadedKey SecretKey::load(const QString &folder, bool create)
{
    if (sodium_init() < 0)
        return refused(folder, QStringLiteral("cannot be used: the cryptography library did not start"));
    const QString path = QDir(folder).filePath(FileName);
    if (!create && !QFileInfo::exists(folder)) {
        LoadedKey missing;
        missing.problem = QStringLiteral("the key file %1 does not exist").arg(path);
        return missing;
    }
    const QString folderProblem = checkFolder(folder, create);
    if (!folderProblem.isEmpty())
        return refused(path, QStringLiteral("cannot be used: its folder %1 %2").arg(folder, folderProblem));

    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SafeFile::Opened file = SafeFile::openForReading(path, SafeFile::Links::Refuse);
        if (file.outcome == SafeFile::Opened::Outcome::Refused)
            return refused(path, QStringLiteral("cannot be used: %1").arg(file.reason));
        if (file.outcome == SafeFile::Opened::Outcome::Missing) {
            if (!create) {
                LoadedKey missing;
                missing.problem = QStringLiteral("the key file %1 does not exist").arg(path);
                return missing;
            }
            SecretKey key;
            randombytes_buf(key.m_bytes.data(), key.m_bytes.size());
            Descriptor made(
                ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (made.fd() < 0) {
                if (errno == EEXIST)
                    continue; // another copy of the program made it first: read that one
                return refused(path, QStringLiteral("cannot be made (%1)").arg(errnoText(errno)));
            }
            if (::write(made.fd(), key.m_bytes.data(), key.m_bytes.size()) != Bytes ||
                ::fsync(made.fd()) != 0) {
                const int error = errno;
                ::unlink(name.constData());
                return refused(path, QStringLiteral("cannot be written (%1)").arg(errnoText(error)));
            }
            LoadedKey loaded;
            loaded.key = key;
            return loaded;
        }
        if (file.info.st_uid != ::geteuid())
            return refused(path, QStringLiteral("belongs to another user"));
        if (file.info.st_mode & (S_IRWXG | S_IRWXO))
            return refused(path, QStringLiteral("may be read by other users (make it private: chmod 600)"));
        SecretKey key;
        if (file.info.st_size != Bytes ||
            ::read(file.file.fd(), key.m_bytes.data(), key.m_bytes.size()) != Bytes)
            return refused(path, QStringLiteral("does not hold a key"));
        LoadedKey loaded;
        loaded.key = key;
        return loaded;
    }
    return refused(path, QStringLiteral("changed while it was read"));
}
