#include "desktop/start_at_login.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quill::desktop {

bool isPackaged() {
    return false;
}

StartupChannelError::StartupChannelError(QString code, QString message)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message)) {}

QString StartupChannelError::text() const {
    return QStringLiteral("StartupChannelError(%1, %2)").arg(m_code, m_message);
}

QCoro::Task<> setPackagedStartAtLogin(StartupChannel& channel, bool enabled,
                                      std::function<void(const QString&)> debug) {
    static const QString prefix = QStringLiteral("Start at log-in: ");
    try {
        const QString state = co_await channel.set(enabled);
        if (enabled && state != QStringLiteral("enabled") &&
            state != QStringLiteral("enabledByPolicy") && debug) {
            debug(prefix + state);
        }
    } catch (const StartupChannelError& error) {
        if (debug) debug(prefix + error.text());
    }
}

QString autostartFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        config = QDir::home().filePath(QStringLiteral(".config"));
    }
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString programFile() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString autostartExec(const QString& program) {
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; the
    // launcher expands field codes everywhere, so '%' is doubled. The value is
    // then a string value, whose own escapes double every backslash again and
    // spell out line breaks and tabs.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else {
            quoted += c;
        }
    }
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\')) {
            value += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            value += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t')) {
            value += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\r')) {
            value += QStringLiteral("\\r");
        } else {
            value += c;
        }
    }
    return QLatin1Char('"') + value + QStringLiteral("\" --at-login");
}

QByteArray autostartEntry(const QString& program) {
    QByteArray out;
    out += "[Desktop Entry]\n";
    out += "Type=Application\n";
    out += "Name=Quillmere\n";
    out += "Exec=" + autostartExec(program).toUtf8() + "\n";
    out += "Terminal=false\n";
    out += "X-GNOME-Autostart-enabled=true\n";
    return out;
}

QString autostartFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("quillmere.desktop"));
}

bool writeAutostartEntry(const QString& folder, const QString& program) {
    if (!QDir().mkpath(folder)) return false;
    QSaveFile file(autostartFile(folder));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray entry = autostartEntry(program);
    if (file.write(entry) != entry.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool removeAutostartEntry(const QString& folder) {
    const QString path = autostartFile(folder);
    return !QFileInfo::exists(path) || QFile::remove(path);
}

}  // namespace quill::desktop
