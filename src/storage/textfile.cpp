#include "textfile.h"

#include "ansitext.h"

#include "files/safefile.h"

#include <QSaveFile>

#include <cerrno>

namespace {
TextFile::Read unreadable(const QString &reason)
{
    TextFile::Read read;
    read.outcome = TextFile::Read::Outcome::Unreadable;
    read.reason = reason;
    return read;
}
} // namespace

TextFile::Read TextFile::readLines(const QString &path)
{
    const SafeFile::Contents contents = SafeFile::readAll(path, MaxBytes, SafeFile::Links::Follow);
    switch (contents.outcome) {
    case SafeFile::Opened::Outcome::Missing: return {};
    case SafeFile::Opened::Outcome::Refused: return unreadable(contents.reason);
    case SafeFile::Opened::Outcome::Opened: break;
    }
    return parseLines(contents.bytes);
}

TextFile::Read TextFile::parseLines(const QByteArray &contents)
{
    if (contents.size() > MaxBytes)
        return unreadable(QStringLiteral("it is larger than %1 bytes").arg(MaxBytes));
    Read read;
    read.outcome = Read::Outcome::Read;
    read.lines = AnsiText::splitLines(contents);
    return read;
}

QByteArray TextFile::formatLines(const QStringList &lines)
{
    QByteArray contents;
    for (QString line : lines) {
        line.replace(u'\r', u' ').replace(u'\n', u' ');
        contents += AnsiText::encode(line);
        contents += "\r\n";
    }
    return contents;
}

TextFile::Write TextFile::writeLines(const QString &path, const QStringList &lines)
{
    const QByteArray contents = formatLines(lines);
    // Unbuffered, so a write that the disk cuts short (full, or over the
    // size limit) shows as short here: through Qt's buffer such a write was
    // committed as a shortened file (Qt 6.4).
    QSaveFile file(path);
    Write result;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.reason = file.errorString();
        return result;
    }
    qint64 written = 0;
    while (written < contents.size()) {
        errno = 0;
        const qint64 chunk = file.write(contents.constData() + written, contents.size() - written);
        if (chunk <= 0) {
            const int error = errno;
            result.reason = error ? errnoText(error) : file.errorString();
            file.cancelWriting();
            return result;
        }
        written += chunk;
    }
    if (!file.commit()) {
        result.reason = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}
