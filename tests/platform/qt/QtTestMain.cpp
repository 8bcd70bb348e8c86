#include "Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The window tests need the application object, on a screen of their own.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
