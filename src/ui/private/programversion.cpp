#include "programversion.h"

#include "tevoversion.h"

QString ProgramVersion::versionLine()
{
    return QStringLiteral("Version %1.%2.%3, compiled for AW SDK Build %4")
        .arg(TevoVersion::Major)
        .arg(TevoVersion::Minor)
        .arg(TevoVersion::Patch)
        .arg(SdkBuild);
}
