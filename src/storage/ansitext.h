#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The program's files are plain text in the locale's character set with
// CR LF line ends. As in Qt 6, that set is UTF-8 when the locale says so
// and also under the C/POSIX locale (which names none); only a legacy set
// that the locale names (ISO-8859-1, say) is used as such.
namespace AnsiText {
// The character set the files are written in.
QByteArray charsetName();

// A character the set cannot hold is written as "?".
QByteArray encode(const QString &text);
// Whether encode() keeps every character of the text, so that reading the
// bytes back gives the same text.
bool canHold(const QString &text);
// The same for one line of a file: held, and without a CR or LF.
bool canHoldLine(const QString &text);

// Bytes that are not valid in the set are read as windows-1252, the form
// such files have when they come from Windows.
QString decode(QByteArrayView bytes);

// Splits file contents into lines, each without its CR LF (or lone LF),
// each decoded on its own so one foreign line leaves the others alone.
QStringList splitLines(const QByteArray &contents);
} // namespace AnsiText
