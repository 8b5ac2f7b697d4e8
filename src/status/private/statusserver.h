#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>

#include <functional>

class BoundedTcpServer;
class FleetView;
class QHostAddress;

// Serves the status page, its JSON and the metrics from the program's own
// thread, to GET and to HEAD (the same headers, no body). Every request
// must carry the token, as ?token=TOKEN or as "Authorization: Bearer
// TOKEN"; without it any path gets a 401 that says how to pass it.
class StatusServer final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    StatusServer(const FleetView &view, QByteArray token, QObject *parent = nullptr);
    ~StatusServer() override;

    // The port listened on (the one picked when 0 was asked for), or 0 with
    // the reason in *error.
    quint16 start(const QHostAddress &address, quint16 port, QString *error);

    const BoundedTcpServer &tcpServer() const { return *m_tcp; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer
    {
        QByteArray body;
        qint64 madeAtMs = -1;
    };

    // An answer costs up to a few milliseconds for a full fleet; a flood
    // of requests gets the one made within the last AnswerLifeMs, so the
    // fleet's thread renders each path at most that often.
    static constexpr qint64 AnswerLifeMs = 1000;
    const QByteArray &answer(const QString &path, const std::function<QByteArray()> &render);
    bool authorised(const QHttpServerRequest &request) const;

    const FleetView &m_view;
    QByteArray m_token;
    BoundedTcpServer *m_tcp;
    QElapsedTimer m_clock;
    QHash<QString, Answer> m_answers;
};
