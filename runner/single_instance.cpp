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
constexpr char kLinkPrefix[] = "link ";
// The longest line a peer may send: a link request with its prefix and line end.
constexpr qint64 kMaxLine = SingleInstance::kMaxLink + 6;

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
      m_socketPath(
          QDir(QFileInfo(m_lockPath).absolutePath()).filePath(key + QStringLiteral(".sock"))) {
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

bool SingleInstance::askOtherToShow(const QStringList& links) const {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(1000)) return false;
    for (const QString& link : links) {
        if (link.size() > kMaxLink || link.contains(u'\n') || link.contains(u'\r')) continue;
        socket.write(kLinkPrefix + link.toUtf8() + '\n');
    }
    socket.write(kShowMessage);
    bool sent = true;
    while (sent && socket.bytesToWrite() > 0) sent = socket.waitForBytesWritten(1000);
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
        // A peer has a moment to send its lines; one that says nothing is closed.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, drop);
        deadline->start(m_lineTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, drop] {
            // Two requests are understood, each one line: "link <text>", of which a
            // peer may send several, and "show", its last. Any other line is ignored
            // and ends the connection too, and so does a line past the bound.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(kMaxLine + 2);
                if (line.endsWith('\n') && line.startsWith(kLinkPrefix)) {
                    const QByteArray text = line.mid(qsizetype(sizeof(kLinkPrefix) - 1)).chopped(1);
                    Q_EMIT linkRequested(QString::fromUtf8(text));
                    continue;
                }
                if (line == kShowMessage) Q_EMIT showRequested();
                drop();
                return;
            }
            if (socket->bytesAvailable() > kMaxLine) drop();
        });
    }
}
