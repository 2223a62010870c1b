#include "support/ui/window_samples.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace ds {
namespace {

// Every sample of the window gallery builds, shows and paints.
TEST(WindowSamples, EachBuildsAndShows) {
    for (const auto& [name, make] : test::WindowSamples()) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QWidget> window = make();
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        EXPECT_FALSE(window->grab().isNull());
    }
}

} // namespace
} // namespace ds
