/*
 * Checks how the overview of installed beans is gathered, laid out, shown and exported. Gathering
 * turns the catalogue and the data files into a listing with beans ahead of CPUs; the grid is
 * filled from that listing and the user's choices, and hints and the HTML page are made from the
 * grid. The presenter joins these steps to a view, while the settings carry the choices from one
 * opening to the next. Catalogue, environment and settings are shared by the whole program, so a
 * test that changes them resets or restores them before it ends.
 */
#include "cpu/bean_manager.h"

#include "cpu/cpu_families.h"
#include "cpu/i_update_run_shell.h"
#include "cpu/sample_cpu_fixture.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "foundation/ks_sts.h"
#include "foundation/undo_queue.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/project.h"

#include "items/items_test_support.h"
#include "support/recording_project_windows.h"
#include "support/recording_responder.h"
#include "support/scripted_cpu_views.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// The progress window as the gathering drives it, one line per call.
class TRecordingProgress final : public IUpdateRunShell {
public:
    // The overrides without a body of their own work leave no line, so the recorded calls are
    // those of the progress window alone.
    [[nodiscard]] bool OverviewOpen() const override { return false; }
    void Beep() override {}
    void BeginBusy(std::string_view) override {}
    void EndBusy() override {}
    void HideWindows() override {}
    void ShowWindows() override {}
    // Joins the arguments with "|", as in "Show Beans Overview|Gathering information|4|2", so one
    // string holds the whole call.
    void ShowProgress(std::string_view caption, std::string_view label, int maximum,
                      int stages) override {
        calls.push_back("Show " + std::string(caption) + "|" + std::string(label) + "|" +
                        std::to_string(maximum) + "|" + std::to_string(stages));
    }
    void SetProgressMax(int maximum) override { calls.push_back("Max " + std::to_string(maximum)); }
    void ProgressStep(int position) override {
        calls.push_back("Step " + std::to_string(position));
    }
    void SetProgressStage(int stage) override { calls.push_back("Stage " + std::to_string(stage)); }
    void CloseProgress() override { calls.emplace_back("Close"); }
    bool SetAskBeforeRenaming(bool) override { return false; }
    void RebuildProjectTree() override {}

    std::vector<std::string> calls;
};

TEST(BeanManager, InfoLinesOfTheDescriptionFile) {
    // Longer than the 256 characters the grid shows. The text is expected whole here, because the
    // cutting belongs to the grid and not to the reading.
    const std::string longText(300, 'x');
    // Levels 0, 1 and 2 are shown and level 6 is hidden; the group of 3.3.2020, which has no
    // level, gives no line. Groups with equal version, date and author are told apart by a suffix
    // from the second on: the three of 4.4.2020 end in nothing, "/0" and "/1". The written "\n" in
    // a comment becomes a space, and a period is added where none stands. The section ends at
    // "[_end_]", so the later "[Revisions]" with 5.5.2020 is not read.
    const TLines file{"[TimerInt]",
                      "Author=A. Smith", // before Description: the forward search passes it
                      "Description=" + longText,
                      "Version=02.10",
                      "Author=late",
                      "[Other]",
                      "revDate=ignored",
                      "[Revisions]",
                      "revDate=1.1.2020",
                      "revVer=01.00",
                      "revLvl=1",
                      "revAuthor=ann",
                      "revComment=first\\nline",
                      "revDate=1.1.2020",
                      "revVer=01.00",
                      "revLvl=2",
                      "revAuthor=ann",
                      "revDate=2.2.2020",
                      "revLvl=6",
                      "revComment=hidden",
                      "revDate=3.3.2020",
                      "revAuthor=nobody",
                      "revDate=4.4.2020",
                      "revLvl=0",
                      "revComment=ends with period.",
                      "revDate=4.4.2020",
                      "revLvl=0",
                      "revDate=4.4.2020",
                      "revLvl=0",
                      "[_end_]",
                      "[Revisions]",
                      "revDate=5.5.2020",
                      "revLvl=0"};
    // The section is found although the name is given in another case. The status text is the
    // caller's and is placed behind the description.
    const TLines lines = BeanInfoLines(file, "timerint", "full source");
    // Fields are found only in their order: "Author=late" stands after "Version", which is then
    // not found; a group without a comment takes the next one in the section (the hidden
    // group's), and the search passes over that group.
    EXPECT_EQ(lines,
              (TLines{"Description=" + longText, "Status=full source", "Author=late",
                      "Revision=ver.01.00: 1.1.2020 by ann", "RevisionComment=first line.",
                      "Revision=ver.01.00: 1.1.2020 by ann /0", "RevisionComment=hidden.",
                      "Revision=4.4.2020 by unknown author", "RevisionComment=ends with period.",
                      "Revision=4.4.2020 by unknown author /0",
                      "Revision=4.4.2020 by unknown author /1"}));
    // Without a description in the section the result is empty, and even the caller's status is
    // left out.
    EXPECT_TRUE(BeanInfoLines(file, "Other", "x").empty());
}

// Four entries that cover the cases of the filters: TimerInt has two drivers in the first
// directory, BitIO has one in the second, Plain has none, and Davez is a CPU with a database
// version. The three beans come first, which fits the count of 3 passed along with them.
std::vector<TBeanInfo> SampleInfos() {
    TBeanInfo timer{"TimerInt",
                    false,
                    {"Description=Timer <&\"> int", "Status=full source", "Revision=r1",
                     "RevisionComment=why."},
                    {},
                    {}};
    // One inner list for each driver directory, in the order of the directories. A "DRIVER=" line
    // starts a driver, and the lines up to the next one belong to it, so Common.drv has no
    // information of its own.
    timer.driverLines = {{"DRIVER=TimerInt.drv", "Version=1", "Revision=d1",
                          "RevisionComment=fixed.", "Init.Date=today", "DRIVER=Common.drv"},
                         {}};
    TBeanInfo bit{"BitIO", false, {"Status=none"}, {{}, {"DRIVER=BitIO.drv"}}, {}};
    TBeanInfo none{"Plain", false, {}, {{}, {}}, {}};
    TBeanInfo cpu{"Davez", true, {"Description=A CPU"}, {{}, {}}, "1.2"};
    return {timer, bit, none, cpu};
}
// The order must match the inner lists of driverLines. Captions are made from these names without
// the backslash and in capitals, as in "OTHER".
const std::vector<std::string> SampleDirs{"Beans\\", "Other\\"};

// Includes the heading in row 0, so an index into the result is the row number of the grid.
std::vector<std::string> Column(const TBeanGrid& grid, int column) {
    std::vector<std::string> out;
    for (int r = 0; r < grid.RowCount(); ++r) {
        out.push_back(grid.Cell(r, column));
    }
    return out;
}

// Runs each filter over the same four entries and compares the name column and, where one is
// expected, the driver column.
TEST(BeanManager, FilterTable) {
    using TC = TBeanGridChoices;
    struct TRow {
        const char* name;
        TC choices;
        std::vector<std::string> names;
        std::vector<std::string> drivers; // empty: no Drivers column
    };
    TC beansOnly;
    beansOnly.beanType = TC::TBeanType::BeansOnly;
    TC cpusOnly;
    cpusOnly.beanType = TC::TBeanType::CpusOnly;
    TC otherDir;
    // An index into the directories, so 1 stands for "Other". The settings test shows -1 as the
    // value for all directories.
    otherDir.driverDir = 1;
    // Both hiding variants start from the one-directory choice, so having a driver means having
    // one in "Other". BitIO passes the first variant, and the remaining three entries pass the
    // second.
    TC hideWithout = otherDir;
    hideWithout.implementation = TC::TImplementation::HideWithout;
    TC hideWith = otherDir;
    hideWith.implementation = TC::TImplementation::HideWith;
    TC noDrivers;
    noDrivers.drivers = false;
    // An entry takes as many rows as its longest column needs, and a blank row separates it from
    // the next, with none after the last. TimerInt has two rows of information and two drivers, so
    // it fills rows 1 and 2, row 3 separates, and BitIO starts at row 4. A bean with drivers
    // elsewhere reads "no OTHER driver", one without any reads "no driver".
    const std::vector<TRow> rows{
        {"all",
         {},
         {"BEANS", "TimerInt", "", "", "BitIO", "", "Plain", "", "Davez", ""},
         {"Drivers", "TimerInt.drv", "Common.drv", "", "BitIO.drv", "", "no driver", "",
          "no driver", ""}},
        {"beans_only", beansOnly, {"BEANS", "TimerInt", "", "", "BitIO", "", "Plain"}, {}},
        {"cpus_only", cpusOnly, {"BEANS", "Davez", ""}, {}},
        {"one_directory",
         otherDir,
         {"BEANS", "TimerInt", "", "", "BitIO", "", "Plain", "", "Davez", ""},
         {"Drivers", "no OTHER driver", "", "", "BitIO.drv", "", "no driver", "", "no driver", ""}},
        {"hide_without", hideWithout, {"BEANS", "BitIO"}, {"Drivers", "BitIO.drv"}},
        {"hide_with", hideWith, {"BEANS", "TimerInt", "", "", "Plain", "", "Davez", ""}, {}},
        {"no_drivers",
         noDrivers,
         {"BEANS", "TimerInt", "", "", "BitIO", "", "Plain", "", "Davez", ""},
         {}},
    };
    for (const TRow& row : rows) {
        // Names the row in a failure message, as all rows share the same two checks.
        SCOPED_TRACE(row.name);
        const TBeanGrid grid = FillBeanGrid(SampleInfos(), 3, SampleDirs, row.choices);
        EXPECT_EQ(Column(grid, 0), row.names);
        if (!row.drivers.empty()) {
            EXPECT_EQ(Column(grid, grid.driversColumn), row.drivers);
        }
    }
}

// Fills the same entries at two levels of detail and follows how lines move to other rows and
// where a hint replaces text that has no row.
TEST(BeanManager, InfoLevelsAndCpuVersion) {
    TBeanGridChoices choices;
    // Driver information is off by default; switching it on adds column 3 behind the names, the
    // bean information and the drivers.
    choices.driverInfo = TBeanGridChoices::TLevel::Basic;
    TBeanGrid grid = FillBeanGrid(SampleInfos(), 3, SampleDirs, choices);
    EXPECT_EQ(grid.beanInfoColumn, 1);
    EXPECT_EQ(grid.driverInfoColumn, 3);
    EXPECT_EQ(grid.Cell(0, 3), "Driver Info");
    EXPECT_EQ(grid.Cell(1, 1), "Timer <&\"> int");
    // The description loses its "Description=" in the cell, while the status line keeps its key.
    EXPECT_EQ(grid.Cell(2, 1), "Status=full source");
    EXPECT_EQ(grid.Cell(3, 1), "");
    // At the basic level TimerInt.drv shows its version alone, so it needs one row and Common.drv
    // follows in row 2.
    EXPECT_EQ(grid.Cell(1, 3), "Version=1");
    EXPECT_EQ(grid.Cell(2, 2), "Common.drv");
    choices.beanInfo = TBeanGridChoices::TLevel::All;
    choices.driverInfo = TBeanGridChoices::TLevel::All;
    choices.beanType = TBeanGridChoices::TBeanType::All;
    grid = FillBeanGrid(SampleInfos(), 3, SampleDirs, choices);
    EXPECT_EQ(Column(grid, 3)[1], "Version=1");
    EXPECT_EQ(Column(grid, 3)[2], "Revision=d1");
    // TimerInt.drv now takes rows 1 to 3 for version, revision and date, which moves Common.drv
    // down to row 4. The comment of the revision gets no row and is reached through the hint.
    EXPECT_EQ(Column(grid, 3)[3], "Init.Date=today");
    EXPECT_EQ(Column(grid, 2)[4], "Common.drv");
    EXPECT_EQ(grid.Cell(3, 1), "Revision=r1");
    // Davez is the last entry, and the database version is the last of its rows, so it stands in
    // the last row of the grid.
    const std::vector<std::string> cpu = Column(grid, 1);
    EXPECT_EQ(cpu[cpu.size() - 1], "CPU DB version: 1.2");

    // Hints.
    EXPECT_EQ(BeanGridHint(grid, SampleInfos(), 1, 0),
              "Description=Timer <&\"> int\rStatus=full source");
    // The arguments are the row and then the column. A revision cell answers with its comment,
    // while a name or driver cell gives its lines joined by "\r", without the revisions.
    EXPECT_EQ(BeanGridHint(grid, SampleInfos(), 3, 1), "why.");
    EXPECT_EQ(BeanGridHint(grid, SampleInfos(), 2, 3), "fixed.");
    EXPECT_EQ(BeanGridHint(grid, SampleInfos(), 1, 2), "Version=1\rInit.Date=today");
    EXPECT_EQ(BeanGridHint(grid, SampleInfos(), 1, 1), ""); // the description shows whole
    EXPECT_EQ(BeanGridHint(grid, SampleInfos(), 5, 0), ""); // the separator row
}

TEST(BeanManager, LongDescriptionIsCutWithItsHint) {
    const std::string text(300, 'd');
    std::vector<TBeanInfo> infos{{"B", false, {"Description=" + text}, {}, {}}};
    const TBeanGrid grid = FillBeanGrid(infos, 1, {}, {});
    // From 300 characters the cell keeps the first 256 and adds three dots. The hint then gives
    // the full text, whereas a description that fits has no hint.
    EXPECT_EQ(grid.Cell(1, 1), text.substr(0, 256) + "...");
    EXPECT_EQ(BeanGridHint(grid, infos, 1, 1), text);
}

// Compares the whole page as one string, so the frame around the table, the line ends and the
// escaped cells are all covered.
TEST(BeanManager, HtmlEscapesTheCells) {
    TBeanGridChoices choices;
    // Switching the drivers off leaves two columns, which keeps the expected table to one heading
    // row and one bean.
    choices.drivers = false;
    // The characters "&", "<" and the quotation mark appear in the name and the description, since
    // both columns must be escaped.
    std::vector<TBeanInfo> infos{{"A&B", false, {"Description=x < y \"q\""}, {}, {}}};
    const TBeanGrid grid = FillBeanGrid(infos, 1, {}, choices);
    // The version and the date are passed in, so the page does not depend on the day of the run.
    const std::string html = BeanGridHtml(grid, "1.0", "13.12.2026");
    EXPECT_EQ(html,
              "<html>\r\n"
              "<head><title>Installed Beans Overview</title></head>\r\n"
              "<body bgcolor=\"#FFFFCC\">\r\n"
              "<table width=\"100%\">\r\n"
              "<tr><td bgcolor=\"#005BA2\"><b><font color=\"#FFFFFF\" size=\"5\">Installed Beans "
              "Overview</font></b></td></tr>\r\n"
              "<tr><td><i><font size=\"4\" color=\"#005BA2\">List of installed beans with "
              "optional information about bean, drivers and typical settings</font></i></td></tr>"
              "\r\n"
              "</table>\r\n"
              "<P><center>\r\n"
              "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n"
              "<tr><th>BEANS</th><th>Bean Info</th></tr>\r\n"
              "<tr><th>A&amp;B</th><td>x &lt; y &quot;q&quot;</td></tr>\r\n"
              "</table>\r\n"
              "</center>\r\n"
              "<P><small><i>This page was generated by \"Dadarev Studio 1.0\" according to the "
              "user settings. 13.12.2026</i></small>\r\n"
              "</body>\r\n"
              "</html>\r\n");
}

class TRecordingBeanView final : public IBeanManagerView {
public:
    // Keeps the number of rows, heading included, which is enough to tell one filter from another
    // and shows how often the view was filled.
    void ShowGrid(const TBeanGrid& grid) override { shown.push_back(grid.RowCount()); }
    std::vector<int> shown;
};

TEST(BeanManager, PresenterKeepsTheOverviewOpen) {
    TRecordingBeanView view;
    EXPECT_FALSE(BeanManagerOpen());
    {
        // The presenter lives in this inner block because its lifetime is what marks the overview
        // as open. The list {2, 1} counts the includes for each directory; both counts are above
        // zero, so both are offered.
        TBeanManagerPresenter presenter(view, SampleInfos(), 3, SampleDirs, {2, 1});
        EXPECT_TRUE(BeanManagerOpen());
        EXPECT_EQ(presenter.DriverDirItems(),
                  (std::vector<std::pair<std::string, int>>{{"BEANS", 0}, {"OTHER", 1}}));
        TBeanGridChoices choices;
        choices.beanType = TBeanGridChoices::TBeanType::CpusOnly;
        presenter.SetChoices(choices);
        // The grid is shown once by the constructor with all 10 rows and once more after the new
        // choices, with the heading and the two rows of Davez.
        EXPECT_EQ(view.shown, (std::vector<int>{10, 3}));
        // Row 2 is the second row of Davez, where the name cell is blank; the row must still lead
        // to its bean.
        EXPECT_EQ(presenter.BeanOfRow(2), "Davez");
    }
    // Leaving the block destroyed the presenter, and that alone closes the overview.
    EXPECT_FALSE(BeanManagerOpen());
}

// A directory counts for the Drivers menu by the includes that name it, so one whose driver
// file is missing is still offered; a directory nothing includes from is not.
TEST(BeanManager, TheDriversMenuOffersADirectoryWhoseIncludedDriverIsMissing) {
    test::TTestDataRoots roots;
    ResetCatalogue();
    ResetEnvironment();
    // No CPU model is installed, so the listing holds the one bean and nothing else.
    Environment().CpuModelStates.fill(CpuModelNotInstalled);
    // The lists are optional values and must exist before an entry can be added to one of them.
    Catalogue().InstalledBeans.emplace();
    Catalogue().InstalledCpus.emplace();
    Catalogue().InstalledBeans->push_back(
        TCatalogueEntry{"TimerInt", std::make_unique<TSavedCompDescr>(nullptr)});
    roots.WriteInstalled("Beans/TimerInt/TimerInt.bean", "[TimerInt]\r\nDescription=T\r\n");
    // The files serve to create their directories, as a directory without any file could not be
    // set up this way.
    roots.WriteInstalled("Drivers/Beans/keep", "");
    roots.WriteInstalled("Drivers/Other/keep", "");
    roots.WriteInstalled("Drivers/Unused/keep", "");
    // Two includes count for "Other", although one writes it in small letters and neither file
    // exists. "Elsewhere" has no directory under Drivers, so its include is not counted anywhere.
    roots.WriteInstalled("Drivers/TimerInt.src", "%include Other\\Missing.%DriverExtension\r\n"
                                                 "%include other\\Gone.drv\r\n"
                                                 "%include Elsewhere\\X.drv\r\n");
    TBeanListing listing = GatherBeanInformation({});
    ASSERT_EQ(listing.infos.size(), 1u);
    ASSERT_EQ(listing.dirs, (std::vector<std::string>{"Beans\\", "Other\\", "Unused\\"}));
    // Runs parallel to the directories: none for "Beans", two for "Other", none for "Unused".
    EXPECT_EQ(listing.dirIncludes, (std::vector<int>{0, 2, 0}));
    TRecordingBeanView view;
    // The information is moved out of the listing, while the count, the directories and the
    // includes are still read from it in the same call. They are separate members and are not
    // touched by the move.
    const TBeanManagerPresenter presenter(view, std::move(listing.infos), listing.beanCount,
                                          listing.dirs, listing.dirIncludes);
    // The number beside the caption is the position in the list of directories, not in the menu,
    // so it stays 1 although "OTHER" is the sole item.
    EXPECT_EQ(presenter.DriverDirItems(), (std::vector<std::pair<std::string, int>>{{"OTHER", 1}}));
    ResetCatalogue();
    ResetEnvironment();
}

// Puts four entries into the catalogue of which two may be listed, then repeats the gathering with
// a progress window, once to the end and once cancelled.
TEST(BeanManager, GathersTheListedEntries) {
    test::TTestDataRoots roots;
    ResetCatalogue();
    ResetEnvironment();
    Environment().CpuModelStates.fill(CpuModelNotInstalled);
    // Enables a single model, so the second CPU added below is in the catalogue but must not be
    // listed.
    Environment().CpuModelStates[0] = CpuModelInstalled;
    Catalogue().InstalledBeans.emplace();
    Catalogue().InstalledCpus.emplace();
    // An entry marked as merged gets a list of peripheral families. That marks "Init_" as one the
    // overview leaves out, although it is in the catalogue.
    const auto add = [](std::optional<TCatalogueList>& list, std::string name, bool merged) {
        auto descr = std::make_unique<TSavedCompDescr>(nullptr);
        if (merged) {
            descr->PeripheralFamilies = std::vector<std::string>{"F1"};
        }
        list->push_back(TCatalogueEntry{std::move(name), std::move(descr)});
    };
    add(Catalogue().InstalledBeans, "TimerInt", false);
    add(Catalogue().InstalledBeans, "Init_", true);
    add(Catalogue().InstalledCpus, GetCompTypeName(0), false);
    add(Catalogue().InstalledCpus, GetCompTypeName(1), false); // its model is not enabled
    // TimerInt.bean has no revisions section, so its information is the description and the
    // status.
    roots.WriteInstalled("Beans/TimerInt/TimerInt.bean",
                         "[TimerInt]\r\nDescription=Periodic interrupt\r\n");
    roots.WriteInstalled("Drivers/Beans/keep", "");
    const TBeanListing listing = GatherBeanInformation({});
    ASSERT_EQ(listing.infos.size(), 2u);
    // Counts the beans without the CPU, so it is also the index of the first CPU in the list.
    EXPECT_EQ(listing.beanCount, 1);
    EXPECT_EQ(listing.infos[0].beanLines,
              (TLines{"Description=Periodic interrupt", "Status=full source"}));
    EXPECT_TRUE(listing.infos[1].isCpu);
    EXPECT_EQ(listing.infos[1].name, GetCompTypeName(0));
    EXPECT_EQ(listing.dirs, (std::vector<std::string>{"Beans\\"}));
    EXPECT_FALSE(listing.cancelled);

    // The progress window over the listed entries in two stages; a Cancel stops the reading
    // after the current entry and still closes the window.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        TRecordingProgress progress;
        TGatherOptions options;
        options.caption = "Beans Overview";
        options.progress = &progress;
        int asked = 0;
        // Agrees at the second question, after one entry has been read. In the run without a
        // cancel the counter is not touched and the answer stays no.
        options.cancelled = [&asked, cancel] { return cancel && ++asked == 2; };
        const TBeanListing read = GatherBeanInformation(options);
        EXPECT_EQ(read.cancelled, cancel);
        // Each listed entry is one step of the first stage. The position goes back to 0 before the
        // second stage begins, which has no steps of its own here as there are no driver files to
        // read.
        const std::vector<std::string> whole = {"Show Beans Overview|Gathering information|4|2",
                                                "Max 2",
                                                "Stage 1",
                                                "Step 1",
                                                "Step 2",
                                                "Step 0",
                                                "Stage 2",
                                                "Close"};
        // The cancelled run has no step for the second entry and no second stage, but "Close" is
        // still there, so the window does not stay on the screen.
        const std::vector<std::string> stopped = {"Show Beans Overview|Gathering information|4|2",
                                                  "Max 2", "Stage 1", "Step 1", "Close"};
        EXPECT_EQ(progress.calls, cancel ? stopped : whole);
    }
    ResetCatalogue();
    ResetEnvironment();
}

// While the overview gathers, the bean selector does not rebuild, the peripheral inspector
// computes nothing, and the global record and the project's record keep the Errors window, the
// KSSL folder and the tree quiet; all of it comes back at the end, also when an error leaves.
TEST(BeanManager, GatheringKeepsTheProgramQuiet) {
    // Looks at the quiet marks from within a gathering and again after it, once for a normal end
    // and once for an exception.
    test::TTestDataRoots roots;
    ResetCatalogue();
    Catalogue().InstalledBeans.emplace();
    Catalogue().InstalledBeans->push_back({"TimerInt", std::make_unique<TSavedCompDescr>(nullptr)});
    // The global record has to exist before the gathering can mark it; it is released again at the
    // end of the test.
    InitGlobalStatus();
    test::TItemsEnv env;
    test::TRecordingBeanWindows selector;
    test::TScriptedCpuViews views;
    // Writes the three marks one after the other, so "111" means each was raised once and "000"
    // that all are back.
    const auto quiet = [](const TKS_Sts& record) {
        return std::to_string(record.ErrorsWindowQuiet) + std::to_string(record.KsslFolderQuiet) +
               std::to_string(record.TreeRefreshQuiet);
    };
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        // Removes the calls of the round before, so that each round compares one lock and one
        // unlock.
        selector.calls.clear();
        views.calls.clear();
        TGatherOptions options;
        options.status = &env.Status();
        std::vector<std::string> during;
        // The question about a cancel is asked while the gathering runs, which makes it the place
        // to look at the state from inside. The result is replaced at each question, so the last
        // one counts.
        options.cancelled = [&] {
            during = {quiet(*GlobalStatus()), quiet(env.Status())};
            during.insert(during.end(), selector.calls.begin(), selector.calls.end());
            during.insert(during.end(), views.calls.begin(), views.calls.end());
            // An exception from the callback stands for an error in the middle of the gathering.
            // It comes after the state was taken down, so both rounds can compare the same text.
            if (fails) {
                throw std::runtime_error("broken");
            }
            return false;
        };
        if (fails) {
            EXPECT_THROW((void)GatherBeanInformation(options), std::runtime_error);
        } else {
            (void)GatherBeanInformation(options);
        }
        // First the global record, then the project's record, then the selector and the inspector,
        // in the order the callback collected them. Each is locked once and not yet unlocked.
        EXPECT_EQ(during, (std::vector<std::string>{"111", "111", "LockUpdates 1",
                                                    "LockPrphInspectorUpdate 1"}));
        // These checks follow both ways out, so the marks must be taken back while an exception
        // passes as well.
        EXPECT_EQ(quiet(*GlobalStatus()), "000");
        EXPECT_EQ(quiet(env.Status()), "000");
        EXPECT_EQ(selector.calls, (std::vector<std::string>{"LockUpdates 1", "LockUpdates 0"}));
        EXPECT_EQ(views.calls, (std::vector<std::string>{"LockPrphInspectorUpdate 1",
                                                         "LockPrphInspectorUpdate 0"}));
    }
    DoneGlobalStatus();
    ResetCatalogue();
}

TEST(BeanManager, SettingsKeepTheViewChoicesBetweenOpenings) {
    // A reference to the settings of the whole program. The copy below brings them back at the
    // end, so other tests do not see the values used here.
    TBeanManagerSettings& settings = BeanManagerSettings();
    const TBeanManagerSettings before = settings;
    settings = {{10, 20, 610, 420}, "&all", "BEANS", "&basic"};
    for (const bool placementOnly : {false, true}) {
        SCOPED_TRACE(placementOnly);
        TLines lines;
        SaveBeanManagerSettings(lines, placementOnly);
        // The placement takes one line, and the three captions add one each.
        EXPECT_EQ(lines.size(), placementOnly ? 1U : 4U);
        const TBeanManagerSettings saved = settings;
        // Clears the settings between saving and loading, so that a value found afterwards must
        // have come from the lines.
        settings = {};
        // Saving does not write the end of the section; it is added here for the loading to stop
        // at.
        lines.emplace_back("[_end_]");
        int cursor = 0;
        LoadBeanManagerSettings(lines, cursor, {1024, 768});
        EXPECT_EQ(settings.rect.right, 610);
        EXPECT_EQ(settings.beanInfoFilter, placementOnly ? "" : saved.beanInfoFilter);
        if (placementOnly) {
            // A user layout's section keeps the choices the program has.
            settings.driverFilter = "OTHER";
            // The first load moved the cursor on, so it is set back to read the same section
            // again.
            cursor = 0;
            LoadBeanManagerSettings(lines, cursor, {1024, 768});
            EXPECT_EQ(settings.driverFilter, "OTHER");
        }
        // Loading the placement alone left the captions changed, and the next round needs the full
        // set again.
        settings = saved;
    }
    // The saved captions stand in the order bean information, driver, driver information. The
    // expected fields behind them name the two levels first and then the driver column.
    struct TRow {
        std::string name;
        TBeanManagerSettings saved;
        TBeanGridChoices::TLevel beanInfo, driverInfo;
        bool drivers;
    };
    using L = TBeanGridChoices::TLevel;
    // A caption that is empty or unknown falls back to the default, which is Basic for the bean,
    // None for the driver information, and drivers shown. The caption "&none" in the middle
    // switches the driver column off.
    const TRow rows[] = {
        {"nothing_saved", {}, L::Basic, L::None, true},
        {"levels", {{}, "&all", "&none", "&basic"}, L::All, L::Basic, false},
        // The Drivers menu has no directory items yet when the saved captions are applied.
        {"saved_directory_keeps_all", {{}, "&none", "BEANS", "&all"}, L::None, L::All, true},
        {"unknown_caption", {{}, "&most", "&all", "most"}, L::Basic, L::None, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TBeanGridChoices choices = ChoicesOfSettings(row.saved);
        EXPECT_EQ(choices.beanInfo, row.beanInfo);
        EXPECT_EQ(choices.driverInfo, row.driverInfo);
        EXPECT_EQ(choices.drivers, row.drivers);
        EXPECT_EQ(choices.driverDir, -1);
    }
    // The opposite direction: choices become captions again. Directory 1 turns into "OTHER",
    // without its backslash and in capitals.
    TBeanGridChoices chosen;
    chosen.driverDir = 1;
    chosen.beanInfo = L::All;
    TBeanManagerSettings stored;
    StoreChoiceCaptions(chosen, {"Beans\\", "Other\\"}, stored);
    EXPECT_EQ(stored.driverFilter, "OTHER");
    EXPECT_EQ(stored.beanInfoFilter, "&all");
    EXPECT_EQ(stored.driverInfoFilter, "&none");
    // Hidden drivers take precedence over the directory, which is still 1. The empty list of
    // directories must therefore not be indexed.
    chosen.drivers = false;
    StoreChoiceCaptions(chosen, {}, stored);
    EXPECT_EQ(stored.driverFilter, "&none");
    settings = before;
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// Opened with Left Alt and Right Shift held, the overview makes a CPU bean of every listed CPU:
// its database version becomes a last row of the CPU's information.
TEST(BeanManager, ComputeModeAddsTheCpuDatabaseVersion) {
    // The classes must be registered first, since both the sample and the compute mode create a
    // CPU bean.
    RegisterBeanItemClasses();
    RegisterCpuBeanClasses();
    test::TItemsEnv env;
    test::TRecordingResponder responder;
    const test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    ResetCatalogue();
    ResetEnvironment();
    Environment().CpuModelStates[static_cast<std::size_t>(FindCpuModelIndex("Davez"))] =
        CpuModelInstalled;
    Catalogue().InstalledBeans.emplace();
    Catalogue().InstalledCpus.emplace();
    // The entry has no description object, and gathering must manage without one.
    Catalogue().InstalledCpus->push_back({"Davez", nullptr});
    // Made separately to learn the version to expect. It must not be empty, or the results with
    // and without compute mode would look the same.
    const auto sample = test::MakeSampleCpu(env.Status());
    ASSERT_NE(sample, nullptr);
    ASSERT_FALSE(sample->GetDBVersion().empty());
    for (const bool compute : {false, true}) {
        SCOPED_TRACE(compute);
        TGatherOptions options;
        options.computeMode = compute;
        options.status = &env.Status();
        const TBeanListing listing = GatherBeanInformation(options);
        ASSERT_EQ(listing.infos.size(), 1U);
        // Both rounds read the same data, so the version can come only from the bean that compute
        // mode makes.
        EXPECT_EQ(listing.infos[0].cpuDbVersion, compute ? sample->GetDBVersion() : "");
        const TBeanGrid grid = FillBeanGrid(listing.infos, listing.beanCount, listing.dirs, {});
        // Searches the whole column, as the row of the version depends on how many lines of
        // information stand before it.
        bool shown = false;
        for (int r = 0; r < grid.RowCount(); ++r) {
            shown = shown || grid.Cell(r, grid.beanInfoColumn).starts_with("CPU DB version: ");
        }
        EXPECT_EQ(shown, compute);
    }
    // Creating the beans must not have shown a message to the user.
    EXPECT_TRUE(responder.texts.empty());
    ResetCatalogue();
    ResetEnvironment();
}

// The overview lists what the data files say, whatever the project's target CPU: gathering it,
// the CPU beans of compute mode included, leaves the project's target CPU, its undo steps and
// its modified mark as they were.
TEST(BeanManager, GatheringLeavesTheProjectAsItWas) {
    RegisterBeanItemClasses();
    RegisterCpuBeanClasses();
    test::TItemsEnv env;
    test::TRecordingResponder responder;
    const test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    ResetCatalogue();
    ResetEnvironment();
    Environment().CpuModelStates[static_cast<std::size_t>(FindCpuModelIndex("Davez"))] =
        CpuModelInstalled;
    Catalogue().InstalledBeans.emplace();
    Catalogue().InstalledCpus.emplace();
    Catalogue().InstalledCpus->push_back({"Davez", nullptr});
    TGatherOptions options;
    options.computeMode = true;
    options.status = &env.Status();
    // The listing without a project serves as the measure: the one taken with a project open must
    // give the same version and driver lines.
    const TBeanListing withoutProject = GatherBeanInformation(options);
    {
        // The project lives in an inner block, so it is gone before the catalogue and the
        // environment are reset.
        test::TSampleCpuProject project{env.Status()};
        TComp* const cpu = project.AddSampleCpu();
        ASSERT_NE(cpu, nullptr);
        // Cleared after the CPU was added, so a mark found later can come only from the gathering.
        project.SetModifiedFlag(false);
        // Kept as a pointer, because the same object must still be the target afterwards; an equal
        // CPU made anew would not do.
        const TCpu* const model = env.Status().Cpu;
        ASSERT_NE(model, nullptr);
        // The position and the caption are both kept, since a step that was added and undone again
        // could leave one of them as it was.
        const int undoStep = env.Status().UndoQueue->Current();
        const std::string undoCaption = env.Status().UndoQueue->UndoCaption();
        const TBeanListing listing = GatherBeanInformation(options);
        ASSERT_EQ(listing.infos.size(), withoutProject.infos.size());
        EXPECT_EQ(listing.infos[0].cpuDbVersion, withoutProject.infos[0].cpuDbVersion);
        EXPECT_EQ(listing.infos[0].driverLines, withoutProject.infos[0].driverLines);
        // Compute mode makes CPU beans of its own while the project's CPU is the target. None of
        // them may take its place or disable it.
        EXPECT_EQ(project.TargetCpuBean(), cpu);
        EXPECT_TRUE(cpu->GetEnabled());
        EXPECT_EQ(env.Status().Cpu, model);
        EXPECT_FALSE(project.Modified());
        EXPECT_EQ(env.Status().UndoQueue->Current(), undoStep);
        EXPECT_EQ(env.Status().UndoQueue->UndoCaption(), undoCaption);
    }
    EXPECT_TRUE(responder.texts.empty());
    ResetCatalogue();
    ResetEnvironment();
}

} // namespace
} // namespace ds
