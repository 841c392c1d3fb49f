#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>

namespace quill::testsupport {

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM"); 0 where it cannot
// be read.
inline double statusMb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

}  // namespace quill::testsupport
