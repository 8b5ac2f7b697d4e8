/*
 * Splits the text of one JSON object into its top-level keys and raw values, without building a
 * tree or decoding anything. parse() fills the field table in a single pass, and value() and
 * integer() then search it. Keys and values are slices of the parsed text, so that text has to
 * stay alive while they are used.
 */
#include "flatjson.h"

#include <charconv>

namespace {

void skipSpace(std::string_view s, std::size_t &i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
        ++i;
}

// Moves past a string whose opening quote is at i; false if it never closes.
bool skipString(std::string_view s, std::size_t &i)
{
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    // On success i is just past the closing quote.
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return ++i, true;
    }
    return false;
}

// Moves past a nested array or object, strings inside it included.
bool skipNested(std::string_view s, std::size_t &i)
{
    // Both bracket kinds share one depth, so {"a":[1]} goes 1, 2, 1, 0. Whether the kinds match is
    // not checked. Strings are skipped whole, as brackets inside them must not count.
    int depth = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            if (!skipString(s, i))
                return false;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return ++i, true;
        ++i;
    }
    return false;
}

} // namespace

bool FlatJson::parse(std::string_view s)
{
    // Allows the same object to parse again. After a false result, fields read before the error
    // are still in the table.
    m_count = 0;
    std::size_t i = 0;
    skipSpace(s, i);
    if (i >= s.size() || s[i] != '{')
        return false;
    ++i;
    skipSpace(s, i);
    if (i < s.size() && s[i] == '}')
        return true;
    while (i < s.size()) {
        skipSpace(s, i);
        if (i >= s.size() || s[i] != '"')
            return false;
        const std::size_t keyStart = i + 1;
        if (!skipString(s, i))
            return false;
        // i is past the closing quote here. In {"id":7} keyStart is 2 and i is 5, which gives a
        // length of 2.
        const std::string_view key = s.substr(keyStart, i - 1 - keyStart);
        skipSpace(s, i);
        if (i >= s.size() || s[i] != ':')
            return false;
        ++i;
        skipSpace(s, i);
        if (i >= s.size())
            return false;
        std::string_view raw;
        if (s[i] == '"') {
            const std::size_t start = i + 1;
            if (!skipString(s, i))
                return false;
            raw = s.substr(start, i - 1 - start);
        } else if (s[i] == '{' || s[i] == '[') {
            const std::size_t start = i;
            if (!skipNested(s, i))
                return false;
            raw = s.substr(start, i - start);
        } else {
            const std::size_t start = i;
            while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ' ')
                ++i;
            raw = s.substr(start, i - start);
        }
        // Fields beyond MaxFields are still checked for syntax but dropped, and the parse can
        // succeed without them.
        if (m_count < MaxFields)
            m_fields[static_cast<std::size_t>(m_count++)] = {key, raw};
        skipSpace(s, i);
        if (i >= s.size())
            return false;
        if (s[i] == '}')
            return true;
        if (s[i] != ',')
            return false;
        ++i;
    }
    return false;
}

std::optional<std::string_view> FlatJson::value(std::string_view key) const
{
    // The first of duplicate keys wins, and keys compare as written, escapes included.
    for (int f = 0; f < m_count; ++f)
        if (m_fields[static_cast<std::size_t>(f)].key == key)
            return m_fields[static_cast<std::size_t>(f)].raw;
    return std::nullopt;
}

std::optional<std::int64_t> FlatJson::integer(std::string_view key) const
{
    const auto raw = value(key);
    if (!raw)
        return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(raw->data(), raw->data() + raw->size(), number);
    // The whole value must be a number that fits: 12.5 stops at the dot and gives nothing, as does
    // an empty value. A quoted "7" gives 7, because parse() drops the quotes.
    if (error != std::errc() || end != raw->data() + raw->size())
        return std::nullopt;
    return number;
}
