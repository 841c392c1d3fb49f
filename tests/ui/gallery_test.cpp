// Renders every kit control and the strip in the three themes to PNG files, so a
// reviewer can look at them. The folder is QUILL_GALLERY_DIR, or "gallery" in the
// build folder.
#include "gallery.h"

#include "theme/focus_context.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace quill::theme;

namespace {

QString galleryDir() {
    const QString dir = qEnvironmentVariableIsSet("QUILL_GALLERY_DIR")
                            ? qEnvironmentVariable("QUILL_GALLERY_DIR")
                            : QStringLiteral(QUILL_BINARY_DIR "/gallery");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

TEST(GalleryTest, RendersEveryPageInEveryTheme) {
    const QString dir = galleryDir();
    for (const GalleryPage& page : galleryPages()) {
        for (FocusTheme theme : kAllThemes) {
            const QImage image = renderGalleryPage(page, theme);
            ASSERT_FALSE(image.isNull()) << page.name.toStdString();
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(dir, page.name, QString::fromLatin1(themeName(theme)));
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
    }
}
