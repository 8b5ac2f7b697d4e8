/*
 * Mounts a size-limited tmpfs on a folder, after moving the calling thread into a mount namespace
 * of its own on first use. Each step returns a text that is empty on success, and the first
 * failure ends the attempt.
 */
#include "smallfilesystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
QString failed(const char *what)
{
    return QStringLiteral("%1 failed: %2")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Once per process: the test's thread leaves the host's mount namespace,
// and nothing mounted in the new one propagates back.
QString privateNamespace()
{
    // The static keeps the first outcome, so a failure is returned again by later calls without
    // another try.
    static const QString problem = []() -> QString {
        if (::geteuid() != 0)
            return QStringLiteral("mounting a small file system needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return failed("unshare(CLONE_NEWNS)");
        // A new namespace copies the propagation of its mounts. Where / is shared, later mounts
        // would still reach the host without this step.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return failed("making / private");
        return {};
    }();
    return problem;
}
} // namespace

QString mountSmallFileSystem(const QString &folder, qint64 bytes)
{
    const QString problem = privateNamespace();
    if (!problem.isEmpty())
        return problem;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tevo-test", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                options.constData()) != 0)
        return failed("mount -t tmpfs");
    return {};
}

// MNT_DETACH takes the mount out of the folder at once, even while files on it are open.
void unmountSmallFileSystem(const QString &folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}
