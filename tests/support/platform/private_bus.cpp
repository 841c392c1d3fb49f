#include "platform/private_bus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

PrivateBus::PrivateBus(bool startsServices) {
    QStringList arguments{"--session", "--nofork", "--print-address=1"};
    if (!startsServices) {
        // The session bus's settings without any service folder.
        QTemporaryFile config(QDir::tempPath() + QStringLiteral("/quill-bus-XXXXXX.conf"));
        config.setAutoRemove(false);
        if (!config.open()) return;
        config.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
            "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
            "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
            "</busconfig>\n");
        m_configFile = config.fileName();
        arguments[0] = QStringLiteral("--config-file=") + m_configFile;
    }
    m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
    if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) return;
    address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const auto& name : m_names) QDBusConnection::disconnectFromBus(name);
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
    if (!m_configFile.isEmpty()) QFile::remove(m_configFile);
}

QDBusConnection PrivateBus::connect(const QString& name) {
    m_names << name;
    return QDBusConnection::connectToBus(address, name);
}

bool spinBus(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}
