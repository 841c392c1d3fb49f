#include "private_folders.h"
#include "private_x_server.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

// Tests of the X desktop: each run starts its own Xvfb with openbox and ends
// both when it finishes. Listing the tests needs no server.
int main(int argc, char** argv) {
    const PrivateFolders folders;
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
    }
    PrivateXServer server;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!server.startForQt()) {
        return 1;
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    server.stop();
    return rc;
}
