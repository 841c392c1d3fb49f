#include "run/file_replace.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace quill::run {

namespace {

std::filesystem::path pathOf(const QString& name) {
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    const QByteArray encoded = QFile::encodeName(name);
    return std::filesystem::path(std::string(encoded.constData(), encoded.size()));
#endif
}

}  // namespace

bool replaceFile(const QString& from, const QString& to) {
    // rename(2), and MoveFileEx with replacing on Windows, swap the name over to
    // the new file at once; QFile::rename would refuse an existing target.
    std::error_code error;
    std::filesystem::rename(pathOf(from), pathOf(to), error);
    return !error;
}

}  // namespace quill::run
