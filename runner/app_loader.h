#pragma once

#include "app_entry.h"

#include <QLibrary>
#include <QString>

// Loads the application library from the data folder beside the program.
class AppLoader {
public:
    // `path` is the library file, normally <program folder>/data/libapp.so.
    explicit AppLoader(const QString& path);

    // Resolves the entry point; returns nullptr and fills `error` on failure.
    QuillAppStartFn load(QString* error);

private:
    QLibrary m_library;
};
