#pragma once

#include <QString>

// Mounts a tmpfs of the given size on the folder, so a test can fill a real
// disk: writes there fail with ENOSPC part way, as on a full disk. The mount
// is made in a mount namespace of the test's own, private from the host's,
// so it goes when the process ends and no one else sees it. Needs root.
// The empty text on success, else why not, for QSKIP.
QString mountSmallFileSystem(const QString &folder, qint64 bytes);
// Takes it away again.
void unmountSmallFileSystem(const QString &folder);
