/*
 * Writes request lines that carry a text directly as UTF-8 bytes, without a QJsonDocument. The
 * text goes through cachedJsonString, which runs jsonString only when it differs from the last one
 * on this thread, and the result is handed to line, which copies it in unchanged behind the id and
 * op. line escapes nothing itself, so its json argument must already be a complete quoted string.
 */
#include "requesttext.h"

#include <QStringView>

#include <charconv>

namespace {

char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendEscapedUnit(QByteArray &out, char16_t unit)
{
    const char escape[6] = {'\\',
                            'u',
                            hexDigit((unit >> 12) & 0xf),
                            hexDigit((unit >> 8) & 0xf),
                            hexDigit((unit >> 4) & 0xf),
                            hexDigit(unit & 0xf)};
    out.append(escape, 6);
}

void appendAscii(QByteArray &out, char16_t unit)
{
    switch (unit) {
    case u'"': out.append("\\\"", 2); return;
    case u'\\': out.append("\\\\", 2); return;
    case u'\b': out.append("\\b", 2); return;
    case u'\f': out.append("\\f", 2); return;
    case u'\n': out.append("\\n", 2); return;
    case u'\r': out.append("\\r", 2); return;
    case u'\t': out.append("\\t", 2); return;
    default: break;
    }
    if (unit < 0x20)
        appendEscapedUnit(out, unit);
    else
        out.append(char(unit));
}

thread_local QString t_lastText;
thread_local QByteArray t_lastJson;

} // namespace

QByteArray RequestText::jsonString(QStringView text)
{
    QByteArray out;
    // Three bytes per unit cover any UTF-8 output, as a surrogate pair needs four for two units;
    // many six-byte escapes can still make the array grow.
    out.reserve(text.size() * 3 + 2);
    out.append('"');
    const char16_t *at = text.utf16();
    const char16_t *end = at + text.size();
    while (at < end) {
        const char16_t unit = *at++;
        if (unit < 0x80) {
            appendAscii(out, unit);
        } else if (unit < 0x800) {
            out.append(char(0xc0 | (unit >> 6)));
            out.append(char(0x80 | (unit & 0x3f)));
        } else if (QChar::isHighSurrogate(unit) && at < end && QChar::isLowSurrogate(*at)) {
            // Takes the second unit as well, so the loop does not meet it again: D83D DE00 becomes
            // U+1F600, written as F0 9F 98 80.
            const char32_t point = QChar::surrogateToUcs4(unit, *at++);
            out.append(char(0xf0 | (point >> 18)));
            out.append(char(0x80 | ((point >> 12) & 0x3f)));
            out.append(char(0x80 | ((point >> 6) & 0x3f)));
            out.append(char(0x80 | (point & 0x3f)));
        } else if (QChar::isSurrogate(unit)) {
            appendEscapedUnit(out, unit); // no UTF-8 for half a pair
        } else {
            out.append(char(0xe0 | (unit >> 12)));
            out.append(char(0x80 | ((unit >> 6) & 0x3f)));
            out.append(char(0x80 | (unit & 0x3f)));
        }
    }
    out.append('"');
    return out;
}

// The reference is to this thread's single slot, which the next call with another text overwrites.
const QByteArray &RequestText::cachedJsonString(const QString &text)
{
    // Any cached result holds at least its two quotes, so an empty one means nothing is cached
    // yet.
    if (t_lastJson.isEmpty() || text != t_lastText) {
        t_lastJson = jsonString(text);
        t_lastText = text;
    }
    return t_lastJson;
}

QByteArray RequestText::line(QByteArrayView op, qint32 id, QByteArrayView fieldsBefore,
                             const QByteArray &json)
{
    QByteArray out;
    out.reserve(32 + op.size() + fieldsBefore.size() + json.size());
    out.append("{\"id\":", 6);
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room.
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, id);
    out.append(digits, written.ptr - digits);
    out.append(",\"op\":\"", 7);
    out.append(op);
    out.append("\",", 2);
    out.append(fieldsBefore);
    out.append("\"text\":", 7);
    out.append(json);
    out.append("}\n", 2);
    return out;
}
