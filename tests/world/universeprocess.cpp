/*
 * Writes a JSON config to a temporary directory, starts the universe server on it as a child
 * process, and reads the port it picked from its standard error. The constructor blocks until that
 * port is known or startup has failed, so port() needs no further waiting.
 */
#include "universeprocess.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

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

UniverseProcess::UniverseProcess(const QByteArray &configJson)
{
    const QString configPath = m_dir.filePath(QStringLiteral("universe.json"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configJson) != configJson.size())
        return;
    // Closing flushes the buffered bytes, so the server finds the whole config on disk.
    config.close();
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // waitForReadyRead() only wakes for the current read channel, which would otherwise be
    // standard output.
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(
        QStringLiteral(TEVO_UNIVERSE_BIN),
        {QStringLiteral("--config"), configPath, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    // The server says where it listens before it takes any connection.
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray said;
    // The ten seconds bound each wait, not the loop. The wait also fails once the process exits,
    // leaving m_port at 0.
    while (m_process.waitForReadyRead(10000)) {
        said += m_process.readAllStandardError();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(said));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            return;
        }
    }
    qWarning().noquote() << "the universe did not listen:" << said + m_process.readAllStandardError();
}

UniverseProcess::~UniverseProcess()
{
    stop();
}

void UniverseProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Once the process is reaped, the destructor's second stop() returns early.
    m_process.waitForFinished();
}
