#include "platform/private_bus.h"

#include "platform/quiet_bus_config.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sys/prctl.h>
#include <csignal>

PrivateBus::PrivateBus(bool startsServices) {
    QStringList arguments{"--session", "--nofork", "--print-address=1"};
    if (!startsServices) {
        // In the program's runtime folder, which goes with the program, as does a bus
        // that is never stopped.
        QTemporaryFile config(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                              QStringLiteral("/quill-bus-XXXXXX.conf"));
        config.setAutoRemove(false);
        if (!config.open()) return;
        config.write(kQuietBusConfig);
        m_configFile = config.fileName();
        arguments[0] = QStringLiteral("--config-file=") + m_configFile;
    }
    // The daemon gets SIGTERM when this program ends, even by a crash, so no bus
    // outlives its test program, also one that is never stopped.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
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
