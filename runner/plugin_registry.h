#pragma once

#include <QString>

#include <functional>
#include <vector>

// The platform services the application reaches, registered with the program in
// one fixed order before the application starts. On this platform each service is
// part of the application library or of Qt and needs no library of its own, so a
// registration records the service under its name; the crash-report service only
// gets its registrar (this build sends no reports). Main thread only.
namespace runner {

// Where registrations go: a registrar is obtained by name, then handed to the
// service's registration.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    // The registrar of one service, by its registration name.
    virtual void obtain(const QString& name) = 0;
    // The service `name` registered itself with its registrar.
    virtual void registered(const QString& name) = 0;
};

// One row of the registration table.
struct PluginRow {
    QString name;
    // False for the one service that only obtains its registrar.
    bool registers = true;
};

// The sixteen services in registration order: deep links, audio playback, file
// selection, push core, protected storage, text to speech, location, global hot
// keys, permissions, screen information, crash reports (registrar only), sharing,
// the SQLite library, tray icon, URL launcher, window management.
const std::vector<PluginRow>& pluginTable();

// Obtains each row's registrar and registers it, in table order.
void registerAllPlugins(PluginRegistrar& registrar);

// The registrar of the program: remembers the names in order.
class PluginList final : public PluginRegistrar {
public:
    void obtain(const QString& name) override { m_obtained.push_back(name); }
    void registered(const QString& name) override { m_registered.push_back(name); }
    const std::vector<QString>& obtained() const { return m_obtained; }
    const std::vector<QString>& registeredNames() const { return m_registered; }

private:
    std::vector<QString> m_obtained;
    std::vector<QString> m_registered;
};

}  // namespace runner
