/*
 * Creates one file system entry of the asked kind and reports the outcome as a text that is empty
 * on success. Most kinds take a single system call, whose failure is worded from errno; the link
 * to a regular file first writes its target beside it.
 */
#include "oddfiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
QString failed(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

QString makeOddFile(const QString &path, OddFile kind, qint64 bound, const QByteArray &contents)
{
    // The kinds made by mkfifo, mknod, symlink or mkdir fail when something already stands at
    // path. The oversized kind instead truncates a regular file it finds there.
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case OddFile::Fifo: return ::mkfifo(name.constData(), 0600) == 0 ? QString() : failed("mkfifo");
    case OddFile::Device:
        // Only root may make a device node; a link to one stands in for the
        // readers that follow links.
        if (::geteuid() == 0)
            return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0 ? QString()
                                                                                 : failed("mknod");
        [[fallthrough]];
    case OddFile::LinkToDevice:
        return ::symlink("/dev/zero", name.constData()) == 0 ? QString() : failed("symlink");
    case OddFile::Folder: return QDir().mkdir(path) ? QString() : QStringLiteral("mkdir failed");
    case OddFile::LinkToFile: {
        const QString target = path + QStringLiteral(".target");
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return QStringLiteral("cannot write %1").arg(target);
        // QFile buffers what is written, so closing it brings the contents into the target before
        // the link leads anyone there.
        file.close();
        return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0 ? QString()
                                                                                       : failed("symlink");
    }
    case OddFile::Oversized: {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return failed("open");
        // Sets the length without writing data: a bound of 4096 gives 4097 bytes, the default of 0
        // gives one.
        const bool sized = ::ftruncate(fd, off_t(bound + 1)) == 0;
        ::close(fd);
        return sized ? QString() : failed("ftruncate");
    }
    }
    // Reached only by a value that is none of the enumerators, since every case above returns.
    return QStringLiteral("unknown kind");
}
