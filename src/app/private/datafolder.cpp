#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

QString defaultDataDirectory(const QString &programFolder)
{
    // access() asks with the real user's rights, which is whom the files
    // would belong to.
    if (::access(QFile::encodeName(programFolder).constData(), W_OK) == 0)
        return programFolder;
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A folder that cannot be made is told by the settings' first load.
    QDir().mkpath(perUser);
    return perUser;
}
