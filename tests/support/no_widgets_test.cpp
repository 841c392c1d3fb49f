#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Built into every test program of the platform core and the logic: the process
// has not loaded Qt Gui, Qt Widgets or a device library (multimedia, speech, X11),
// so the code under test does not depend on them.
namespace {

TEST(Layering, LoadsNoWidgetsAndNoDevices) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString loaded = QString::fromUtf8(maps.readAll());
    ASSERT_TRUE(loaded.contains(QStringLiteral("libQt6Core")));
    for (const char* library :
         {"libQt6Gui", "libQt6Widgets", "libQt6Multimedia", "libQt6TextToSpeech", "libX11"}) {
        EXPECT_FALSE(loaded.contains(QString::fromLatin1(library))) << library;
    }
}

}  // namespace
