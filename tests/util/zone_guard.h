#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <time.h>

// Pins the process's local time zone for the life of the object and puts the
// previous one back afterwards.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard() {
        if (m_had) {
            qputenv("TZ", m_old);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
