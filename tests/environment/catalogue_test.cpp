/*
 * Runs the catalogue's disk scans against a fixture tree of bean and CPU files and checks the
 * entries, merged beans, CPU cache and lookup services that result. Configuration is read first,
 * then beans and CPUs are scanned, and peripheral-initialization beans are merged from what the
 * scans listed. The results land in the global Catalogue(), which the tests read directly or
 * through registered services. Tests that alter the fixture do so before a scan or follow the
 * change with another one, because entries reflect the disk only as of the last scan.
 */
#include "environment/catalogue.h"

#include "environment/env_test_support.h"
#include "foundation/ks_sts.h"
#include "foundation/text_utils.h"
#include "items/i_catalogue_services.h"
#include "platform/file_system.h"
#include "project/comp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ds {
namespace {

class CatalogueTest : public ::testing::Test {
protected:
    // The order matters: the configuration decides which CPUs are enabled, so it precedes the CPU
    // scan, and the merge comes last because it works on beans already listed. Tests that need
    // changed files from the outset write them before calling this.
    void StartUp() {
        ReadConfiguration();
        ScanInstalledBeans(sts.get());
        ScanInstalledCpus(sts.get());
        BuildPeripheralInitBeans(sts.get());
    }
    // Returns a borrowed pointer: the catalogue entry keeps ownership, so fetch it again after a
    // rescan instead of holding on to it. A missing name gives nullptr, translated from the -1 of
    // FindCatalogueEntry. Letter case is ignored, so "Plain" finds the entry listed as "plain".
    [[nodiscard]] static const TSavedCompDescr* Bean(std::string_view name) {
        const auto& beans = *Catalogue().InstalledBeans;
        const int i = FindCatalogueEntry(beans, name);
        return i < 0 ? nullptr : beans[static_cast<std::size_t>(i)].Descr.get();
    }
    // Keeps the catalogue's own order, so comparing the result checks sorting as well as content.
    // That order ignores case: "plain" stands between "ABC_F1" and "Timer".
    [[nodiscard]] static std::vector<std::string> BeanNames() {
        std::vector<std::string> names;
        for (const auto& e : *Catalogue().InstalledBeans) {
            names.push_back(e.Name);
        }
        return names;
    }
    test::TFixtureTree tree;
    test::TRecordingResponder responder;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST_F(CatalogueTest, BeansAreDescribedFromTheirFiles) {
    StartUp();
    // MPC860 is named like a CPU model; Timer_F1/F2 stay next to their merged entry.
    EXPECT_EQ(BeanNames(), (std::vector<std::string>{"ABC_F1", "plain", "Timer", "Timer_F1",
                                                     "Timer_F2", "Timer_F9"}));
    const TSavedCompDescr* plain = Bean("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->DeviceName, "plain");
    EXPECT_EQ(plain->Author, "unknown");
    EXPECT_EQ(plain->Categories, (std::vector<std::string>{"Port I/O", "Timers"}));
    EXPECT_EQ(plain->Keywords, (std::vector<std::string>{"pin", "port"}));
    EXPECT_EQ(plain->GroupCategoryDescr, "Group");
    EXPECT_EQ(plain->Number, 0);
    // A family variant carries the base name, the same value the merged Timer entry has.
    EXPECT_EQ(Bean("Timer_F1")->OneBeanInstance, "Timer");
}

// The file is replaced before StartUp so that the first scan already sees it. Head fields come
// from the section named after the bean, while the category comes from [Options].
TEST_F(CatalogueTest, HeadFieldsAreReadAfterTheHeaderWhereverItStands) {
    // Comment and empty lines before the header move it off the first line.
    WriteFileAtomic(tree.Install("Beans/Plain/Plain.bean"),
                    "; A comment before the header\n;\n\n[Plain]\nDescription=A plain bean\n"
                    "Author=Somebody\nIcon=plain\n\n[Options]\nCategory=Port I/O\n[_end_]\n");
    StartUp();
    const TSavedCompDescr* plain = Bean("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Description, "A plain bean");
    EXPECT_EQ(plain->Author, "Somebody");
    EXPECT_EQ(plain->IconName, "plain");
    EXPECT_EQ(plain->Categories, std::vector<std::string>{"Port I/O"});
}

TEST_F(CatalogueTest, PeripheralInitBeansMergePerFamily) {
    StartUp();
    const TSavedCompDescr* timer = Bean("Timer");
    ASSERT_NE(timer, nullptr);
    // With several families each one gets its own part, introduced by \r. F2 comes before F1 here,
    // and the family list and the keywords follow the same order.
    EXPECT_EQ(timer->Description, "Peripheral Initialization Bean for the following CPU families:"
                                  "\r -F2 - Timer of F2\r -F1 - Timer of F1");
    EXPECT_EQ(timer->PeripheralFamilies, (std::vector<std::string>{"F2", "F1"}));
    EXPECT_EQ(timer->Keywords, (std::vector<std::string>{"timer", "f2", "f1"}));
    EXPECT_EQ(timer->OneBeanInstance, "Timer");
    EXPECT_EQ(Bean("ABC"), nullptr); // too short a base name
    // No value at all, as opposed to an empty list, marks a bean that is not a merged entry.
    EXPECT_EQ(Bean("Timer_F9")->PeripheralFamilies, std::nullopt);
}

TEST_F(CatalogueTest, OneFamilyIsNamedInTheSingular) {
    // Leaves F1 as the only family of Timer. A merged entry is still built, but its text switches
    // to the singular and names the family inline, without \r.
    RemoveTree(tree.Install("Beans/Timer_F2"));
    StartUp();
    EXPECT_EQ(Bean("Timer")->Description,
              "Peripheral Initialization Bean for the CPU family F1 - Timer of F1");
}

TEST_F(CatalogueTest, CpusAndBuiltinModels) {
    StartUp();
    const auto& cpus = *Catalogue().InstalledCpus;
    ASSERT_EQ(cpus.size(), 2u);
    // The downcast relies on entries of the CPU list holding CPU descriptions. The index is used
    // directly, so the fixture must contain Davez.
    const auto& davez = static_cast<const TSavedCpuDescr&>(
        *cpus[static_cast<std::size_t>(FindCatalogueEntry(cpus, "Davez"))].Descr);
    EXPECT_EQ(davez.Family, "F1");
    EXPECT_EQ(davez.CPUDB_FileName, "_Davez");
    // The bean file's keywords replace the "CPU" keyword the bean gave.
    EXPECT_EQ(davez.Keywords, (std::vector<std::string>{"avr", "small"}));
    EXPECT_EQ(davez.Categories, (std::vector<std::string>{"CPU"}));
    EXPECT_EQ(davez.MemorySizes[4], 1048576);
    ASSERT_EQ(Catalogue().BuiltinCpuDescrs.count("MPC860"), 1u);
    const TSavedCpuDescr& mpc860 = *Catalogue().BuiltinCpuDescrs.at("MPC860");
    EXPECT_EQ(mpc860.Number, -1);
    EXPECT_EQ(mpc860.Categories, (std::vector<std::string>{"CPU-Korvan-F3"}));
    EXPECT_EQ(mpc860.Author, "Dadarev Studio");
    // The family is found as "f1" here and as "F1" in the cache test, so the case of the key does
    // not matter.
    EXPECT_EQ(Catalogue().CpuFamilyIndex->at("f1").count("DAVEZ"), 1u);
}

TEST_F(CatalogueTest, CpuCacheReusedWhileItsFilesKeepTheirAges) {
    StartUp();
    const std::string cache = tree.User(CpuCacheFileName("Davez"));
    ASSERT_TRUE(FileExists(cache));
    const std::string first = ReadFileBytes(cache);
    EXPECT_EQ(first.substr(0, first.find('\n')), "[CpuInfoCache]");

    struct Row {
        std::string name;
        std::function<void()> change;
        bool rebuilt;
    };
    const auto ini = tree.Install("CPUs/_Davez.ini");
    // Rows run in sequence on the same cache file, each starting from what the previous one left.
    // The rebuild after file_version_2 writes FileVersion=1 back, which gives no_file_version a
    // line to remove.
    const std::vector<Row> rows = {
        {"unchanged", [] {}, false},
        {"ini_age", [&] { SetFileModTimeNs(ini, *FileModTimeNs(ini) + 86400LL * 1000000000LL); },
         true},
        {"file_version_2",
         [&] {
             WriteFileAtomic(
                 cache, ReplaceAllText("FileVersion=1", "FileVersion=2", ReadFileBytes(cache)));
         },
         true},
        {"no_file_version",
         [&] {
             WriteFileAtomic(cache, ReplaceAllText("FileVersion=1\n", "", ReadFileBytes(cache)));
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        // Empties the catalogue in memory so the scan has to go back to the files. The counter is
        // static and must be zeroed too, or objects made by earlier scans would be counted.
        ResetCatalogue();
        test::TCatalogueTestCpu::made = 0;
        ScanInstalledCpus(sts.get());
        // MPC860 has no bean file and is described from its bean every time.
        EXPECT_EQ(test::TCatalogueTestCpu::made, row.rebuilt ? 2 : 1);
        // Holds for reused and rebuilt caches alike: whatever the row did, the scan leaves a
        // version 1 file behind.
        EXPECT_EQ(ReadFileBytes(cache).find("FileVersion=1\n") != std::string::npos, true);
        const auto& cpus = *Catalogue().InstalledCpus;
        EXPECT_GE(FindCatalogueEntry(cpus, "Davez"), 0);
        EXPECT_EQ(Catalogue().CpuFamilyIndex->count("F1"), 1u);
    }
}

TEST_F(CatalogueTest, CpuNotEnabledIsLeftOut) {
    // Only MPC555 is enabled, so Davez drops out of the installed list and MPC860 out of the
    // built-in models. The file must be written before ReadConfiguration to have an effect.
    WriteFileAtomic(tree.Install("Config/KS.cfg"), "[Dadarev Studio 0357]\n[CPUs]\nCPU=MPC555\n");
    ReadConfiguration();
    ScanInstalledCpus(sts.get());
    EXPECT_EQ(FindCatalogueEntry(*Catalogue().InstalledCpus, "Davez"), -1);
    EXPECT_TRUE(Catalogue().BuiltinCpuDescrs.empty());
}

TEST_F(CatalogueTest, RescanRemovesDeletedBeansButKeepsMergedOnes) {
    StartUp();
    int notified = 0;
    // Registered after StartUp so the initial scans are not counted. Two beans are then deleted,
    // yet the single rescan notifies once.
    SetCatalogueListener("test", [&] { ++notified; });
    RemoveTree(tree.Install("Beans/Plain"));
    RemoveTree(tree.Install("Beans/Timer_F1"));
    // The merge step is not repeated, so finding Timer afterwards shows that the rescan itself
    // spared the merged entry, although one of its variants is gone.
    ScanInstalledBeans(sts.get());
    EXPECT_EQ(Bean("Plain"), nullptr);
    EXPECT_EQ(Bean("Timer_F1"), nullptr);
    EXPECT_NE(Bean("Timer"), nullptr);
    EXPECT_EQ(notified, 1);
}

// A bean file that cannot be described is found on disk but never listed; it must not hide a
// deleted bean from the rescan.
TEST_F(CatalogueTest, RescanRemovesADeletedBeanBesideUnloadableFiles) {
    StartUp();
    // Headed by another name, and empty: as many files found as entries listed.
    MakeDirectories(tree.Install("Beans/Broken"));
    WriteFileAtomic(tree.Install("Beans/Broken/Broken.bean"), "[Another]\n[_end_]\n");
    MakeDirectories(tree.Install("Beans/Blank"));
    WriteFileAtomic(tree.Install("Beans/Blank/Blank.bean"), "");
    // Leaves ABC_F1, Timer_F1, Timer_F2 and Timer_F9 plus the two unloadable files: six, MPC860
    // aside, against six listed entries. Comparing counts alone would therefore miss the deletion.
    RemoveTree(tree.Install("Beans/Plain"));
    ScanInstalledBeans(sts.get());
    EXPECT_EQ(BeanNames(),
              (std::vector<std::string>{"ABC_F1", "Timer", "Timer_F1", "Timer_F2", "Timer_F9"}));
}

TEST_F(CatalogueTest, RenamedTypesResolveThroughTheCatalogue) {
    StartUp();
    RegisterCatalogueServices();
    std::string name = "OldTimer";
    // The name is passed by reference and overwritten with the result, which is why it is assigned
    // anew before later calls. The first argument selects the kind: Davez resolves under 2 but not
    // under 0.
    EXPECT_TRUE(CatalogueServices().ResolveRenamedBean(0, name));
    EXPECT_EQ(name, "Plain"); // as the rename table spells it
    name = "Davez";
    EXPECT_TRUE(ResolveRenamedBean(2, name));
    name = "Davez";
    EXPECT_FALSE(ResolveRenamedBean(0, name));
    SetCatalogueServices(nullptr);
}

TEST_F(CatalogueTest, ServicesAnswerWhatIsInstalledAndTheTemplates) {
    StartUp();
    RegisterCatalogueServices();
    const ICatalogueServices& services = CatalogueServices();
    EXPECT_TRUE(services.IsInstalledBean("plain", false));
    EXPECT_FALSE(services.IsInstalledBean("Plain", true));
    EXPECT_FALSE(services.IsInstalledBean("Nope", false));
    auto descr = std::make_unique<TSavedTemplDescr>(nullptr);
    descr->Categories = {"Timers"};
    descr->Description = "A quiet timer";
    // The template list is optional and has to be given a value before anything can be added to
    // it.
    Catalogue().BeanTemplates.emplace();
    Catalogue().BeanTemplates->push_back({"Quiet", std::move(descr)});
    EXPECT_EQ(services.TemplateCategories("quiet", false), std::vector<std::string>{"Timers"});
    EXPECT_EQ(services.TemplateDescription("Quiet", false), "A quiet timer");
    // The name is spelled exactly as stored, so the second argument is more than a switch for case
    // here: with true this template is not found at all.
    EXPECT_FALSE(services.TemplateCategories("Quiet", true).has_value());
    EXPECT_FALSE(services.TemplateDescription("Other", false).has_value());
    // Variants of a peripheral-initialization bean, and the families of the merged entry.
    EXPECT_TRUE(services.IsFamilyVariant("Timer_F1"));
    EXPECT_FALSE(services.IsFamilyVariant("Timer"));
    EXPECT_FALSE(services.IsFamilyVariant("Timer_F9")); // no such family
    EXPECT_FALSE(services.IsFamilyVariant("Plain"));
    EXPECT_EQ(services.CpuFamilies("timer"), (std::vector<std::string>{"F2", "F1"}));
    // Families belong to the merged entry only; asking for a variant gives an empty list.
    EXPECT_TRUE(services.CpuFamilies("Timer_F1").empty());
    // The project's component catalogue is the catalogue too.
    int index = -1;
    std::optional<TCompTypeInfo> info;
    EXPECT_EQ(CompCatalogue().FindCompType("Plain", index, info), 1);
    SetCatalogueServices(nullptr);
    // Registration also set the project's component catalogue, so both globals are cleared.
    // CompCatalogue() stays callable afterwards and answers CompClassNone for every lookup tried
    // here.
    SetCompCatalogue(nullptr);
    EXPECT_EQ(CompCatalogue().FindCompType("Plain", index, info), CompClassNone);
}

// A leading underscore is dropped for display unless nothing would remain, so "_" stays as it is.
TEST(CatalogueNames, DisplayNames) {
    EXPECT_EQ(BeanTypeDisplayName("_Timer"), "Timer");
    EXPECT_EQ(BeanTypeDisplayName("_"), "_");
    EXPECT_EQ(BeanTypeDisplayName("Timer"), "Timer");
}

TEST(CatalogueListeners, SlotsAndOrder) {
    test::TEnvironmentScope scope;
    std::string calls;
    SetCatalogueListener("a", [&] { calls += 'a'; });
    SetCatalogueListener("b", [&] { calls += 'b'; });
    // Registering "a" again replaces its callback and moves it behind "b", which gives "bA"
    // instead of "Ab". A null callback under an unknown name takes no slot, so two names remain.
    SetCatalogueListener("a", [&] { calls += 'A'; });
    SetCatalogueListener("none", nullptr);
    NotifyCatalogueListeners();
    EXPECT_EQ(calls, "bA");
    EXPECT_EQ(Catalogue().ListenerNames.size(), 2u);
    SetCatalogueListener("b", nullptr);
    // Adds fifteen names, n2 to n16, beside the "a" still registered. The next new name is refused
    // with an exception.
    for (int i = 2; i < 17; ++i) {
        SetCatalogueListener("n" + std::to_string(i), [] {});
    }
    EXPECT_THROW(SetCatalogueListener("eighteenth", [] {}), std::runtime_error);
    calls.clear();
    NotifyCatalogueListeners();
    // "b" was removed by its null callback and the added listeners do nothing, so only "a" leaves
    // a mark; the refused registration did not disturb it.
    EXPECT_EQ(calls, "A");
}

} // namespace
} // namespace ds
