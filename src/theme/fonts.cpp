#include "theme/fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace quill::theme {

bool ensureFonts() {
    static const bool loaded = [] {
        bool ok = true;
        for (const char* name :
             {":/quill/fonts/FiraSans-400.ttf", ":/quill/fonts/FiraSans-500.ttf",
              ":/quill/fonts/FiraSans-600.ttf", ":/quill/fonts/Sora-Variable.ttf"})
            ok = QFontDatabase::addApplicationFont(QString::fromLatin1(name)) >= 0 && ok;
        return ok;
    }();
    return loaded;
}

const QByteArray& soraFontData() {
    static const QByteArray data = [] {
        QFile file(QStringLiteral(":/quill/fonts/Sora-Variable.ttf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return data;
}

}  // namespace quill::theme
