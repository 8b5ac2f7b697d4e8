#include "programversion.h"

QString ProgramVersion::versionLine()
{
    return QStringLiteral("Version %1.%2.%3, compiled for AW SDK Build %4")
        .arg(TEVO_VERSION_MAJOR)
        .arg(TEVO_VERSION_MINOR)
        .arg(TEVO_VERSION_PATCH)
        .arg(SdkBuild);
}
