#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

// A one-pass reader of one JSON object, for the server's lines: it checks
// the whole line against JSON's grammar as QJsonDocument would, and keeps
// only the top-level members whose names it was asked for, as views into
// the line. Nothing is allocated until a caller asks for a member's text.
// Nested objects and arrays are checked and skipped.
class JsonLine final
{
public:
    enum class Type : std::uint8_t { Missing, Null, Bool, Number, String, Array, Object };

    struct Member
    {
        Type type = Type::Missing;
        bool escaped = false; // a string holding backslash escapes
        bool boolean = false; // of a Bool
        double number = 0;    // of a Number
        QByteArrayView raw;   // of a String: between the quotes, undecoded
    };

    static constexpr int MaxNames = 24;
    static constexpr int MaxDepth = 1024;

    // names: the members to keep, each plain ASCII; a line that names one
    // twice keeps the last, as QJsonObject does.
    template <std::size_t N>
    explicit JsonLine(const std::array<QByteArrayView, N> &names) : m_names(names.data()), m_nameCount(int(N))
    {
        static_assert(N <= MaxNames);
    }

    // Reads the line; false unless it is exactly one valid JSON object.
    bool parse(QByteArrayView line);

    const Member &member(int index) const { return m_members[std::size_t(index)]; }
    // A String member's text with its escapes resolved.
    static QString text(const Member &member);

private:
    bool parseValue(Member *into, int depth);
    bool parseString(Member *into, QByteArrayView *rawKey, bool *escaped);
    bool parseNumber(Member *into);
    bool skipContainer(char open, int depth);
    bool literal(const char *word, int length);
    void skipSpace()
    {
        // Server lines carry no space between tokens: one comparison settles most calls.
        if (m_at<m_end &&static_cast<unsigned char>(*m_at)> ' ')
            return;
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }
    int indexOfName(QByteArrayView key, bool escaped) const;

    const QByteArrayView *m_names;
    int m_nameCount;
    std::array<Member, MaxNames> m_members{};
    const char *m_at = nullptr;
    const char *m_end = nullptr;
};
