// Linked into every test program whose screens use the application's fonts: before the first
// test, the bundled fonts are registered and the text font becomes the default, as the
// start-up does before any screen, so windows in tests draw the texts the app draws.

#include "core/theme/appfonts.h"

#include <gtest/gtest.h>

namespace {

struct AppFontsEnvironment : ::testing::Environment {
    void SetUp() override { kelm::registerAppFonts(); }
};

const auto *const environment = ::testing::AddGlobalTestEnvironment(new AppFontsEnvironment);

} // namespace
