#include "private_folders.h"

#include <QApplication>

#include <gtest/gtest.h>

// Widget tests run off screen (QT_QPA_PLATFORM=offscreen, set by ctest).
int main(int argc, char** argv) {
    const PrivateFolders folders;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
