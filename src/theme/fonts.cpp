#include "theme/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

#include <array>
#include <cstdlib>

namespace quill::theme {

namespace {

struct TextFace {
    int weight;
    const char* file;
    QString family;  // as registered; empty until loaded
};

std::array<TextFace, 3>& textFaces() {
    static std::array<TextFace, 3> faces = {{{400, ":/quill/fonts/FiraSans-400.ttf", {}},
                                             {500, ":/quill/fonts/FiraSans-500.ttf", {}},
                                             {600, ":/quill/fonts/FiraSans-600.ttf", {}}}};
    return faces;
}

// A bundled font file's bytes, read in place where the library keeps them: a font
// stored uncompressed is neither copied when it is registered nor again when a face
// of it is first drawn, since the font database hands these same bytes to FreeType.
// The library stays loaded for the life of the process, and so do the bytes.
QByteArray fontBytes(const char* file) {
    const QResource resource(QString::fromLatin1(file));
    if (!resource.isValid()) return {};
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                   static_cast<qsizetype>(resource.size()));
}

int addFont(const QByteArray& bytes) {
    return bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
}

}  // namespace

bool ensureFonts() {
    static const bool loaded = [] {
        bool ok = true;
        for (TextFace& face : textFaces()) {
            const int id = addFont(fontBytes(face.file));
            if (id < 0) {
                ok = false;
                continue;
            }
            face.family = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        ok = addFont(soraFontData()) >= 0 && ok;
        return ok;
    }();
    return loaded;
}

QString textFamilyFor(int weight) {
    // The font database needs the application; without one the family stays.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return QStringLiteral("Fira Sans");
    ensureFonts();
    const TextFace* best = nullptr;
    for (const TextFace& face : textFaces()) {
        if (face.family.isEmpty()) continue;
        if (!best || std::abs(face.weight - weight) < std::abs(best->weight - weight)) best = &face;
    }
    return best ? best->family : QStringLiteral("Fira Sans");
}

const QByteArray& soraFontData() {
    static const QByteArray data = fontBytes(":/quill/fonts/Sora-Variable.ttf");
    return data;
}

}  // namespace quill::theme
