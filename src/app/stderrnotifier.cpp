#include "stderrnotifier.h"

#include <cstdio>

void StderrNotifier::showMessage(const QString &text)
{
    // A message is one line whatever it holds, so scripts can read them.
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray bytes = QStringLiteral("message: %1\n").arg(line).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
