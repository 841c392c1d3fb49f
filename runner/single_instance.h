#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Keeps Quillmere to one running instance per user.
//
// The first instance holds a lock file in the user's runtime folder (without one,
// in a folder of the user's own cache) and listens on a local socket beside it; a
// later start finds the lock taken, asks the first instance to come forward
// through the socket and ends. A peer sends its lines within a second, or is
// closed; at most 16 peers are connected at once. Lives on the UI thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kLineTimeoutMs = 1000;
    static constexpr int kMaxConnections = 16;

    // `key` names the lock and the socket ("Harrowdene.Quillmere.Instance").
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Other limits than kLineTimeoutMs and kMaxConnections, for the connections
    // accepted from now on (tests).
    void setLimits(int lineTimeoutMs, int maxConnections);
    // The lock file's path.
    const QString& lockPath() const { return m_lockPath; }

    // True when this process is now the only instance. When the lock cannot be
    // made at all (no writable folder), the start goes on without the guard and
    // this also returns true.
    bool acquire();

    // The longest link text handed over (64 KiB); longer ones are not sent, and a
    // peer that sends a longer line is cut off.
    static constexpr qsizetype kMaxLink = 64 * 1024;

    // Asks the instance that holds the lock to open `links` (each one line, in
    // order; a text with a line break or over kMaxLink is left out) and to show its
    // window. Waits at most a second for each step; returns false when nobody
    // answered (the first instance may still be starting), which changes nothing.
    bool askOtherToShow(const QStringList& links = {}) const;

    // Whether the peer of a connected local socket runs as this process's user.
    static bool sameUser(qintptr descriptor);

Q_SIGNALS:
    // Another start asked this instance to show its window.
    void showRequested();
    // Another start handed over a link (as given, not yet read).
    void linkRequested(const QString& link);

private:
    void onNewConnection();

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    int m_lineTimeoutMs = kLineTimeoutMs;
    int m_maxConnections = kMaxConnections;
    int m_open = 0;  // connections accepted and not yet destroyed
};
