/*
 * Answers HTTP requests for a fleet's status in three forms, each rendered from a snapshot taken
 * when it is needed. A request first passes the connection limits, then the token check, then the
 * method check, and only then is its path looked at. Rendered bodies are kept per path for a short
 * time, and the headers are written in one place for pages, data and refusals that carry a body of
 * text.
 */
#include "statusserver.h"

#include "boundedtcpserver.h"
#include "status/fleetsnapshot.h"
#include "status/metricstext.h"
#include "status/slotsjson.h"
#include "status/statuspage.h"
#include "statustoken.h"
#include "tokenhint.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>

namespace {

using Status = QHttpServerResponder::StatusCode;

enum class Body { Sent, Left }; // a HEAD request gets the headers alone

// The page loads nothing from anywhere, frames nowhere and sends no referrer
// (its address carries the token). A refusal says how to authenticate.
void send(QHttpServerResponder &responder, const QByteArray &body, const QByteArray &type,
          Status status = Status::Ok, Body withBody = Body::Sent)
{
    // The calls follow the order of an HTTP response: status line, headers, body.
    responder.writeStatusLine(status);
    responder.writeHeaders({{"Content-Type", type},
                            {"Cache-Control", "no-store"},
                            {"Referrer-Policy", "no-referrer"},
                            {"X-Content-Type-Options", "nosniff"},
                            {"Content-Security-Policy",
                             "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'"}});
    if (status == Status::Unauthorized)
        responder.writeHeader("WWW-Authenticate", "Bearer");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // A HEAD gets what a GET would, the body's length included, without it.
    responder.writeBody(withBody == Body::Sent ? body : QByteArray());
}

} // namespace

// Only a reference to the view is kept, so the view must outlive the server. The TCP server is a
// child object and is destroyed with this one.
StatusServer::StatusServer(const FleetView &view, QByteArray token, QObject *parent)
    : QAbstractHttpServer(parent), m_view(view), m_token(std::move(token)), m_tcp(new BoundedTcpServer(this))
{
    // answer() measures ages with this clock, so it has to run before the first request.
    m_clock.start();
}

StatusServer::~StatusServer() = default;

quint16 StatusServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    if (!m_tcp->listen(address, port)) {
        *error = m_tcp->errorString();
        return 0;
    }
    bind(m_tcp);
    // Asked of the socket, because a requested port of 0 becomes a real one only in listen().
    return m_tcp->serverPort();
}

// Renders again once the kept body is AnswerLifeMs old: one made at 5000 ms still serves at 5999
// and is replaced at 6000. The result refers into m_answers, so use it before another path is
// inserted; for the same reason render must not call answer() itself.
const QByteArray &StatusServer::answer(const QString &path, const std::function<QByteArray()> &render)
{
    Answer &cached = m_answers[path];
    const qint64 now = m_clock.elapsed();
    if (cached.madeAtMs < 0 || now - cached.madeAtMs >= AnswerLifeMs) {
        cached.body = render();
        cached.madeAtMs = now;
    }
    return cached.body;
}

// Either place is enough: a missing or wrong token in the query still leaves the header to be
// tried. The scheme's name is compared without regard to case, the token exactly.
bool StatusServer::authorised(const QHttpServerRequest &request) const
{
    const QByteArray query = request.query().queryItemValue(QStringLiteral("token")).toUtf8();
    if (statusTokenMatches(query, m_token))
        return true;
    const QByteArray header = request.value("Authorization");
    const QByteArray scheme = "Bearer ";
    return header.size() > scheme.size() &&
           header.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0 &&
           statusTokenMatches(header.mid(scheme.size()).trimmed(), m_token);
}

bool StatusServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Comes before any answer, so refusals too reset the request's size and restart the idle
    // timer.
    m_tcp->requestFinished(socket);
    // The socket may just have been dropped, so no responder is made for it. Returning true marks
    // the request as handled and keeps missingHandler out.
    if (!m_tcp->mayAnswer(socket))
        return true;
    QHttpServerResponder responder = makeResponder(request, socket);
    const QHttpServerRequest::Method method = request.method();
    const Body body = method == QHttpServerRequest::Method::Head ? Body::Left : Body::Sent;
    if (!authorised(request)) {
        // A person who opened the bare address learns how to pass the
        // token; a script gets the same in a line of text.
        if (request.url().path() == u"/")
            send(responder, renderTokenHintPage(), "text/html; charset=utf-8", Status::Unauthorized, body);
        else
            send(responder, tokenHintText(), "text/plain; charset=utf-8", Status::Unauthorized, body);
        return true;
    }
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        responder.write({{"Allow", "GET, HEAD"}}, Status::MethodNotAllowed);
        return true;
    }
    const QString path = request.url().path();
    // Runs only inside a render callback, so a request met from the cache takes no snapshot.
    const auto snapshot = [this] { return takeFleetSnapshot(m_view); };
    // Only these three fixed paths reach answer(); an unknown path gets its 404 without adding an
    // entry to the cache.
    if (path == u"/")
        send(responder, answer(path, [&] { return renderStatusPage(snapshot()); }),
             "text/html; charset=utf-8", Status::Ok, body);
    else if (path == u"/api/slots")
        send(responder, answer(path, [&] { return renderSlotsJson(snapshot()); }), "application/json",
             Status::Ok, body);
    else if (path == u"/metrics")
        send(responder, answer(path, [&] { return renderMetrics(snapshot()); }),
             "text/plain; version=0.0.4; charset=utf-8", Status::Ok, body);
    else
        send(responder, "not found\n", "text/plain; charset=utf-8", Status::NotFound, body);
    return true;
}

void StatusServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // handleRequest answers every request; this runs only if that changes.
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(Status::NotFound);
}
