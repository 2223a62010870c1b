/*
 * Checks how driver files become information lines and how these are cached. A gatherer reads a
 * driver, follows its includes and appends to the caller's list. Its first argument turns on
 * update mode, in which an optional receiver gets the ready directives and SaveCache writes
 * DrvNfo.cch. A later gatherer answers from that file while the driver's modification time stays
 * the same. CPU beans, marked by a true first argument of GatherDriverInfo, create no cache, but
 * can fall back on it when the driver cannot be read.
 */
#include "environment/driver_info.h"

#include "environment/env_test_support.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Writes the callbacks into one list, so a test can check their order across the different kinds
// as well.
class TRecordingReady final : public IDriverReadyDirectives {
public:
    void Reset(std::string_view) override { calls.emplace_back("Reset"); }
    bool Directive(TReadyKind kind, std::string_view word) override {
        static constexpr std::string_view Kinds[] = {"Cpu", "Device", "Compiler", "Interface"};
        // The enum value indexes Kinds, so the names must stand in the order of TReadyKind.
        calls.push_back(std::string(Kinds[static_cast<int>(kind)]) + " " + std::string(word));
        return true;
    }
    void Mode(std::string_view text) override { calls.push_back("Mode " + std::string(text)); }
    void CloseBlock() override { calls.emplace_back("Close"); }
    std::vector<std::string> calls;
};

// The blocks of Helper.drv and Sub.drv stand inside that of Timer.drv, whose own version and date
// lines close the list. Last Modification comes from the driver's own dates: Timer.drv has
// 03.04.2022 although the included Sub.drv is from 2023. A driver without a date, such as
// Helper.drv, gets 30.12.1899.
const TLines TimerInfo = {"DRIVER=Timer\\Timer.drv",
                          "Status=full source",
                          "Revision=ver.1.0, 1.2.2020 by Ann",
                          "RevisionComment=First version\r\nof the timer",
                          "Revision=ver.1.0, 1.2.2020 by Ann /0",
                          "Revision=ver.1.0, 1.2.2020 by Ann /1",
                          "Author=Ann Author",
                          "Current version=02.00",
                          "Init.Date=3.4.2022",
                          "DRIVER=Common\\Helper.drv",
                          "Status=full source",
                          "Author=Helper",
                          "Last Modification=30.12.1899",
                          "DRIVER=Timer\\Sub.drv",
                          "Status=full source",
                          "Revision=7.7.2023",
                          "RevisionComment=Sub part",
                          "Last Modification=07.07.2023",
                          "Current version=99",
                          "Last Modification=03.04.2022"};

class DriverInfoTest : public ::testing::Test {
protected:
    [[nodiscard]] std::string Cache(std::string_view name) const {
        return JoinPath(DriverCacheFolder(), name);
    }
    test::TFixtureTree tree;
    test::TRecordingResponder responder;
};

TEST_F(DriverInfoTest, DriverHeaderTable) {
    TDriverInfoGatherer gatherer(false, nullptr);
    TLines info;
    EXPECT_TRUE(gatherer.GatherDriverInfo(false, "Timer", "Timer\\Timer.drv", info));
    EXPECT_EQ(info, TimerInfo);
    // Listed already, or missing: nothing more.
    EXPECT_FALSE(gatherer.GatherDriverInfo(false, "Timer", "Timer\\Timer.drv", info));
    EXPECT_FALSE(gatherer.GatherDriverInfo(false, "Timer", "Timer\\Missing.drv", info));
    EXPECT_EQ(info.size(), TimerInfo.size());
    EXPECT_FALSE(FileExists(Cache("DrvNfo.cch")));
}

TEST_F(DriverInfoTest, ScanLimits) {
    struct Row {
        std::string name;
        int ifIndex;     // -1: none
        int recognised;  // index of a recognised line raising the limit, -1: none
        int authorIndex; // where the probe line stands
        bool seen;
    };
    // Without recognised lines the scan covers indexes 0 to 127. A recognised line at 100 moves
    // the end to 164, so 163 is read and 164 is not. A READY line at 100 moves it by 32 to 132, so
    // 131 is still read. An %if at 32 lets the scan go on to the probe at 40; one at 33 ends it.
    for (const Row& row : std::vector<Row>{{"if_at_32_goes_on", 32, -1, 40, true},
                                           {"if_at_33_ends", 33, -1, 40, false},
                                           {"limit_128", -1, -1, 127, true},
                                           {"beyond_128", -1, -1, 128, false},
                                           {"raised_to_163", -1, 100, 163, true},
                                           {"beyond_163", -1, 100, 164, false},
                                           {"device_raises_by_32", -1, -2, 131, true}}) {
        SCOPED_TRACE(row.name);
        TLines lines(200, "body line");
        if (row.ifIndex >= 0) {
            // The leading blanks belong to the test: the %if must be recognised behind them.
            lines[static_cast<std::size_t>(row.ifIndex)] = "  %if defined(X)";
        }
        if (row.recognised >= 0) {
            lines[static_cast<std::size_t>(row.recognised)] = "%define DriverVersion 1";
        }
        // -2 is a further marker beside -1 and puts a READY line at index 100. The gatherer below
        // has no receiver, so the limit must move without one.
        if (row.recognised == -2) {
            lines[100] = "%- READYdevice TMR1";
        }
        lines[static_cast<std::size_t>(row.authorIndex)] = "%define DriverAuthor Probe";
        MakeDirectories(tree.Install("Drivers/Gen"));
        WriteFileAtomic(tree.Install("Drivers/Gen/Probe.drv"), JoinLines(lines));
        // The same path is rewritten for each row; a new gatherer and list keep the driver from
        // counting as listed already.
        TDriverInfoGatherer gatherer(false, nullptr);
        TLines info;
        ASSERT_TRUE(gatherer.GatherDriverInfo(false, "B", "Gen\\Probe.drv", info));
        EXPECT_EQ(std::find(info.begin(), info.end(), "Author=Probe") != info.end(), row.seen);
    }
}

TEST_F(DriverInfoTest, UpdateModeCachesTheRecognisedLines) {
    TRecordingReady ready;
    TLines first;
    {
        // The inner blocks end each gatherer before the next one starts, so the second run can
        // know the first one's lines only from the saved file.
        TDriverInfoGatherer gatherer(true, &ready);
        ASSERT_TRUE(gatherer.GatherDriverInfo(false, "Timer", "Timer\\Timer.drv", first));
        gatherer.SaveCache();
    }
    EXPECT_EQ(first, TimerInfo);
    // The outer driver's Reset comes first and its Close last. The Reset and Close pairs of the
    // two included drivers lie between, ahead of the Device, Mode and Compiler entries.
    const std::vector<std::string> calls = {"Reset",     "Reset",        "Close",
                                            "Reset",     "Close",        "Device TMR0",
                                            "Mode fast", "Compiler gcc", "Close"};
    EXPECT_EQ(ready.calls, calls);
    EXPECT_TRUE(FileExists(Cache("DrvNfo.cch")));
    EXPECT_FALSE(FileExists(Cache("DrvNfoCache.pak")));
    EXPECT_FALSE(FileExists(Cache("DrvNfoCache.pak.index")));

    // The cached lines give the same information while the driver keeps its age, without
    // reading the file (its content no longer matters).
    const std::string driver = tree.Install("Drivers/Timer/Timer.drv");
    // Taken before the rewrite and put back after it, since writing gives the file a new time and
    // the cached lines would then no longer apply.
    const auto modTime = *FileModTimeNs(driver);
    WriteFileAtomic(driver, "%define DriverAuthor Changed\n");
    SetFileModTimeNs(driver, modTime);
    // Emptied so that the second run is compared by itself: the directives must be replayed from
    // the cache in the same order.
    ready.calls.clear();
    TLines second;
    {
        TDriverInfoGatherer gatherer(true, &ready);
        ASSERT_TRUE(gatherer.GatherDriverInfo(false, "Timer", "Timer\\Timer.drv", second));
        gatherer.SaveCache();
    }
    EXPECT_EQ(second, first);
    EXPECT_EQ(ready.calls, calls);

    // A new age reads the file again and replaces the member.
    SetFileModTimeNs(driver, modTime + 86400LL * 1000000000LL);
    TLines third;
    TDriverInfoGatherer gatherer(true, &ready);
    ASSERT_TRUE(gatherer.GatherDriverInfo(false, "Timer", "Timer\\Timer.drv", third));
    // The changed file has no includes and no dates, so the other two drivers' blocks are gone and
    // the date falls back to 30.12.1899.
    EXPECT_EQ(third, (TLines{"DRIVER=Timer\\Timer.drv", "Status=full source", "Author=Changed",
                             "Last Modification=30.12.1899"}));
}

TEST_F(DriverInfoTest, CpuBeansReadNoDirectivesAndNoCache) {
    TRecordingReady ready;
    TDriverInfoGatherer gatherer(true, &ready);
    TLines info;
    ASSERT_TRUE(gatherer.GatherDriverInfo(true, "Davez", "Timer\\Timer.drv", info));
    EXPECT_EQ(info, TimerInfo);
    EXPECT_EQ(std::count(ready.calls.begin(), ready.calls.end(), "Device TMR0"), 0);
    // Update mode is on, yet a gatherer that has read only a CPU bean's driver leaves no cache
    // file.
    gatherer.SaveCache();
    EXPECT_FALSE(FileExists(Cache("DrvNfo.cch")));
}

// A packaged copy of a data file, newer than the plain file, whose package is damaged.
class TDamagedDriverPackage final : public IPackageSet {
public:
    explicit TDamagedDriverPackage(std::string_view relative) : m_key(DataNameKey(relative)) {}
    // Both names are compared as DataNameKey forms them, and the slash in front makes the match
    // start at a folder boundary. The date is packed in the DOS form, with years since 1980 from
    // bit 25, the month from bit 21 and the day from bit 16, so 60, 1 and 1 give 1.1.2040.
    std::optional<std::int32_t> PackagedDate(std::string_view fullName) override {
        // 1.1.2040: newer than any plain file of the test.
        return DataNameKey(fullName).ends_with("/" + m_key)
                   ? std::optional((60 << 25) | (1 << 21) | (1 << 16))
                   : std::nullopt;
    }
    std::string ReadPackaged(std::string_view) override {
        throw std::runtime_error("Package is corrupted");
    }
    std::vector<std::string> PackagedNames() override { return {}; }

private:
    std::string m_key;
};

// A CPU bean's driver that cannot be read now takes the lines the cache kept of it, once the
// cache is open for another bean's driver.
TEST_F(DriverInfoTest, AnUnreadableDriverFallsBackOnTheCacheMember) {
    {
        TDriverInfoGatherer gatherer(true, nullptr);
        TLines info;
        ASSERT_TRUE(gatherer.GatherDriverInfo(false, "Timer", "Timer\\Timer.drv", info));
        gatherer.SaveCache();
    }
    // The layer of the test's roots comes back however the test ends.
    struct TLayerBack {
        // A copy would reset the layer a second time. Declaring the copy constructor, even as
        // deleted, removes the implicit default one, hence the line that brings it back.
        TLayerBack(const TLayerBack&) = delete;
        TLayerBack& operator=(const TLayerBack&) = delete;
        TLayerBack() = default;
        ~TLayerBack() { SetDataFiles(nullptr); }
    } const layerBack;
    SetDataFiles(std::make_unique<TDataFiles>(
        UserDataRoot(), InstallRoot(),
        std::make_unique<TDamagedDriverPackage>("Drivers\\Timer\\Timer.drv")));
    MakeDirectories(tree.Install("Drivers/Gen"));
    WriteFileAtomic(tree.Install("Drivers/Gen/Other.drv"), "%define DriverAuthor Other\n");
    TDriverInfoGatherer gatherer(true, nullptr);
    TLines other; // another bean's driver opens the cache
    ASSERT_TRUE(gatherer.GatherDriverInfo(false, "Other", "Gen\\Other.drv", other));
    TLines info;
    // The lines come from the member saved in the first block; the call succeeds although reading
    // the driver throws.
    EXPECT_TRUE(gatherer.GatherDriverInfo(true, "Davez", "Timer\\Timer.drv", info));
    TLines expected = TimerInfo;
    expected[1] = "Status=full source, compressed"; // the damaged packaged copy is the newer one
    EXPECT_EQ(info, expected);
    EXPECT_EQ(responder.texts, std::vector<std::string>{"Package is corrupted"});
}

TEST_F(DriverInfoTest, DamagedCacheStartsEmpty) {
    MakeDirectories(DriverCacheFolder());
    WriteFileAtomic(Cache("DrvNfo.cch"), "not a package at all");
    TDriverInfoGatherer gatherer(true, nullptr);
    TLines info;
    ASSERT_TRUE(gatherer.GatherDriverInfo(false, "Timer", "Timer\\Timer.drv", info));
    EXPECT_EQ(info, TimerInfo);
    gatherer.SaveCache();
    // The damaged file counts as an empty cache: saving replaces its bytes, and no message is
    // shown.
    EXPECT_NE(ReadFileBytes(Cache("DrvNfo.cch")), "not a package at all");
    EXPECT_TRUE(responder.texts.empty());
}

TEST_F(DriverInfoTest, IncludeChainsAreLimited) {
    MakeDirectories(tree.Install("Drivers/Chain"));
    // D0 includes D1 and so on up to D39, whose target D40 does not exist. The depth limit stops
    // the chain earlier: D33 is the first file refused, and the call still succeeds with one
    // problem noted.
    for (int i = 0; i < 40; ++i) {
        WriteFileAtomic(tree.Install("Drivers/Chain/D" + std::to_string(i) + ".drv"),
                        "%include Chain\\D" + std::to_string(i + 1) + ".drv\n");
    }
    TDriverInfoGatherer gatherer(false, nullptr);
    TLines info;
    ASSERT_TRUE(gatherer.GatherDriverInfo(false, "B", "Chain\\D0.drv", info));
    EXPECT_EQ(gatherer.Problems(), (TLines{"Drivers included too deeply: Chain\\D33.drv"}));
}

TEST(DriverStatus, StatusTexts) {
    test::TTestDataRoots roots;
    // The content is no real driver: the status needs only a plain file that exists, and a missing
    // one gives an empty text.
    roots.WriteInstalled("Drivers/A.drv", "x");
    EXPECT_EQ(GetFileStatusText("Drivers\\A.drv"), "full source");
    EXPECT_EQ(GetFileStatusText("Drivers\\B.drv"), "");
}

} // namespace
} // namespace ds
