/*
 * Keeps one TCP connection per simulated person, all driven by a few receiving threads that each
 * own a fixed share of the people. The calling thread connects them, and from then on each step of
 * joining is taken by the receiving thread when the server's answer arrives. Later the caller
 * sends chat lines and stamps their send time in the line book, while the receiving threads match
 * each chat they hear against that book, tally it and record its latency. Faults and histograms
 * sit per thread behind a mutex, and delivery counts are atomics, so the caller can read sums
 * while traffic flows.
 */
#include "peopledriver.h"

#include "flatjson.h"

#include "world/loginproof.h"
#include "world/protocolmessages.h"

#include <QJsonObject>

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Request ids of the joining steps; says count on from FirstSayId.
constexpr std::int64_t LoginId = 1, EnterId = 2, StateId = 3;
// Must stay above the joining ids, so that the reply to a say cannot carry the id of a joining
// step.
constexpr std::uint32_t FirstSayId = 4;
// Joins in flight at once: below the server's listen backlog.
constexpr int JoinsInFlight = 32;
// One buffer per receiving thread, shared by its people in turn. Half of it, 131,072 bytes, is
// also the longest unfinished line a person may carry over.
constexpr std::size_t ScratchBytes = 256 * 1024;
// Caps the samples twice: per receiving thread while collecting, and again over all threads in
// faults(). The counters go on past it.
constexpr std::size_t MaxSamples = 5;

std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// As the largest 32-bit value it fails the same `id >= m_book.size()` test as an unknown id, so
// callers need no separate check for it.
constexpr std::uint32_t NoLine = UINT32_MAX;

// "ln<digits>" at the start of the text: the line's id, or NoLine.
std::uint32_t lineIdIn(std::string_view text)
{
    // At least one character must follow "ln".
    if (text.size() < 3 || text[0] != 'l' || text[1] != 'n')
        return NoLine;
    std::uint32_t id = NoLine;
    // Parsing stops at the first non-digit, so "ln12 abc" gives 12. Whatever follows the digits is
    // not judged here, which is why callers compare the whole text with the book's.
    const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), id);
    // Covers both no digits at all and a number too large for 32 bits.
    return error == std::errc() ? id : NoLine;
}

} // namespace

// Owned by one receiving thread, apart from `fd`, which connectAll() sets before that thread
// learns of the person, and `nextId`, which only say() advances.
struct PeopleDriver::Person
{
    // Moves forward one step at a time: the welcome leads to Login, and each accepted reply to the
    // next stage. Lost can follow any of them and is final.
    enum class Stage { Welcome, Login, Enter, State, Ready, Lost };
    int index = 0;
    int world = 0;
    int fd = -1;
    Stage stage = Stage::Welcome;
    // The bytes after the last newline read so far: the start of a line whose rest has yet to
    // arrive.
    std::string partial;
    int botsSeen = 0;
    std::uint32_t nextId = FirstSayId; // the sending thread's, once ready
};

// What one receiving thread writes. Keeping it per thread means the threads do not contend with
// each other, and the main thread adds the parts up when it asks.
struct PeopleDriver::Receiver
{
    int epoll = -1;
    std::thread thread;
    mutable std::mutex mutex; // the fields below, against the main thread's reads
    std::vector<LatencyHistogram> relay;
    std::vector<LatencyHistogram> direct;
    Faults faults;
    // Atomic and outside the mutex, because the drain of a phase polls it every few milliseconds
    // and should not hold up the parsing.
    std::unique_ptr<std::atomic<std::uint64_t>[]> delivered; // by phase
};

// `threads` must be at least 1, since connectAll() spreads the people by a remainder over the
// receivers. m_people gets its full size here and must not be resized later: epoll holds pointers
// to its elements.
PeopleDriver::PeopleDriver(const LoadLayout &layout, const LineBook &book, DeliveryTally &tally, int threads)
    : m_layout(layout), m_book(book), m_tally(tally), m_people(static_cast<std::size_t>(layout.people))
{
    for (int p = 0; p < layout.people; ++p) {
        m_personNames.push_back(layout.personName(p));
        m_people[static_cast<std::size_t>(p)].index = p;
        m_people[static_cast<std::size_t>(p)].world = layout.worldOf(p);
    }
    // World by world, so bot b of world w (both from 0) sits at w * botsPerWorld + b, the slot
    // that handleChat() computes.
    for (int w = 0; w < layout.worlds; ++w)
        for (int b = 0; b < layout.botsPerWorld; ++b)
            m_botNames.push_back("[" + layout.botName(w, b) + "]");
    // phaseStart holds one entry more than there are phases.
    const std::size_t phases = book.phaseStart.size() - 1;
    for (int t = 0; t < threads; ++t) {
        auto receiver = std::make_unique<Receiver>();
        receiver->epoll = ::epoll_create1(EPOLL_CLOEXEC);
        receiver->relay.resize(phases);
        receiver->direct.resize(phases);
        receiver->delivered = std::make_unique<std::atomic<std::uint64_t>[]>(phases);
        m_receivers.push_back(std::move(receiver));
    }
    for (auto &receiver : m_receivers)
        receiver->thread = std::thread([this, r = receiver.get()] { receive(*r); });
}

// Threads notice m_stop within one epoll_wait timeout, about 50 ms. The sockets are closed only
// after every join, so no thread can still be reading from one.
PeopleDriver::~PeopleDriver()
{
    m_stop = true;
    for (auto &receiver : m_receivers) {
        receiver->thread.join();
        ::close(receiver->epoll);
    }
    for (Person &person : m_people)
        if (person.fd >= 0)
            ::close(person.fd);
}

bool PeopleDriver::connectAll(int port, std::chrono::seconds timeout, std::string &error)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One deadline for the whole crowd, not one per person.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Holds the caller back while too many joins are unfinished. With 40 started and 8 ready or
    // failed, 32 are in flight and it waits; the ninth to finish lets the next one start. The
    // deadline is looked at only while waiting.
    const auto waitBelow = [&](int started) {
        while (started - m_ready.load() - m_failed.load() >= JoinsInFlight) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    };
    for (int p = 0; p < m_layout.people; ++p) {
        if (!waitBelow(p)) {
            error = "people took longer than the join time limit to enter";
            return false;
        }
        Person &person = m_people[static_cast<std::size_t>(p)];
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            error = "person " + std::to_string(p) + " cannot connect: " + std::strerror(errno) +
                    (errno == EMFILE ? " (raise the descriptor limit)" : "");
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // Without TCP_NODELAY a short request could sit in the kernel until earlier data is
        // acknowledged, which would show up as latency. Non-blocking mode comes after the connect,
        // which may block, and is needed by readPerson(), which reads until EAGAIN.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // Set before the socket is registered: from epoll_ctl on, the receiving thread may read
        // this field at any moment.
        person.fd = fd;
        epoll_event event{};
        // Edge-triggered: one event per arrival of data, so the reader has to empty the socket
        // each time. A welcome that arrived before the registration still raises an event.
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.ptr = &person;
        ::epoll_ctl(m_receivers[static_cast<std::size_t>(p) % m_receivers.size()]->epoll, EPOLL_CTL_ADD, fd,
                    &event);
    }
    if (!waitBelow(1)) {
        error = "people took longer than the join time limit to enter";
        return false;
    }
    if (m_failed.load() > 0) {
        const Faults f = faults();
        error = std::to_string(m_failed.load()) + " people could not join" +
                (f.samples.empty() ? std::string() : ": " + f.samples.front());
        return false;
    }
    return true;
}

// Call it only from the one sending thread, as `nextId` has no lock. The request is built first,
// so its formatting stays out of the latency.
void PeopleDriver::say(std::uint32_t line)
{
    Person &person = m_people[static_cast<std::size_t>(m_book.speaker[line])];
    const QByteArray request =
        requestLine(QStringLiteral("say"), static_cast<qint32>(person.nextId++),
                    QJsonObject{{QStringLiteral("text"), QString::fromLatin1(m_book.text[line])}});
    // Stamped before the send, since a hearer's thread may handle the delivery before send() has
    // even returned. Time spent waiting on a full socket therefore counts as latency.
    m_book.sentNs[line].store(monotonicNs(), std::memory_order_release);
    sendLine(person, toStd(request), true);
}

// Writes the whole line, however many sends it takes. The sending thread uses it for says, the
// receiving threads for the joining requests; only the former count as stalls, once per line
// however often it waited.
void PeopleDriver::sendLine(Person &person, const std::string &line, bool fromSender)
{
    std::size_t done = 0;
    bool stalled = false;
    while (done < line.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the whole bench.
        const ssize_t wrote = ::send(person.fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno == EAGAIN) {
            // The server is not reading this person: wait, and say so in
            // the figures, since the offered rate is then not kept.
            stalled = true;
            pollfd writable{person.fd, POLLOUT, 0};
            ::poll(&writable, 1, 1000);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            return; // the receiving thread sees the loss
        }
    }
    if (stalled && fromSender)
        ++m_sendStalls;
}

void PeopleDriver::receive(Receiver &receiver)
{
    std::vector<char> scratch(ScratchBytes);
    epoll_event events[128];
    while (!m_stop.load(std::memory_order_relaxed)) {
        // The 50 ms timeout bounds how long a quiet thread takes to see m_stop. An interrupted
        // wait gives -1, and the loop below then does nothing.
        const int n = ::epoll_wait(receiver.epoll, events, 128, 50);
        for (int i = 0; i < n; ++i)
            readPerson(receiver, *static_cast<Person *>(events[i].data.ptr), scratch);
    }
}

void PeopleDriver::readPerson(Receiver &receiver, Person &person, std::vector<char> &scratch)
{
    // Runs until EAGAIN because of the edge-triggered registration: bytes left behind would raise
    // no event of their own and lie there until more arrived.
    while (person.fd >= 0 && person.stage != Person::Stage::Lost) {
        const std::size_t carried = person.partial.size();
        // Also keeps at least half the buffer free for the read. With no room left, read() would
        // be asked for 0 bytes and return 0, which looks just like a closed connection.
        if (carried > scratch.size() / 2) {
            std::lock_guard lock(receiver.mutex);
            lose(receiver, person, "a line longer than the protocol allows");
            return;
        }
        std::memcpy(scratch.data(), person.partial.data(), carried);
        const ssize_t got = ::read(person.fd, scratch.data() + carried, scratch.size() - carried);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return;
        // A line's delivery is when its bytes reached the person: the
        // parsing of a big read's other lines is the bench's own time.
        const std::int64_t readNs = monotonicNs();
        // Taken once per read, not per line. handleLine(), handleChat() and lose() rely on it
        // being held and do not lock themselves.
        std::lock_guard lock(receiver.mutex);
        if (got <= 0) {
            lose(receiver, person, "the server closed the connection");
            return;
        }
        const std::string_view bytes(scratch.data(), carried + static_cast<std::size_t>(got));
        std::size_t start = 0;
        // With "ab\ncd\r\nef" in the buffer this handles "ab" and "cd" and carries "ef" over to
        // the next read. The views point into the buffer and are valid only until then.
        for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1) {
            std::string_view line = bytes.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            handleLine(receiver, person, line, readNs);
        }
        person.partial.assign(bytes.substr(start));
    }
}

// Repeated calls for one person count once. The socket stays open until the destructor, so a say()
// under way cannot hit a descriptor number that has been reused.
void PeopleDriver::lose(Receiver &receiver, Person &person, const std::string &why)
{
    if (person.stage == Person::Stage::Lost)
        return;
    // Someone already ready was counted in m_ready. Counting them here too would make connectAll()
    // believe that fewer joins are in flight than there are.
    if (person.stage != Person::Stage::Ready)
        ++m_failed;
    person.stage = Person::Stage::Lost;
    ++receiver.faults.lostPeople;
    if (receiver.faults.samples.size() < MaxSamples)
        receiver.faults.samples.push_back(m_personNames[static_cast<std::size_t>(person.index)] + ": " + why);
}

// A line with "re" answers a request, any other is an event. Unknown events, and accepted replies
// that fit no joining step, such as those to says, are passed over.
void PeopleDriver::handleLine(Receiver &receiver, Person &person, std::string_view line, std::int64_t readNs)
{
    FlatJson json;
    if (!json.parse(line)) {
        ++receiver.faults.unparsed;
        if (receiver.faults.samples.size() < MaxSamples)
            receiver.faults.samples.push_back("not a JSON object: " + std::string(line.substr(0, 200)));
        return;
    }
    if (const auto re = json.integer("re")) {
        // A reply without a result code is treated as refused.
        const std::int64_t rc = json.integer("rc").value_or(-1);
        using Stage = Person::Stage;
        // Stage and id must both match, so a stray or repeated reply cannot push a person forward.
        const auto step = [&](Stage expected, std::int64_t id) {
            return person.stage == expected && *re == id;
        };
        if (rc != 0) {
            ++receiver.faults.replyErrors;
            if (receiver.faults.samples.size() < MaxSamples)
                receiver.faults.samples.push_back("reply " + std::string(line));
            // A refusal ends a person who is still joining. Once ready, a refused say is only
            // counted, and the person goes on listening.
            if (person.stage != Stage::Ready)
                lose(receiver, person, "refused while joining");
        } else if (step(Stage::Login, LoginId)) {
            person.stage = Stage::Enter;
            sendLine(person,
                     toStd(requestLine(QStringLiteral("enter"), EnterId,
                                       {{QStringLiteral("world"),
                                         QString::fromStdString(m_layout.worldName(person.world))}})),
                     false);
        } else if (step(Stage::Enter, EnterId)) {
            person.stage = Stage::State;
            sendLine(person,
                     toStd(requestLine(QStringLiteral("state"), StateId,
                                       {{QStringLiteral("x"), 0},
                                        {QStringLiteral("y"), 0},
                                        {QStringLiteral("z"), 0},
                                        {QStringLiteral("yaw"), 0},
                                        {QStringLiteral("av"), 1}})),
                     false);
        } else if (step(Stage::State, StateId)) {
            person.stage = Stage::Ready;
            ++m_ready;
        }
        return;
    }
    const std::string_view ev = json.value("ev").value_or(std::string_view());
    if (ev == "chat") {
        handleChat(receiver, person, json.value("name").value_or(std::string_view()),
                   json.value("text").value_or(std::string_view()),
                   json.value("type") == std::string_view("say"), readNs);
    } else if (ev == "avatar_add") {
        // Counts the person at the moment the last bot appears. With 3 bots per world, the third
        // add raises m_seeingAllBots, and the first delete after it (3 to 2) lowers it again.
        if (json.value("bot") == std::string_view("true") && ++person.botsSeen == m_layout.botsPerWorld)
            ++m_seeingAllBots;
    } else if (ev == "avatar_delete") {
        const std::string_view name = json.value("name").value_or(std::string_view());
        if (!name.empty() && name.front() == '[' && person.botsSeen-- == m_layout.botsPerWorld)
            --m_seeingAllBots;
    } else if (ev == "welcome" && person.stage == Person::Stage::Welcome) {
        // The password itself is not sent: the login carries a proof computed from it and the
        // server's nonce.
        const std::string_view nonce = json.value("nonce").value_or(std::string_view());
        const QByteArray proof = loginProof(QString::fromLatin1(LoadLayout::PersonPassword),
                                            QByteArray(nonce.data(), static_cast<qsizetype>(nonce.size())));
        person.stage = Person::Stage::Login;
        sendLine(person,
                 toStd(requestLine(QStringLiteral("login"), LoginId,
                                   {{QStringLiteral("citizen"), LoadLayout::citizenOf(person.index)},
                                    {QStringLiteral("proof"), QString::fromLatin1(proof)},
                                    {QStringLiteral("bot"), false},
                                    {QStringLiteral("application"), QStringLiteral("tevo-loadbench")}})),
                 false);
    } else if (ev == "world_lost" || ev == "error") {
        lose(receiver, person, std::string(line));
    }
}

// Sorts a chat into a bot's repeat, a person's own line or a wrong one. Only an exact match of
// name and text reaches the tally. Whether this person should have heard the line, and how often,
// is not decided here: a speaker's own echo, for instance, is tallied too.
void PeopleDriver::handleChat(Receiver &receiver, Person &person, std::string_view name,
                              std::string_view text, bool said, std::int64_t readNs)
{
    const auto wrong = [&] {
        ++receiver.faults.wrongChat;
        if (receiver.faults.samples.size() < MaxSamples)
            receiver.faults.samples.push_back(m_personNames[static_cast<std::size_t>(person.index)] +
                                              " heard " + std::string(name) + ": " + std::string(text));
    };
    if (!said) {
        wrong();
        return;
    }
    // The acquire pairs with the release in say(). Nanoseconds are cut to whole microseconds:
    // 1,234,567 ns gives 1,234.
    const auto latencyMicros = [&](std::uint32_t id) {
        return (readNs - m_book.sentNs[id].load(std::memory_order_acquire)) / 1000;
    };
    if (!name.empty() && name.front() == '[') {
        // "[WxxbY]" names the bot; the text carries the speaker and the line.
        int world = 0, bot = 0;
        const char *end = name.data() + name.size();
        // Starts after "[W" and, for the bot, one past the character that ended the world's
        // digits. "[W02b1]" gives world 2 and bot 1, which with 3 bots per world is slot 3. The
        // min keeps a lone "[" from being read past its end.
        const auto w = std::from_chars(name.data() + std::min<std::size_t>(2, name.size()), end, world);
        const auto b = w.ptr < end ? std::from_chars(w.ptr + 1, end, bot) : w;
        const int slot = (world - 1) * m_layout.botsPerWorld + (bot - 1);
        const std::size_t colon = text.find(':');
        // The line starts seven past the colon, after six spaces: in "P5:      ln12" the colon is
        // at 2 and "ln12" at 9. The size test comes first because substr() throws when its start
        // lies beyond the end.
        const std::uint32_t id = colon == std::string_view::npos || colon + 7 > text.size()
                                     ? NoLine
                                     : lineIdIn(text.substr(colon + 7));
        // The order matters: the ranges are tested before `slot` indexes the names, and the id
        // before it indexes the texts. A bot from a world other than the listener's is wrong even
        // if its text is right.
        if (w.ec != std::errc() || b.ec != std::errc() || world < 1 || world > m_layout.worlds || bot < 1 ||
            bot > m_layout.botsPerWorld || name != m_botNames[static_cast<std::size_t>(slot)] ||
            id >= m_book.size() || text != m_book.relayed[id] || world - 1 != person.world) {
            wrong();
            return;
        }
        m_tally.relayed(id, person.index, bot - 1);
        const auto phase = static_cast<std::size_t>(m_book.phase[id]);
        receiver.relay[phase].add(latencyMicros(id));
        receiver.delivered[phase].fetch_add(1, std::memory_order_relaxed);
    } else {
        const std::uint32_t id = lineIdIn(text);
        // The id is tested first, as it indexes both the text and the speaker.
        if (id >= m_book.size() || text != m_book.text[id] ||
            name != m_personNames[static_cast<std::size_t>(m_book.speaker[id])]) {
            wrong();
            return;
        }
        m_tally.direct(id, person.index);
        const auto phase = static_cast<std::size_t>(m_book.phase[id]);
        receiver.direct[phase].add(latencyMicros(id));
        receiver.delivered[phase].fetch_add(1, std::memory_order_relaxed);
    }
}

// Not a snapshot, as threads go on counting during the sum. A caller polling it sees the total
// grow and has to check the tally for what is missing.
std::uint64_t PeopleDriver::delivered(int phase) const
{
    std::uint64_t sum = 0;
    for (const auto &receiver : m_receivers)
        sum += receiver->delivered[static_cast<std::size_t>(phase)].load(std::memory_order_relaxed);
    return sum;
}

// Totals since the driver was built, not per phase: a fault from the warm-up shows in every later
// call.
PeopleDriver::Faults PeopleDriver::faults() const
{
    Faults sum;
    for (const auto &receiver : m_receivers) {
        std::lock_guard lock(receiver->mutex);
        const Faults &f = receiver->faults;
        sum.unparsed += f.unparsed;
        sum.wrongChat += f.wrongChat;
        sum.replyErrors += f.replyErrors;
        sum.lostPeople += f.lostPeople;
        for (const std::string &sample : f.samples)
            if (sum.samples.size() < MaxSamples)
                sum.samples.push_back(sample);
    }
    // Stalls are counted on the sending side, so they come from the driver's own counter and not
    // from the receivers.
    sum.sendStalls = m_sendStalls.load();
    return sum;
}

// Adds to the histograms passed in, so hand in empty ones to get this phase alone.
void PeopleDriver::latencies(int phase, LatencyHistogram &relay, LatencyHistogram &direct) const
{
    for (const auto &receiver : m_receivers) {
        std::lock_guard lock(receiver->mutex);
        relay.merge(receiver->relay[static_cast<std::size_t>(phase)]);
        direct.merge(receiver->direct[static_cast<std::size_t>(phase)]);
    }
}

// CPU time used by each receiving thread since it started, in receiver order, so that two readings
// can be subtracted position by position.
std::vector<double> PeopleDriver::threadCpuSeconds() const
{
    std::vector<double> seconds;
    for (const auto &receiver : m_receivers) {
        clockid_t clock;
        timespec used{};
        // native_handle() is not a const member, hence the cast; the thread itself is not changed.
        if (::pthread_getcpuclockid(const_cast<std::thread &>(receiver->thread).native_handle(), &clock) ==
                0 &&
            ::clock_gettime(clock, &used) == 0)
            seconds.push_back(static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9);
    }
    return seconds;
}
