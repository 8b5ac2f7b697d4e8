#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

// Citizens Ann (1001, privilege password "ann-priv"), Bob (1002, none) and
// the administrator Root (1010); worlds Alpha and Beta, Beta banning Ann.
// Sessions start above 32767, so a number cut to 16 bits would show.
QByteArray worldTestUniverse();

// The real universe server as a process of its own: the world control's
// waited calls block the test's thread, so the server cannot run on it, and
// the world library's tests link nothing above the world library.
class UniverseProcess final
{
public:
    // Listens on 127.0.0.1, any free port; port() is 0 if the config or the
    // listen failed (the server's reason is printed).
    explicit UniverseProcess(const QByteArray &configJson);
    ~UniverseProcess();
    UniverseProcess(const UniverseProcess &) = delete;
    UniverseProcess &operator=(const UniverseProcess &) = delete;

    quint16 port() const { return m_port; }
    // Ends the server as a crash would: every connection is cut, with no
    // word from the server first.
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
