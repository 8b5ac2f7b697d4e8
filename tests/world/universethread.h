#pragma once

#include <QByteArray>
#include <QThread>

class UniverseServer;

// Citizens Ann (1001, privilege password "ann-priv"), Bob (1002, none) and
// the administrator Root (1010); worlds Alpha and Beta, Beta banning Ann.
// Sessions start above 32767, so a number cut to 16 bits would show.
QByteArray worldTestUniverse();

// The real universe server, in-process on a thread of its own: the world
// control's waited calls block the test's thread, and a server on that
// thread could never answer them.
class UniverseThread final
{
public:
    // Listens on 127.0.0.1, any free port; port() is 0 if the config or the
    // listen failed.
    explicit UniverseThread(const QByteArray &configJson);
    ~UniverseThread();

    quint16 port() const { return m_port; }
    // Destroys the server object: every connection is cut.
    void stop();

private:
    QThread m_thread;
    QObject *m_context = nullptr;
    UniverseServer *m_server = nullptr;
    quint16 m_port = 0;
};
