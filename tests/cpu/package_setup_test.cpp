/*
 * Loads a real CPU model, renames one pin and checks what SetupPackageView sends to a package
 * view. The recording view keeps the drawing, the pin names and any positions for the checks. The
 * same core is drawn with current names and then with default ones.
 */
#include "cpu/package_setup.h"

#include "cpu/cpu_model_core.h"
#include "devices/universal_model.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace ds {
namespace {

struct TRecordingView final : IPackageView {
    TPackageDrawing Drawing;
    std::map<int, std::string> Names;
    std::map<int, std::pair<int, int>> Positions;
    std::vector<int> Order;
    void SetPackage(const TPackageDrawing& drawing) override { Drawing = drawing; }
    void SetPinName(int pin, std::string_view name) override {
        Names[pin] = std::string(name);
        // The map sorts by pin, so the order of the calls has to be kept separately.
        Order.push_back(pin);
    }
    void SetPinPosition(int pin, int x, int y) override { Positions[pin] = {x, y}; }
};

TEST(PackageSetup, DrawsThePackageAndNamesEveryPin) {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TNullCpuModelHost loaderHost{core.Data()};
    TUniversalModel(core.Data(), loaderHost).LoadFullModel("_Davez");
    core.ModelLoaded();
    // PD3 sits on pin 1 of this package, which is why the checks below read Names[1].
    core.NameSet("PD3", "Button");
    core.NameBuild();

    TRecordingView view;
    SetupPackageView(core, 2, "Davez", false, &view);
    EXPECT_EQ(view.Drawing.Orientation, 2);
    EXPECT_EQ(view.Drawing.Name, "ATmega328P");
    // A classic package (TQFP-32): its pins are placed by the sides, not by ball.
    EXPECT_EQ(view.Drawing.Params.PackageType, 0);
    EXPECT_EQ(view.Drawing.Params.Pin1Side, 3);
    EXPECT_EQ(view.Drawing.PinCount, 0);
    ASSERT_EQ(view.Names.size(), 32u);
    EXPECT_EQ(view.Order.front(), 32); // from the last pin
    EXPECT_EQ(view.Names[1], "Button");
    EXPECT_TRUE(view.Positions.empty());

    TRecordingView defaults;
    SetupPackageView(core, 0, "Davez", true, &defaults);
    // The core still holds "Button"; the true argument alone brings back the database name.
    EXPECT_EQ(defaults.Names[1], "PD3");
    SetupPackageView(core, 0, "Davez", true, nullptr); // no window: nothing to do
}

} // namespace
} // namespace ds
