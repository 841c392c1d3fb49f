#include "private_folders.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests of code that uses Qt's event loop need an application object.
int main(int argc, char** argv) {
    const PrivateFolders folders;
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
