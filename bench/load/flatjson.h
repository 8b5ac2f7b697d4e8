#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// A reader of the server's one-line JSON objects that stays far cheaper than
// the server and the fleet it measures: it only splits the top level into
// keys and raw values, in any key order, and leaves strings escaped. The
// bench's own names and texts never need escaping, so comparing raw bytes
// is exact; a server that escaped them anyway shows up as a wrong text.
class FlatJson final
{
public:
    // False when the line is not one flat-enough JSON object.
    bool parse(std::string_view s);

    // The raw value of a key: a string without its quotes, or the token of
    // a number, literal, array or object.
    std::optional<std::string_view> value(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;

private:
    struct Field
    {
        std::string_view key;
        std::string_view raw;
    };
    static constexpr int MaxFields = 16;
    std::array<Field, MaxFields> m_fields{};
    int m_count = 0;
};
