#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The folders of one test program's run, fresh and its own: the data folder (where
// the store, the secrets file and the sound library live), the configuration,
// cache and state folders, and the runtime folder (sockets, lock files). Programs
// run at the same time, by ctest in parallel or the same program several times at
// once, then never meet in a store, a lock or a socket. Made at the start of main,
// before the application object, which reads them once; the whole tree is removed
// when main returns.
class PrivateFolders {
public:
    PrivateFolders() : m_root(QDir::tempPath() + QStringLiteral("/quill-test-XXXXXX")) {
        if (!m_root.isValid()) qFatal("No private folder for the test program");
        use("XDG_DATA_HOME", QStringLiteral("data"));
        use("XDG_CONFIG_HOME", QStringLiteral("config"));
        use("XDG_CACHE_HOME", QStringLiteral("cache"));
        use("XDG_STATE_HOME", QStringLiteral("state"));
        // The runtime folder must be the user's alone, or Qt refuses it.
        use("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
        QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    void use(const char* variable, const QString& name) {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }

    QTemporaryDir m_root;
};
