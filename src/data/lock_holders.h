#pragma once

#include <QString>
#include <QStringList>

namespace quill::data {

// The processes that hold a lock on `file`, as "name (process 1234)", read from
// the kernel's table of file locks; empty when none is found or the table cannot
// be read. A process waiting for a lock is not listed. Any thread.
QStringList lockHolders(const QString& file);

}  // namespace quill::data
