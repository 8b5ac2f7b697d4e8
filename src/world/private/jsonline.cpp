/*
 * Checks a line against JSON's grammar with a cursor that moves only forward, and records the
 * wanted top-level members as views into that line. parse walks the outer object itself and hands
 * each value to parseValue, which passes nested containers to skipContainer; those two call each
 * other with a depth count. Each token reader starts with the cursor on the token's first byte and
 * on success leaves it just past the last. The views need the caller's buffer to stay alive and
 * unchanged, and text decodes escapes without checks because parsing has validated them.
 */
#include "jsonline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Eight bytes none of which is a quote, a backslash or past ASCII.
bool isPlainAscii8(const char *at)
{
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = 0x8080808080808080;
    std::uint64_t word = 0;
    // Copied rather than cast, since a string's bytes may start at an unaligned address.
    std::memcpy(&word, at, sizeof word);
    // Nonzero exactly when v has a zero byte. XOR with eight copies of a character turns a match
    // into such a byte: a quote gives 0x22 ^ 0x22 = 0, then 0 - 1 borrows to 0xff, and masking
    // leaves 0x80.
    const auto hasZeroByte = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    return ((word & Highs) | hasZeroByte(word ^ (Ones * '"')) | hasZeroByte(word ^ (Ones * '\\'))) == 0;
}

// For the few short names a line is searched for: no library call.
bool sameBytes(const char *a, const char *b, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Length of the well-formed UTF-8 sequence at `at` (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0.
int utf8Length(const unsigned char *at, const unsigned char *end)
{
    const unsigned char b = at[0];
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // 0xc0 and 0xc1 are left out because they could only encode values below 0x80, which is
    // overlong; 0x80 to 0xbf are continuation bytes and can't come first.
    if (b >= 0xc2 && b <= 0xdf) {
        length = 2;
        code = b & 0x1f;
        least = 0x80;
    } else if (b >= 0xe0 && b <= 0xef) {
        length = 3;
        code = b & 0x0f;
        least = 0x800;
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4;
        code = b & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (end - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (at[i] & 0x3f);
    }
    // e0 9f bf has the right shape but decodes to 0x7ff, below the 0x800 that needs three bytes,
    // so it is refused. ed a0 80 decodes to 0xd800, a surrogate, and is refused too.
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}
} // namespace

bool JsonLine::parse(QByteArrayView line)
{
    // Clears what the previous line left, so a member absent from this one reads as Missing. After
    // a false return the members may hold part of the refused line and must not be used.
    std::fill_n(m_members.begin(), m_nameCount, Member{});
    m_at = line.data();
    m_end = line.data() + line.size();
    // A byte-order mark, as QJsonDocument allows.
    if (m_end - m_at >= 3 && std::memcmp(m_at, "\xef\xbb\xbf", 3) == 0)
        m_at += 3;
    skipSpace();
    if (m_at == m_end || *m_at != '{')
        return false;
    ++m_at;
    skipSpace();
    if (m_at < m_end && *m_at == '}') {
        ++m_at;
    } else {
        for (;;) {
            if (m_at == m_end || *m_at != '"')
                return false;
            QByteArrayView key;
            bool escaped = false;
            if (!parseString(nullptr, &key, &escaped))
                return false;
            skipSpace();
            if (m_at == m_end || *m_at != ':')
                return false;
            ++m_at;
            skipSpace();
            const int index = indexOfName(key, escaped);
            // An unwanted value gets a null target but is still checked in full. Depth 1 stands
            // for the outer object.
            if (!parseValue(index >= 0 ? &m_members[std::size_t(index)] : nullptr, 1))
                return false;
            skipSpace();
            if (m_at == m_end)
                return false;
            if (*m_at == '}') {
                ++m_at;
                break;
            }
            if (*m_at != ',')
                return false;
            ++m_at;
            // The loop now insists on a quote, so a trailing comma as in {"a":1,} is refused.
            skipSpace();
        }
    }
    skipSpace();
    return m_at == m_end;
}

bool JsonLine::literal(const char *word, int length)
{
    // What follows the word isn't looked at here: for "truex" this succeeds, and the caller
    // refuses the x because it is neither a comma nor a closing bracket.
    if (m_end - m_at < length || std::memcmp(m_at, word, std::size_t(length)) != 0)
        return false;
    m_at += length;
    return true;
}

// Recursive over nesting, which MaxDepth bounds as QJsonDocument does.
bool JsonLine::parseValue(Member *into, int depth) // NOLINT(misc-no-recursion)
{
    if (m_at == m_end)
        return false;
    Member scratch;
    Member &member = into ? *into : scratch;
    // Reset first, so that when a name comes twice the later value keeps no flag, number or view
    // of the earlier one.
    member = Member{};
    switch (*m_at) {
    case '"': member.type = Type::String; return parseString(&member, nullptr, nullptr);
    // The outer object is level 1 and a container inside it level 2, so MaxDepth counts the outer
    // one too.
    case '{': member.type = Type::Object; return skipContainer('{', depth + 1);
    case '[': member.type = Type::Array; return skipContainer('[', depth + 1);
    case 't':
        member.type = Type::Bool;
        member.boolean = true;
        return literal("true", 4);
    case 'f': member.type = Type::Bool; return literal("false", 5);
    case 'n': member.type = Type::Null; return literal("null", 4);
    default: member.type = Type::Number; return parseNumber(&member);
    }
}

bool JsonLine::parseString(Member *into, QByteArrayView *rawKey, bool *keyEscaped)
{
    ++m_at; // the opening quote
    const char *start = m_at;
    bool escaped = false;
    while (m_at < m_end) {
        // The run of plain ASCII that makes up most of every string, eight
        // bytes at a time, then byte by byte.
        while (m_end - m_at >= 8 && isPlainAscii8(m_at))
            m_at += 8;
        while (m_at < m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) < 0x80)
            ++m_at;
        if (m_at == m_end)
            break;
        const auto c = static_cast<unsigned char>(*m_at);
        if (c == '"') {
            // The view leaves out both quotes and keeps escapes undecoded; escaped tells text
            // whether it has to resolve any.
            const QByteArrayView raw(start, m_at - start);
            ++m_at;
            if (into) {
                into->raw = raw;
                into->escaped = escaped;
            }
            if (rawKey)
                *rawKey = raw;
            if (keyEscaped)
                *keyEscaped = escaped;
            return true;
        }
        if (c == '\\') {
            escaped = true;
            if (m_end - m_at < 2)
                return false;
            switch (m_at[1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't': m_at += 2; break;
            case 'u':
                if (m_end - m_at < 6)
                    return false;
                for (int i = 2; i < 6; ++i)
                    if (hexValue(m_at[i]) < 0)
                        return false;
                m_at += 6;
                break;
            default: return false;
            }
        } else if (c < 0x80) { // control characters too, as QJsonDocument reads them
            ++m_at;
        } else {
            const int length = utf8Length(reinterpret_cast<const unsigned char *>(m_at),
                                          reinterpret_cast<const unsigned char *>(m_end));
            if (length == 0)
                return false;
            m_at += length;
        }
    }
    // The line ended before a closing quote.
    return false;
}

bool JsonLine::parseNumber(Member *into)
{
    const char *start = m_at;
    if (m_at < m_end && *m_at == '-')
        ++m_at;
    if (m_at == m_end || !isDigit(*m_at))
        return false;
    bool plain = true; // digits only: read without strtod
    // A leading zero stands alone: for 012 the number ends after the 0, and the caller refuses the
    // 1 that follows.
    if (*m_at == '0') {
        ++m_at;
    } else {
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    if (m_at < m_end && *m_at == '.') {
        plain = false;
        ++m_at;
        if (m_at == m_end || !isDigit(*m_at))
            return false;
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
        plain = false;
        ++m_at;
        if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
            ++m_at;
        if (m_at == m_end || !isDigit(*m_at))
            return false;
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    const qsizetype length = m_at - start;
    // Sixteen characters, sign included, can't overflow std::int64_t. Past 2^53 the conversion to
    // double rounds to nearest, as a decimal parser would. Longer numbers and those with a
    // fraction or exponent go to from_chars.
    if (plain && length <= 16) {
        // Exact in a double, as strtod would give it.
        const bool negative = *start == '-';
        std::int64_t value = 0;
        for (const char *p = start + (negative ? 1 : 0); p < m_at; ++p)
            value = value * 10 + (*p - '0');
        into->number = double(negative ? -value : value);
        return true;
    }
    // from_chars, unlike strtod, ignores the program's locale.
    const auto [end, error] = std::from_chars(start, m_at, into->number);
    // Out of a double's range: QJsonDocument refuses the line, and so do we.
    return error == std::errc() && end == m_at && std::isfinite(into->number);
}

bool JsonLine::skipContainer(char open, int depth) // NOLINT(misc-no-recursion): bounded by MaxDepth
{
    if (depth > MaxDepth)
        return false;
    const char close = open == '{' ? '}' : ']';
    ++m_at;
    skipSpace();
    // Empty containers end here, so the loop below can demand a value each time round and thereby
    // refuse [,] and [1,].
    if (m_at < m_end && *m_at == close) {
        ++m_at;
        return true;
    }
    for (;;) {
        if (open == '{') {
            if (m_at == m_end || *m_at != '"' || !parseString(nullptr, nullptr, nullptr))
                return false;
            skipSpace();
            if (m_at == m_end || *m_at != ':')
                return false;
            ++m_at;
            skipSpace();
        }
        // The depth is passed on unchanged; parseValue adds one only when the value is itself a
        // container.
        if (!parseValue(nullptr, depth))
            return false;
        skipSpace();
        if (m_at == m_end)
            return false;
        // Only the bracket matching open ends the container, so [1} is refused.
        if (*m_at == close) {
            ++m_at;
            return true;
        }
        if (*m_at != ',')
            return false;
        ++m_at;
        skipSpace();
    }
}

int JsonLine::indexOfName(QByteArrayView key, bool escaped) const
{
    if (escaped) {
        const QString name = text(Member{Type::String, true, false, 0, key});
        for (int i = 0; i < m_nameCount; ++i)
            if (name == QLatin1StringView(m_names[i]))
                return i;
        return -1;
    }
    // Lengths first: most names differ in length, and the bytes of those
    // that do not are compared without a library call.
    for (int i = 0; i < m_nameCount; ++i) {
        const QByteArrayView name = m_names[i];
        if (name.size() == key.size() && sameBytes(name.data(), key.data(), key.size()))
            return i;
    }
    return -1;
}

namespace {
// QString::fromUtf8 drops a byte-order mark at the start; inside a string
// with escapes QJsonDocument keeps every one, and so must we.
void appendUtf8(QString &out, QByteArrayView bytes)
{
    if (bytes.startsWith("\xef\xbb\xbf")) {
        out += QChar(char16_t(0xfeff));
        bytes = bytes.sliced(3);
    }
    out += QString::fromUtf8(bytes);
}
} // namespace

// Expects a member from a line that parse accepted. A member of another type has an empty raw and
// gives an empty text.
QString JsonLine::text(const Member &member)
{
    // QJsonDocument reads a string without escapes with fromUtf8, which
    // drops a mark at its start; so does this reader, to decode alike.
    if (!member.escaped)
        return QString::fromUtf8(member.raw);
    QString out;
    out.reserve(member.raw.size());
    const char *at = member.raw.data();
    const char *end = at + member.raw.size();
    while (at < end) {
        const char *run = at;
        // Cutting at a backslash can't split a character, since every byte of a multi-byte UTF-8
        // sequence is 0x80 or above.
        while (at < end && *at != '\\')
            ++at;
        if (at > run)
            appendUtf8(out, QByteArrayView(run, at - run));
        if (at == end)
            break;
        const char kind = at[1];
        at += 2;
        switch (kind) {
        case 'b': out += QChar(u'\b'); break;
        case 'f': out += QChar(u'\f'); break;
        case 'n': out += QChar(u'\n'); break;
        case 'r': out += QChar(u'\r'); break;
        case 't': out += QChar(u'\t'); break;
        case 'u': {
            char16_t unit = 0;
            // The high digit comes first: 00e9 builds up as 0, 0, 0xe, 0xe9. A character past
            // U+FFFF is written as two escapes, whose units end up side by side and form the pair.
            for (int i = 0; i < 4; ++i)
                unit = char16_t((unit << 4) | hexValue(at[i]));
            at += 4;
            out += QChar(unit); // a lone surrogate stays, as in QJsonDocument
            break;
        }
        default: out += QChar(char16_t(kind)); break; // " \ /
        }
    }
    return out;
}
