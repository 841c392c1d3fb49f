#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <functional>

// The desktop's light or dark preference, for the theme choice "system".
namespace quill::platform {

// Whether the desktop prefers dark colours, and when that changes. UI thread only.
class ColorScheme : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when the desktop prefers dark colours; false for light or no preference.
    virtual bool dark() const = 0;

Q_SIGNALS:
    // The preference changed; `dark` is the new dark().
    void changed(bool dark);
};

// A preference that changes only when told (no desktop to ask; tests).
class FixedColorScheme final : public ColorScheme {
    Q_OBJECT
public:
    explicit FixedColorScheme(bool dark = false, QObject* parent = nullptr)
        : ColorScheme(parent), m_dark(dark) {}
    bool dark() const override { return m_dark; }
    void setDark(bool dark) {
        if (dark == m_dark) return;
        m_dark = dark;
        Q_EMIT changed(dark);
    }

private:
    bool m_dark;
};

// The preference of the desktop portal: the setting "color-scheme" of the namespace
// "org.freedesktop.appearance" (1 prefers dark, 2 prefers light, 0 no preference),
// read from the Settings interface on the session bus and followed through its
// change signal. Without a session bus or a portal the preference is light and never
// changes. The first answer comes asynchronously; ask() starts it.
class PortalColorScheme final : public ColorScheme {
    Q_OBJECT
public:
    // Asks the portal on `bus` (the session bus unless a test gives another).
    explicit PortalColorScheme(QObject* parent = nullptr);
    explicit PortalColorScheme(QDBusConnection bus, QObject* parent = nullptr);
    bool dark() const override { return m_dark; }

    // Sends the first read; `done` runs (on the UI thread) when it has been answered
    // or has failed, at most once. Returns at once.
    void ask(std::function<void()> done = {});

    // The preference encoded in a portal value (a number, possibly wrapped in
    // variants): true for 1 (dark). Pure.
    static bool darkFromValue(const QVariant& value);

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void apply(bool dark);
    QDBusConnection m_bus;
    bool m_dark = false;
    bool m_connected = false;
};

}  // namespace quill::platform
