#include "textfile.h"

#include "ansitext.h"

#include <QFile>
#include <QSaveFile>

QStringList TextFile::readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return AnsiText::splitLines(file.readAll());
}

bool TextFile::writeLines(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray contents;
    for (const QString &line : lines) {
        contents += AnsiText::encode(line);
        contents += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
