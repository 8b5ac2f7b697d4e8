#include "stderrnotifier.h"

#include "stderrline.h"

void StderrNotifier::showMessage(const QString &text)
{
    // A message is one line whatever it holds, so scripts can read them.
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    writeStderrLine(QStringLiteral("message: ") + line);
}
