#include "support/ui/help_samples.h"
#include "support/ui/window_samples.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace ds {
namespace {

// Every sample builds, shows and paints.
template <typename TSamples> void ExpectEachBuildsAndShows(const TSamples& samples) {
    for (const auto& [name, make] : samples) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QWidget> window = make();
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        EXPECT_FALSE(window->grab().isNull());
    }
}

// The samples of the window gallery.
TEST(WindowSamples, EachBuildsAndShows) {
    ExpectEachBuildsAndShows(test::WindowSamples());
}

// The scenes of the help windows in the window gallery.
TEST(HelpWindowSamples, EachBuildsAndShows) {
    ExpectEachBuildsAndShows(test::HelpWindowSamples());
}

} // namespace
} // namespace ds
