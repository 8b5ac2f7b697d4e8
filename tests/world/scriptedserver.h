#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A stand-in universe that follows a script step by step, for the faults the
// real server never makes: garbage, oversized lines, replies cut short,
// replies that never come. It runs on its own thread because the world
// control's waited calls block the test's thread.
class ScriptedServer final : public QThread
{
public:
    struct Step
    {
        enum class Kind { Send, Reply, Read, Close, Pause, Accept, Stall, Call };
        Kind kind = Kind::Send;
        QByteArray bytes; // Send: the bytes; Reply: sent after reading, before the reply
        qint32 rc = 0;
        QJsonObject extra; // Reply: fields added to the reply
        int ms = 0;
        std::function<void()> call; // Call: run on the server's thread
    };

    static Step send(const QByteArray &bytes) { return make(Step::Kind::Send, bytes); }
    static Step welcome();
    // The welcome and the answers to a bot's four login requests (login,
    // enter giving session 7, state, state).
    static QList<Step> botLogin()
    {
        return {welcome(), reply(0), reply(0, {{QStringLiteral("session"), 7}}), reply(0), reply(0)};
    }
    // Reads the next request and answers it with its id, after sending before.
    static Step reply(qint32 rc, const QJsonObject &extra = {}, const QByteArray &before = {})
    {
        return make(Step::Kind::Reply, before, rc, extra);
    }
    static Step read() { return make(Step::Kind::Read); } // reads a request, answers nothing
    static Step close() { return make(Step::Kind::Close); }
    static Step pause(int ms) { return make(Step::Kind::Pause, {}, 0, {}, ms); }
    static Step accept() { return make(Step::Kind::Accept); } // the next connection
    // Stops reading (and everything else) until the server is destroyed,
    // as a universe whose loop hangs.
    static Step stall() { return make(Step::Kind::Stall); }
    static Step call(std::function<void()> function)
    {
        Step step = make(Step::Kind::Call);
        step.call = std::move(function);
        return step;
    }

    static constexpr const char *Nonce = "00112233445566778899aabbccddeeff";

    // Listens on 127.0.0.1 (port 0: any free port) before returning.
    explicit ScriptedServer(QList<Step> script, quint16 port = 0);
    ~ScriptedServer() override;

    quint16 port() const { return m_port; }
    bool listening() const { return m_port != 0; }
    // Every request line read so far, in order, as received.
    QList<QByteArray> requestLines() const;
    QStringList requestOps() const;
    // The client closed the connection after the script ran out.
    bool clientClosed() const { return m_clientClosed; }
    bool scriptDone() const { return m_scriptDone; }

protected:
    void run() override;

private:
    static Step make(Step::Kind kind, const QByteArray &bytes = {}, qint32 rc = 0,
                     const QJsonObject &extra = {}, int ms = 0)
    {
        return Step{kind, bytes, rc, extra, ms, {}};
    }

    bool runStep(const Step &step);
    bool readLine(QByteArray &line, int timeoutMs);
    bool acceptNext();
    void drain();
    // Sleeps until descriptor fd (none: -1) is readable, the server is
    // destroyed, or timeoutMs (-1: never) passes; true only for the first.
    bool waitReadable(int fd, int timeoutMs) const;

    QList<Step> m_script;
    quint16 m_wantedPort;
    std::atomic<quint16> m_port = 0;
    QSemaphore m_ready;
    std::atomic<bool> m_stop = false;
    int m_wake = -1; // an eventfd the destructor signals, so no wait polls for m_stop
    std::atomic<bool> m_clientClosed = false;
    std::atomic<bool> m_scriptDone = false;

    QTcpServer *m_server = nullptr; // owned by the thread
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;

    mutable QMutex m_mutex;
    QList<QByteArray> m_requests;
};
