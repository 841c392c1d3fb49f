#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kShowMessage[] = "show\n";

// The folder of the lock and the socket: the user's runtime folder, which Qt uses
// only when it belongs to the user alone. Without XDG_RUNTIME_DIR, or with one
// that is not the user's, a folder in the user's own cache that only the user
// may enter: never the shared temporary folder, where another user could make
// the lock first and keep the program from starting.
QString instanceFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty()) return runtime;
    }
    QString own = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (own.isEmpty()) own = QDir::home().filePath(QStringLiteral(".cache/quillmere"));
    QDir().mkpath(own);
    ::chmod(QFile::encodeName(own).constData(), 0700);
    return own;
}

}  // namespace

bool SingleInstance::sameUser(qintptr descriptor) {
    struct ucred peer {};
    socklen_t size = sizeof(peer);
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return false;
    }
    return peer.uid == ::getuid();
}

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent),
      m_lockPath(QDir(instanceFolder()).filePath(key + QStringLiteral(".lock"))),
      m_socketPath(QDir(QFileInfo(m_lockPath).absolutePath()).filePath(key + QStringLiteral(".sock"))) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() {
    // The peers still connected go first, while their count is still there.
    qDeleteAll(m_server.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly));
    m_server.close();
    if (m_lock) m_lock->unlock();
}

void SingleInstance::setLimits(int lineTimeoutMs, int maxConnections) {
    m_lineTimeoutMs = lineTimeoutMs;
    m_maxConnections = maxConnections;
}

bool SingleInstance::acquire() {
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a crashed instance is recognised as stale and taken over.
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) return false;
        m_lock.reset();
        return true;
    }
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_socketPath);
    return true;
}

bool SingleInstance::askOtherToShow() const {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(1000)) return false;
    socket.write(kShowMessage);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // The socket file is the user's alone; a peer of another user is refused
        // all the same, and so is one past the number open at once, so that idle
        // peers cannot use up the descriptors.
        if (!sameUser(socket->socketDescriptor()) || m_open >= m_maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        // A peer has a moment to send its line; one that says nothing is closed.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, drop);
        deadline->start(m_lineTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, drop] {
            // Only the one fixed request is understood; anything else is ignored.
            // One line is all a peer sends: after it the connection is closed.
            if (socket->canReadLine()) {
                if (socket->readLine() == kShowMessage) Q_EMIT showRequested();
                drop();
                return;
            }
            if (socket->bytesAvailable() > 64) drop();
        });
    }
}
