/*
 * Checks how a computer is labelled for its account: a name taken from the host name, and a system
 * read from a Windows version text or a Linux distribution name. Unusable input falls back to a
 * general text.
 */
#include "cloud/device_label.h"

#include <gtest/gtest.h>

namespace quill::cloud {
namespace {

struct WindowsCase {
    const char* version;
    const char* os;
};

class WindowsLabelTest : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsLabelTest, TheBuildNumberNamesTheSystem) {
    EXPECT_EQ(windowsDeviceLabel(QStringLiteral("desk"), QString::fromUtf8(GetParam().version)).os,
              QString::fromUtf8(GetParam().os));
}

// The number after "Build " decides: 21999 is still Windows 10 and 22000 is Windows 11. Wrong
// case, a missing space, no digits or a number too large to read give plain "Windows".
INSTANTIATE_TEST_SUITE_P(
    Versions, WindowsLabelTest,
    ::testing::Values(WindowsCase{"Microsoft Windows [Version 10.0.22631] Build 22631",
                                  "Windows 11"},
                      WindowsCase{"Windows 10 Pro Build 19045", "Windows 10"},
                      WindowsCase{"Build 22000", "Windows 11"},
                      WindowsCase{"Build 21999", "Windows 10"},
                      WindowsCase{"build 22631", "Windows"}, WindowsCase{"Build22631", "Windows"},
                      WindowsCase{"Build x", "Windows"}, WindowsCase{"", "Windows"},
                      WindowsCase{"Build 99999999999999999999999", "Windows"}));

struct NameCase {
    QString host;
    QString expected;
};

TEST(DeviceLabelTest, HostNamesAreTrimmedAndCut) {
    const QString hundred(100, QLatin1Char('h'));
    // The emoji takes two UTF-16 units, the 80th and 81st. Cutting at 80 would leave half of it,
    // so that half goes too and 79 remain.
    const QString surrogateAtTheCut = QString(79, QLatin1Char('a')) + QString::fromUtf8("😀") + "b";
    const NameCase cases[] = {
        {QStringLiteral("  study-desk \n"), QStringLiteral("study-desk")},
        {hundred, hundred.left(80)},
        {surrogateAtTheCut, QString(79, QLatin1Char('a'))},
        {QStringLiteral("   "), QStringLiteral("Linux computer")},
        {QString(), QStringLiteral("Linux computer")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linuxDeviceLabel(c.host, QStringLiteral("Debian GNU/Linux 12")).name, c.expected)
            << c.host.toStdString();
    }
    EXPECT_EQ(windowsDeviceLabel(QString(), QString()).name, QStringLiteral("Windows computer"));
}

TEST(DeviceLabelTest, LinuxNamesTheDistribution) {
    EXPECT_EQ(linuxDeviceLabel(QStringLiteral("desk"), QStringLiteral("Debian GNU/Linux 12")),
              (DeviceLabel{QStringLiteral("desk"), QStringLiteral("Debian GNU/Linux 12")}));
    EXPECT_EQ(linuxDeviceLabel(QStringLiteral("desk"), QStringLiteral(" ")).os,
              QStringLiteral("Linux"));
    // These values depend on the machine running the test, so they are just required to be
    // present.
    EXPECT_FALSE(deviceLabel().name.isEmpty());
    EXPECT_FALSE(deviceLabel().os.isEmpty());
}

}  // namespace
}  // namespace quill::cloud
