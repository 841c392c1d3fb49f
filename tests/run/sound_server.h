#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <string>

// A small HTTP server on 127.0.0.1 for the sound downloads: each path answers with
// a status and a body, or stalls before its head, or sends part of its body and
// then stalls. UI thread; runs on the test's event loop.
namespace soundtest {

struct Route {
    int status = 200;
    QByteArray body;
    enum class Mode { whole, stallHead, stallBody } mode = Mode::whole;
};

class SoundServer {
public:
    SoundServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    // The base address of the sounds: "http://127.0.0.1:<port>/sounds".
    QString base() const {
        return QStringLiteral("http://127.0.0.1:%1/sounds").arg(m_server.serverPort());
    }
    void route(const std::string& path, Route route) { m_routes[path] = std::move(route); }
    int requests() const { return m_requests; }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_buffers[socket] += socket->readAll();
                const QByteArray& buffer = m_buffers[socket];
                if (!buffer.contains("\r\n\r\n")) return;
                const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
                const std::string path = line.size() > 1 ? line[1].toStdString() : "";
                m_buffers.erase(socket);
                ++m_requests;
                answer(socket, path);
            });
        }
    }

    void answer(QTcpSocket* socket, const std::string& path) {
        auto it = m_routes.find(path);
        Route route = it == m_routes.end() ? Route{404, "missing"} : it->second;
        if (route.mode == Route::Mode::stallHead) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (route.mode == Route::Mode::stallBody) {
            socket->write(route.body.left(route.body.size() / 2));
            return;
        }
        socket->write(route.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<std::string, Route> m_routes;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    int m_requests = 0;
};

// Runs the event loop until `done` holds (or a generous real-time bound passes, so
// that a broken test fails instead of hanging). Returns whether `done` held.
inline bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for `ms` milliseconds of real time, to let anything that
// would arrive arrive.
inline void pumpFor(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace soundtest
