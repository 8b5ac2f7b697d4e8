#pragma once

#include <QByteArray>
#include <QString>

// The relay says one text through up to 49 bots in a row; each bot's
// request differs from the others' only in its id. The text is therefore
// turned into its JSON string once, and each request line is the fixed
// parts around it, byte for byte what requestLine would build.
namespace RequestText {

// The text as a JSON string, quotes included, escaped as QJsonDocument
// writes it (control characters, quote and backslash escaped, a lone
// surrogate as \uXXXX, everything else as UTF-8).
QByteArray jsonString(QStringView text);

// jsonString of the text last asked for, kept for the next call with the
// same text.
const QByteArray &cachedJsonString(const QString &text);

// {"id":id,"op":op, fieldsBefore "text":json}\n, with op plain ASCII and
// fieldsBefore either empty or members ending in a comma, sorted before
// "text" as QJsonObject sorts its keys.
QByteArray line(QByteArrayView op, qint32 id, QByteArrayView fieldsBefore, const QByteArray &json);

} // namespace RequestText
