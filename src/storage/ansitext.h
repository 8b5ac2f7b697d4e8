#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's files are plain text in the system's character set with
// CR LF line ends. Elsewhere than Windows that is the locale's character
// set; a character it cannot hold is written as "?".
namespace AnsiText {
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Splits file contents into lines, each without its CR LF (or lone LF).
QStringList splitLines(const QByteArray &contents);
} // namespace AnsiText
