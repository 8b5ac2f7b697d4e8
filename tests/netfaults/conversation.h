#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

class PersonClient;

// Two people near two bots of a fleet, in different worlds, saying lines in
// rounds: every line must reach the other person once and in order,
// repeated by the bot of the listener's world under the speaker's name.
class Conversation final
{
public:
    static constexpr int LinesPerRound = 2;

    struct Side
    {
        PersonClient *person = nullptr;
        QString name; // as the relay names the speaker
        QString bot;  // the bot near the person, as the world shows it
    };

    Conversation(Side first, Side second, const QElapsedTimer &clock);

    void sayRound(const QString &round);
    // Notes when lines said so far were heard; called while waiting.
    void update();
    bool allHeard() const;

    // A round on the test's clock; -1 until it happened.
    struct RoundTimes
    {
        qint64 saidMs = -1;
        qint64 firstHeardMs = -1;
        qint64 lastHeardMs = -1;
    };
    RoundTimes times(const QString &round) const;
    QStringList rounds() const { return m_rounds; }

    // Probes the bots in turn, so whatever the relay would still bring has
    // come once they answer; false when one does not.
    bool settle();
    // How what each person heard differs from every line once, in order;
    // empty when it does not.
    QString mismatch() const;

private:
    struct Line
    {
        QString round;
        int listener = 0; // index into m_sides
        QString heard;    // the text as the listener's bot says it
        qint64 saidMs = 0;
        qint64 heardMs = -1;
    };

    // The relayed lines a side heard from its bot, in order.
    QStringList heardBy(int side) const;

    Side m_sides[2];
    const QElapsedTimer &m_clock;
    QList<Line> m_lines;
    QStringList m_rounds;
};
