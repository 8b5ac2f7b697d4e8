#include "ansitext.h"

#include <QStringDecoder>
#include <QStringEncoder>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <langinfo.h>
#endif

namespace {
QByteArray systemCharsetName()
{
#ifdef Q_OS_WIN
    return "windows-" + QByteArray::number(GetACP());
#else
    // Qt's "System" converter is always UTF-8 on Unix, whatever LANG says,
    // so ask the C library for the locale's real character set.
    const char *codeset = nl_langinfo(CODESET);
    QByteArray name = codeset ? QByteArray(codeset) : QByteArray("UTF-8");
    // The C locale's "ANSI_X3.4-1968" is plain ASCII.
    if (name.isEmpty() || name == "ANSI_X3.4-1968")
        name = "US-ASCII";
    return name;
#endif
}

bool isUtf8(const QByteArray &name)
{
    return name.compare("UTF-8", Qt::CaseInsensitive) == 0 || name.compare("utf8", Qt::CaseInsensitive) == 0;
}
} // namespace

QByteArray AnsiText::encode(const QString &text)
{
    const QByteArray charset = systemCharsetName();
    if (isUtf8(charset))
        return text.toUtf8();
    QStringEncoder encoder(charset.constData());
    if (!encoder.isValid())
        return text.toUtf8();
    // Encode one character at a time so that one the character set lacks
    // becomes "?" instead of the converter's own substitute byte.
    QStringDecoder decoder(charset.constData());
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString piece = text.mid(i, length);
        QByteArray bytes = encoder.encode(piece);
        if (encoder.hasError() || QString(decoder.decode(bytes)) != piece) {
            // resetState() keeps the error flag in Qt 6.4, which would turn
            // every later character into "?" as well; start afresh instead.
            encoder = QStringEncoder(charset.constData());
            decoder = QStringDecoder(charset.constData());
            bytes = "?";
        }
        out += bytes;
        i += length;
    }
    return out;
}

QString AnsiText::decode(const QByteArray &bytes)
{
    const QByteArray charset = systemCharsetName();
    if (isUtf8(charset))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

QStringList AnsiText::splitLines(const QByteArray &contents)
{
    QStringList lines;
    const QString text = decode(contents);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QString line = text.mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
        start = end + 1;
    }
    return lines;
}
