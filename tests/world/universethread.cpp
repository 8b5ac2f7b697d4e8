/*
 * Runs a UniverseServer on its own thread and supplies a configuration for it. A helper object
 * living on that thread carries the calls that create and delete the server, so both happen where
 * its sockets belong. Each call blocks the caller until done.
 */
#include "universethread.h"

#include "universe/universeserver.h"

#include <QDebug>

QByteArray worldTestUniverse()
{
    // A failed login is answered after 10 ms, not the standard second: these
    // tests look at the answer, the universe's own tests at the delay.
    return R"({
      "universe": "Test",
      "first_session": 40000,
      "limits": {"login_failure_delay_s": 0.01},
      "citizens": [
        {"number": 1001, "name": "Ann", "password": "ann-pw", "privilege_password": "ann-priv"},
        {"number": 1002, "name": "Bob", "password": "bob-pw"},
        {"number": 1010, "name": "Root", "password": "root-pw", "admin": true}
      ],
      "worlds": [{"name": "Alpha"}, {"name": "Beta", "banned": [1001]}]
    })";
}

UniverseThread::UniverseThread(const QByteArray &configJson)
{
    QString error;
    std::optional<UniverseConfig> config = UniverseConfig::fromJson(configJson, &error);
    if (!config) {
        qWarning().noquote() << "bad universe configuration:" << error;
        return;
    }
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Blocking makes it valid to capture the local config by reference, and m_port is set before
    // the constructor returns.
    QMetaObject::invokeMethod(
        m_context,
        [this, &config] {
            m_server = new UniverseServer(std::move(*config));
            if (m_server->listen(QHostAddress::LocalHost, 0))
                m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

UniverseThread::~UniverseThread()
{
    // The server must go while the thread's event loop still runs; m_context is deleted once the
    // thread has ended.
    stop();
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void UniverseThread::stop()
{
    // Null after a bad configuration, when no thread was started. A second stop only deletes a
    // null pointer.
    if (!m_context)
        return;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_server;
            m_server = nullptr;
        },
        Qt::BlockingQueuedConnection);
}
