#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Splits a TCP byte stream into the protocol's lines: one JSON object per
// line, ended by "\n", a "\r" before it ignored, at most MaxLineBytes bytes
// with the "\n". Pure: tests feed it bytes in any split they like.
class LineFramer final
{
public:
    static constexpr qsizetype MaxLineBytes = 65536;

    // Appends received bytes. Returns false once a line has grown past the
    // limit; the framer then stays failed and yields nothing more.
    bool append(const QByteArray &bytes);

    // The next complete line without its ending, if one is there.
    bool takeLine(QByteArray &line);
    // The same as a view into the framer's buffer, valid until the next
    // append, takeLine or reset: no copy per line.
    bool takeLine(QByteArrayView &line);

    bool failed() const { return m_failed; }
    void reset();

private:
    void clearBuffer();
    void dropTakenLines();

    QByteArray m_buffer;
    qsizetype m_start = 0;   // where the next line begins
    qsizetype m_scanned = 0; // searched for "\n" up to here
    qsizetype m_tail = 0;    // bytes after the last "\n"
    bool m_failed = false;
};
