/*
 * Compares the device and inode numbers of a file with the lines of /proc/locks and turns the
 * process number of each match into a readable name. Because the match is by inode and not by
 * path, a lock taken through another name of the same file is found too. When stat or the lock
 * table fails, the result is an empty list, not an error.
 */
#include "data/lock_holders.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace quill::data {

namespace {

// The short name the kernel keeps for a process, or "" when it is gone.
QString processName(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

}  // namespace

QStringList lockHolders(const QString& file) {
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) return {};
    // Lines read "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the device
    // numbers in hexadecimal; a waiting process has "->" after the number.
    const QString device = QStringLiteral("%1:%2:%3")
                               .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(static_cast<qulonglong>(info.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return {};
    QStringList holders;
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QStringList fields =
            QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The text ends with a newline, so the split leaves an empty last line; it has no fields
        // and must be dropped before at() is used.
        if (fields.size() < 6 || fields.at(1) == QStringLiteral("->")) continue;
        if (fields.at(5).compare(device, Qt::CaseInsensitive) != 0) continue;
        bool number = false;
        const qint64 pid = fields.at(4).toLongLong(&number);
        if (!number || pid <= 0) continue;
        const QString name = processName(pid);
        const QString holder = name.isEmpty()
                                   ? QStringLiteral("process %1").arg(pid)
                                   : QStringLiteral("%1 (process %2)").arg(name).arg(pid);
        // One process may lock several byte ranges of the file, each on its own line, but is
        // listed once.
        if (!holders.contains(holder)) holders << holder;
    }
    return holders;
}

}  // namespace quill::data
