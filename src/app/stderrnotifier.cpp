#include "stderrnotifier.h"

#include "stderrline.h"

namespace {
// A message is one line whatever it holds, so scripts can read them.
void writeOneLine(const QString &kind, const QString &text)
{
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    writeStderrLine(kind + line);
}
} // namespace

void StderrNotifier::showMessage(const QString &text)
{
    writeOneLine(QStringLiteral("message: "), text);
}

void StderrNotifier::showNote(const QString &text)
{
    writeOneLine(QStringLiteral("note: "), text);
}
