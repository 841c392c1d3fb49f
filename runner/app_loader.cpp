/*
 * Checks, loads and resolves the application library in turn, stopping at the first step that
 * fails with a message for it.
 */
#include "app_loader.h"

#include <QFileInfo>

AppLoader::AppLoader(const QString& path) : m_library(path) {}

QuillAppStartFn AppLoader::load(QString* error) {
    if (!QFileInfo::exists(m_library.fileName())) {
        *error = QStringLiteral("the application library is missing: %1").arg(m_library.fileName());
        return nullptr;
    }
    if (!m_library.load()) {
        *error = QStringLiteral("the application library cannot be loaded: %1")
                     .arg(m_library.errorString());
        return nullptr;
    }
    // resolve() returns an untyped pointer, so the cast holds only while the library defines the
    // symbol with QuillAppStartFn's signature.
    auto fn = reinterpret_cast<QuillAppStartFn>(m_library.resolve(QUILL_APP_ENTRY_SYMBOL));
    if (fn == nullptr) {
        *error = QStringLiteral("the application library has no entry point: %1")
                     .arg(m_library.errorString());
    }
    return fn;
}
