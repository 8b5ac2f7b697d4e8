#pragma once

#include "namespacepair.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class Conversation;
class DelayedLink;
class LineTimes;
class PersonClient;
class RunningProgram;
class TestFleet;
class TestUniverse;

// The stage every fault is played on. On the universe's side of a
// namespace pair: the universe, Cleo near Alpha and Dan near Beta. On the
// fleet's side: a headless fleet whose slot 1 stands in Alpha and slot 2 in
// Beta. A fault between the sides reaches only the bots; the people stay
// connected unless the universe itself goes.
class FaultScene final
{
public:
    static constexpr int Slots[] = {1, 2};

    struct Setup
    {
        bool reconnect = true; // --reconnect, or the notify mode's messages
        int delayMs = 0;       // a delay both ways, from the start
        int jitterMs = 0;
    };

    explicit FaultScene(Setup setup);
    ~FaultScene();

    // Builds the sides, starts everything, waits for both bots and has one
    // round said and heard; why that failed, or empty.
    QString start();

    qint64 now() const { return m_clock.elapsed(); }
    const NamespacePair &net() const { return m_net; }
    TestUniverse &universe() { return *m_universe; }
    RunningProgram &fleet();
    const LineTimes &fleetLines() const { return *m_fleetLines; }
    Conversation &talk() { return *m_talk; }

    // Joins Cleo and Dan anew (after the universe restarted) and starts a
    // new conversation between them; why that failed, or empty.
    QString joinPeople();
    // Waits until both slots went online from sinceMs on and each bot
    // answers its person; why not, or empty.
    QString awaitBots(qint64 sinceMs, int timeoutMs);
    // The round trip of a connection made from the fleet's side to the
    // universe, or -1 when none was made.
    qint64 linkRoundTripMs();

private:
    Setup m_setup;
    QElapsedTimer m_clock;
    NamespacePair m_net;
    std::unique_ptr<DelayedLink> m_delay;
    std::unique_ptr<TestUniverse> m_universe;
    std::unique_ptr<PersonClient> m_cleo;
    std::unique_ptr<PersonClient> m_dan;
    std::unique_ptr<Conversation> m_talk;
    std::unique_ptr<TestFleet> m_fleet;
    std::unique_ptr<LineTimes> m_fleetLines;
};
