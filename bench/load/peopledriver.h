#pragma once

#include "deliverytally.h"
#include "latencyhistogram.h"
#include "linebook.h"
#include "loadlayout.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The people of a run: one TCP connection each to the universe, logged in,
// in their world and visible, read by a few threads over epoll so that
// thousands of sockets cost the driver little. Every chat line is checked
// against the line book and counted in the tally as it arrives.
class PeopleDriver final
{
public:
    PeopleDriver(const LoadLayout &layout, const LineBook &book, DeliveryTally &tally, int threads);
    ~PeopleDriver();
    PeopleDriver(const PeopleDriver &) = delete;
    PeopleDriver &operator=(const PeopleDriver &) = delete;

    // Connects, logs in and enters everyone, a few at a time so the
    // server's listen backlog never overflows; false with the reason.
    bool connectAll(int port, std::chrono::seconds timeout, std::string &error);

    // Writes the line's say request on its speaker's connection; called by
    // one sending thread only, once everyone is in.
    void say(std::uint32_t line);

    int peopleSeeingAllBots() const { return m_seeingAllBots.load(); }
    // Deliveries of lines of the phase counted so far, extras included.
    std::uint64_t delivered(int phase) const;

    struct Faults
    {
        std::uint64_t unparsed = 0;    // lines that are not a JSON object
        std::uint64_t wrongChat = 0;   // chat that matches no planned delivery exactly
        std::uint64_t replyErrors = 0; // replies with an rc other than 0
        std::uint64_t lostPeople = 0;  // connections the server closed, or world_lost
        std::uint64_t sendStalls = 0;  // says that found the socket's buffer full
        std::vector<std::string> samples;
    };
    Faults faults() const;

    // The latencies of deliveries of lines of the phase, merged over threads.
    void latencies(int phase, LatencyHistogram &relay, LatencyHistogram &direct) const;
    // CPU seconds each receiving thread has used so far.
    std::vector<double> threadCpuSeconds() const;

private:
    struct Person;
    struct Receiver;
    void receive(Receiver &receiver);
    void readPerson(Receiver &receiver, Person &person, std::vector<char> &scratch);
    void handleLine(Receiver &receiver, Person &person, std::string_view line, std::int64_t readNs);
    void handleChat(Receiver &receiver, Person &person, std::string_view name, std::string_view text,
                    bool said, std::int64_t readNs);
    void sendLine(Person &person, const std::string &line, bool fromSender);
    void lose(Receiver &receiver, Person &person, const std::string &why);

    const LoadLayout &m_layout;
    const LineBook &m_book;
    DeliveryTally &m_tally;
    std::vector<std::string> m_personNames;
    std::vector<std::string> m_botNames; // bracketed, by world * botsPerWorld + bot
    std::vector<Person> m_people;
    std::vector<std::unique_ptr<Receiver>> m_receivers;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_ready{0};
    std::atomic<int> m_failed{0};
    std::atomic<int> m_seeingAllBots{0};
    std::atomic<std::uint64_t> m_sendStalls{0};
};
