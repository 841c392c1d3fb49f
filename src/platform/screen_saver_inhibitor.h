#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

// Keeps the display awake through the desktop's org.freedesktop.ScreenSaver service
// on the session bus (Inhibit / UnInhibit). Calls are asynchronous; the object keeps
// at most one inhibition and always converges on the last wish. UI thread only.
namespace quill::platform {

class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    // Talks to the service on `bus` (the session bus unless told otherwise).
    explicit ScreenSaverInhibitor(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    // Lets a held inhibition go (without waiting for the answer).
    ~ScreenSaverInhibitor() override;

    // Whether `bus` has the screen saver service right now.
    static bool available(QDBusConnection bus = QDBusConnection::sessionBus());

    // The wish: inhibit (true) or not. Sends at most one call at a time.
    void set(bool on);
    // Whether an inhibition is held (its cookie known).
    bool holding() const { return m_cookie.has_value(); }

private:
    void sync();

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_pending = false;
    std::optional<uint32_t> m_cookie;
};

}  // namespace quill::platform
