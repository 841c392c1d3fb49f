/*
 * Runs the program's GoogleTest tests without creating a Qt application object.
 */
#include "private_folders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const PrivateFolders folders;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
