#include "shell/ui/ks_main_panel.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(KS_MainPanel, IsAFixedHeightBarAtLeast450Wide) {
    TKS_MainPanel panel;
    panel.show();
    EXPECT_EQ(panel.windowTitle().toStdString(), "Dadarev Studio");
    EXPECT_EQ(panel.minimumWidth(), 450);
    EXPECT_EQ(panel.minimumHeight(), panel.maximumHeight());
}

} // namespace
} // namespace ds
