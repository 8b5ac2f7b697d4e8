#include "ansitext.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <langinfo.h>

namespace {
bool isUtf8(const QByteArray &name)
{
    return name.compare("UTF-8", Qt::CaseInsensitive) == 0 || name.compare("utf8", Qt::CaseInsensitive) == 0;
}

// "ANSI_X3.4-1968" is what the C/POSIX locale reports: no set chosen.
bool namesNoSet(const QByteArray &name)
{
    return name.isEmpty() || name == "ANSI_X3.4-1968" || name.compare("ASCII", Qt::CaseInsensitive) == 0 ||
           name.compare("US-ASCII", Qt::CaseInsensitive) == 0;
}

// windows-1252 is Latin-1 but for 0x80 to 0x9F; the five bytes it leaves
// undefined keep their Latin-1 control characters, as Windows reads them.
// A table, because Qt knows this set only through ICU, which is slow to open
// for each line and not always there.
QString fromWindows1252(QByteArrayView bytes)
{
    static constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = uchar(bytes.at(i));
        text[i] = byte >= 0x80 && byte < 0xA0 ? QChar(High[byte - 0x80]) : QChar(char16_t(byte));
    }
    return text;
}

// The set in force, looked up once for all the lines of a file.
struct Charset
{
    QByteArray name;
    bool utf8 = true;
};

Charset currentCharset()
{
    Charset charset;
    charset.name = AnsiText::charsetName();
    charset.utf8 = isUtf8(charset.name);
    return charset;
}

QString decodeStrict(QByteArrayView bytes, const Charset &charset, bool *valid)
{
    if (!charset.utf8) {
        QStringDecoder decoder(charset.name.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            *valid = !decoder.hasError();
            return text;
        }
    }
    // Qt 6.4's decoder keeps a sequence cut off at the end for more input
    // instead of reporting it, so check the bytes themselves.
    *valid = bytes.isValidUtf8();
    return QString::fromUtf8(bytes);
}

QString decodeIn(QByteArrayView bytes, const Charset &charset)
{
    bool valid = false;
    const QString text = decodeStrict(bytes, charset, &valid);
    return valid ? text : fromWindows1252(bytes);
}

QByteArray encodeIn(const QString &text, const Charset &charset)
{
    if (charset.utf8) {
        // Only a lone surrogate cannot be held; Qt writes it as "?".
        return text.toUtf8();
    }
    // One character at a time, so that one the set lacks becomes "?"
    // instead of the converter's own substitute byte.
    QStringEncoder encoder(charset.name.constData());
    QStringDecoder decoder(charset.name.constData());
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString piece = text.mid(i, length);
        QByteArray bytes = encoder.encode(piece);
        if (encoder.hasError() || QString(decoder.decode(bytes)) != piece) {
            // resetState() keeps the error flag in Qt 6.4, which would turn
            // every later character into "?" as well; start afresh instead.
            encoder = QStringEncoder(charset.name.constData());
            decoder = QStringDecoder(charset.name.constData());
            bytes = "?";
        }
        out += bytes;
        i += length;
    }
    return out;
}
} // namespace

QByteArray AnsiText::charsetName()
{
    // Qt's "System" converter is always UTF-8 on Unix, so ask the C library
    // which set the locale names.
    const char *codeset = nl_langinfo(CODESET);
    const QByteArrayView name = codeset ? QByteArrayView(codeset) : QByteArrayView();
    // Asking whether Qt knows the set opens a converter; remember the answer.
    // Each line read or written asks, so the usual case copies nothing.
    thread_local QByteArray lastName;
    thread_local QByteArray lastCharset;
    if (name != lastName || lastCharset.isEmpty()) {
        lastName = name.toByteArray();
        lastCharset =
            namesNoSet(lastName) || isUtf8(lastName) || !QStringEncoder(lastName.constData()).isValid()
                ? QByteArrayLiteral("UTF-8")
                : lastName;
    }
    return lastCharset;
}

QByteArray AnsiText::encode(const QString &text)
{
    return encodeIn(text, currentCharset());
}

bool AnsiText::canHold(const QString &text)
{
    const Charset charset = currentCharset();
    bool valid = false;
    return decodeStrict(encodeIn(text, charset), charset, &valid) == text && valid;
}

bool AnsiText::canHoldLine(const QString &text)
{
    return !text.contains(u'\r') && !text.contains(u'\n') && canHold(text);
}

QString AnsiText::decode(QByteArrayView bytes)
{
    return decodeIn(bytes, currentCharset());
}

QStringList AnsiText::splitLines(const QByteArray &contents)
{
    const Charset charset = currentCharset();
    QStringList lines;
    lines.reserve(contents.count('\n') + 1);
    qsizetype start = 0;
    while (start < contents.size()) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        QByteArrayView line(contents.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << decodeIn(line, charset);
        start = end + 1;
    }
    return lines;
}
