#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

// Starting the program when the user logs in. An install with a package
// identity switches its system start-up task through the start-up channel; any
// other install (every install on this platform) writes an XDG autostart entry
// that starts this program with the one argument "--at-login".
namespace quill::desktop {

// Whether the process runs with a package identity: never on this platform.
bool isPackaged();

// An error answer of the start-up channel ("bad-arguments", ...).
class StartupChannelError : public std::runtime_error {
public:
    StartupChannelError(QString code, QString message);
    const QString& code() const { return m_code; }
    // The code and the message, as the debug line shows them.
    QString text() const;

private:
    QString m_code;
    QString m_message;
};

// The start-up task channel of a packaged install: "set" with a bool answers
// the task's state name ("enabled", "disabledByUser", ...). UI thread only.
class StartupChannel {
public:
    virtual ~StartupChannel() = default;
    // Throws StartupChannelError for an error answer.
    virtual QCoro::Task<QString> set(bool enabled) = 0;
};

// Switches the start-up task of a packaged install and reports a refusal on
// `debug` as "Start at log-in: " followed by the answer or the error; a
// disabling answer is not looked at. Other failures reach the caller.
QCoro::Task<> setPackagedStartAtLogin(StartupChannel& channel, bool enabled,
                                      std::function<void(const QString&)> debug);

// The folder of the user's autostart entries: $XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart when that is unset or not absolute.
QString autostartFolder();

// This program's file: the target of /proc/self/exe.
QString programFile();

// The Exec value that starts `program` with the one argument "--at-login": the
// path in double quotes, escaped by the Desktop Entry rules (so spaces,
// quotes, "$", backquotes, backslashes and "%" stay part of the path), never a
// shell command.
QString autostartExec(const QString& program);

// The whole autostart entry for `program`.
QByteArray autostartEntry(const QString& program);

// The entry's file in `folder`: quillmere.desktop.
QString autostartFile(const QString& folder);

// Writes the entry for `program` into `folder` atomically (a reader sees the
// old file or the new one), creating the folder. False when it cannot be written.
bool writeAutostartEntry(const QString& folder, const QString& program);

// Deletes the entry; true also when there was none.
bool removeAutostartEntry(const QString& folder);

}  // namespace quill::desktop
