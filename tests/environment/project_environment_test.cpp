/*
 * Exercises TProjectEnvironment, which answers a project's questions about options, folders,
 * catalogue, compilers, symbols and identifiers on top of the environment's shared state. The
 * fixture first loads configuration and catalogue from an installed tree, then makes an empty
 * project folder. Tests change the status record or the global ProgramOptions(), call the
 * environment, and compare the returned values, the record, the disk and the questions put to the
 * user. Folder texts in the record use backslashes, while the resolved paths use forward slashes
 * and end with one.
 */
#include "environment/project_environment.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/env_test_support.h"
#include "environment/generation_info.h"
#include "environment/templates.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/strings_storage.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/program_options.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class ProjectEnvironmentTest : public ::testing::Test {
protected:
    // The body runs after the members below are built, so the tree exists before the scans and sts
    // is there to receive them. The project folder is made on disk as well, since the tests
    // resolve and create folders inside it.
    ProjectEnvironmentTest() {
        ReadConfiguration();
        ScanInstalledBeans(sts.get());
        ScanInstalledCpus(sts.get());
        BuildPeripheralInitBeans(sts.get());
        RescanTemplates(sts.get());
        sts->ProjectDir = folder.File("My Project") + "/";
        MakeDirectories(sts->ProjectDir);
    }
    // Fills in what the lookup by CPU family and language needs. Other fields keep their defaults,
    // so a test that needs more sets them on the returned object.
    static TCompilerDesc Compiler(std::string name, std::string description, std::string language,
                                  std::vector<std::string> families) {
        TCompilerDesc desc;
        desc.Name = std::move(name);
        desc.Description = std::move(description);
        desc.Language = std::move(language);
        desc.TargetFamily = std::move(families);
        return desc;
    }

    test::TFixtureTree tree;
    test::TTestFolder folder;
    // Answers yes to each question and records its text, so an empty texts list proves that
    // nothing was asked.
    test::TRecordingResponder responder{ModalYes};
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    // Must be declared before environment, which is constructed from it. Compilers added later by
    // a test are found by the environment, so it works on this object and not on a copy.
    TCompilerDescriptions compilers;
    TProjectEnvironment environment{compilers};
};

// The counter travels from NodeIdCounter in one record, through the text ProjectCompNumb=42, to
// NodeIdCounter in another.
TEST_F(ProjectEnvironmentTest, OptionsRoundTripWithTheRecordsComponentCounter) {
    sts->CodeDir = "Code\\";
    sts->NodeIdCounter = 42;
    ProgramOptions().Autodependency = false;
    TLines lines;
    environment.WriteProjectOptions(lines, *sts);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ProjectCompNumb=42"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Autodependency=No"), lines.end());

    auto back = NewStatusRecord();
    back->ProjectDir = sts->ProjectDir;
    // Set to the opposite of the stored value, so the false checked below can come from nothing
    // but the text that is read.
    ProgramOptions().Autodependency = true;
    // Skips the blank line and the "[Options]" heading, because reading starts at the first field.
    int cursor = 2;
    EXPECT_FALSE(environment.ReadProjectOptions(lines, cursor, true, *back));
    EXPECT_EQ(back->NodeIdCounter, 42);
    EXPECT_EQ(back->EventsDirAbs, sts->ProjectDir + "Code/");
    EXPECT_TRUE(DirectoryExists(back->EventsDirAbs));
    EXPECT_FALSE(ProgramOptions().Autodependency);
    EXPECT_TRUE(responder.texts.empty()); // AskToCreateSubDir is off

    // The structured form says the same.
    TStringsStorage storage(1);
    TLines stored;
    storage.AttachLines(stored);
    // The storage writes into the attached lines, so the result can be searched in stored
    // directly.
    environment.WriteProjectOptionsToStorage(storage, *sts);
    EXPECT_NE(std::find(stored.begin(), stored.end(), "ProjectCompNumb=42"), stored.end());
}

TEST_F(ProjectEnvironmentTest, MissingFoldersAreOfferedAsTheOptionSays) {
    const TLines lines = {"EventsDirectory=Asked\\"};
    ProgramOptions().AskToCreateSubDir = true;
    int cursor = 0;
    EXPECT_FALSE(environment.ReadProjectOptions(lines, cursor, true, *sts));
    ASSERT_EQ(responder.texts.size(), 1u);
    // The question names the resolved path without its trailing separator: "Asked\" appears as
    // "Asked" after the project folder.
    EXPECT_EQ(responder.texts[0], "Destination directory not found. Do you want to create it? (" +
                                      sts->ProjectDir + "Asked)");
    // A project template's read offers nothing and makes nothing.
    const TLines other = {"EventsDirectory=NotMade\\"};
    cursor = 0;
    // The third argument allows folders to be made. With false, the missing folder is accepted
    // silently even though AskToCreateSubDir is still on.
    EXPECT_FALSE(environment.ReadProjectOptions(other, cursor, false, *sts));
    EXPECT_EQ(responder.texts.size(), 1u);
    EXPECT_FALSE(DirectoryExists(sts->ProjectDir + "NotMade"));
}

// The absolute folders are derived again from the relative texts after ProjectDir changes. Drivers
// are placed below code, so "Code\" and "Drv\" give Code/Drv/, and an empty TempDir gives the
// project folder itself. DocDir is left alone here, so DOC/ comes from the value a new record
// starts with.
TEST_F(ProjectEnvironmentTest, DestinationDirectoriesFollowTheProjectFolder) {
    sts->CodeDir = "Code\\";
    sts->DriversDir = "Drv\\";
    sts->TempDir = "";
    const std::string moved = folder.File("Moved") + "/";
    MakeDirectories(moved);
    sts->ProjectDir = moved;
    environment.UpdateDestinationDirs(*sts);
    EXPECT_EQ(sts->EventsDirAbs, moved + "Code/");
    EXPECT_EQ(sts->DriversDirAbs, moved + "Code/Drv/");
    EXPECT_EQ(sts->DocDirAbs, moved + "DOC/");
    EXPECT_EQ(sts->TempDirAbs, moved);
    EXPECT_TRUE(DirectoryExists(sts->DriversDirAbs));
    EXPECT_TRUE(responder.texts.empty()); // AskToCreateSubDir is off
}

TEST_F(ProjectEnvironmentTest, ComponentCounterTheRecordCannotHoldIsRefused) {
    // 2147483648 is one more than the largest 32-bit signed int, so the record's counter has no
    // room for it, although the free ReadProjectOptions reads counters as large as 4000000000.
    // Zero is refused as well. Both must throw instead of being stored as some other number.
    for (const std::string value : {"0", "2147483648"}) {
        SCOPED_TRACE(value);
        const TLines lines = {"ProjectCompNumb=" + value};
        int cursor = 0;
        EXPECT_THROW((void)environment.ReadProjectOptions(lines, cursor, false, *sts),
                     std::runtime_error);
    }
}

TEST_F(ProjectEnvironmentTest, GenerationInformationFollowsTheRecord) {
    const std::string moved = folder.File("Moved") + "/";
    // The folder has to exist before the record is read back, because the reader falls back on the
    // project folder when a stored one is missing.
    MakeDirectories(moved);
    sts->GenerationInfo.LastGenProjectName = "Blink";
    sts->GenerationInfo.LastGenProjectDir = moved;
    sts->GenerationContents->GenSharedModules = {"readme.txt"};
    TLines lines;
    environment.WriteGenerationOptions(lines, *sts);
    EXPECT_EQ(lines.front(), "[Options]");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ProjectName=Blink"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ProjectDirectory=" + moved), lines.end());

    auto back = NewStatusRecord();
    back->ProjectDir = sts->ProjectDir;
    // There is one heading line to skip here, since this text starts with "[Options]" and has no
    // blank line before it.
    int cursor = 1;
    environment.ReadGenerationOptions(lines, cursor, *back);
    EXPECT_EQ(back->GenerationInfo.LastGenProjectDir, moved);
    EXPECT_EQ(back->GenerationInfo.LastGenProjectName, "Blink");
    EXPECT_EQ(back->GenerationContents->GenSharedModules, std::vector<std::string>{"readme.txt"});
    // Clearing empties both places that hold the last generation's data: GenerationContents and
    // GenerationInfo.
    environment.ClearGenerationData(*back);
    EXPECT_EQ(back->GenerationContents->GenProjectDir, "");
    EXPECT_EQ(back->GenerationInfo.LastGenProjectDir, "");
}

TEST_F(ProjectEnvironmentTest, CatalogueAnswers) {
    // Names are matched without regard to case: "plain" is found, and "timer_f1" finds a bean
    // below. FastTimer, which is a template, gives 3, and a name found nowhere gives 4.
    EXPECT_EQ(environment.FindCompType("Davez"), 0);
    EXPECT_EQ(environment.FindCompType("plain"), 1);
    EXPECT_EQ(environment.FindCompType("DavezSmall"), 2);
    EXPECT_EQ(environment.FindCompType("FastTimer"), 3);
    EXPECT_EQ(environment.FindCompType("Nothing"), 4);
    // The name is passed by reference and overwritten with the current one when a renaming is
    // known.
    std::string name = "OldTimer";
    EXPECT_TRUE(environment.ResolveRenamedBean(name));
    EXPECT_EQ(name, "Plain");
    // The merged peripheral-initialization bean lists its families; its variants are marked.
    EXPECT_EQ(environment.CpuVariants("Timer"), (std::vector<std::string>{"F2", "F1"}));
    // A variant has no list of its own. It points back to the merged bean through oneInstanceKey,
    // so Timer_F1 carries the key "Timer".
    EXPECT_TRUE(environment.CpuVariants("Timer_F1").empty());
    const auto variant = environment.FindCatalogueBean("timer_f1");
    ASSERT_TRUE(variant.has_value());
    EXPECT_TRUE(variant->hasFamilyVariants);
    EXPECT_EQ(variant->oneInstanceKey, "Timer");
    EXPECT_FALSE(environment.FindCatalogueBean("Timer")->hasFamilyVariants);
    // The bean and template lookups return nothing for a CPU name, although FindCompType knows
    // both CPUs used here.
    EXPECT_FALSE(environment.FindCatalogueBean("Davez").has_value());
    const auto templ = environment.FindCatalogueTemplate("FastTimer");
    ASSERT_TRUE(templ.has_value());
    EXPECT_EQ(templ->baseDevice, "Timer_F2");
    EXPECT_EQ(templ->prphSettingsForCpu, "TMR0");
    EXPECT_FALSE(environment.FindCatalogueTemplate("DavezSmall").has_value());
    std::vector<std::string> cpus = environment.CpuNames();
    // Sorted so that the check does not depend on the order in which the CPUs are returned.
    std::sort(cpus.begin(), cpus.end());
    EXPECT_EQ(cpus, (std::vector<std::string>{"Davez", "DavezSmall", "MPC555"}));
    EXPECT_EQ(environment.ProductVersion(), "2.10 Beta");
}

TEST_F(ProjectEnvironmentTest, TemplatesOfTheCatalogue) {
    std::vector<std::string> names = environment.TemplateNames(false);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FastTimer", "PlainPreset"}));
    const TTemplateListing listing = environment.ListTemplates("Plain", "*Studio*", "*", false);
    // The sum checks that the preset is listed exactly once and leaves open which of the two
    // groups the patterns put it in.
    ASSERT_EQ(listing.matching.size() + listing.others.size(), 1u);
    environment.RemoveTemplate("plainpreset", false);
    EXPECT_EQ(environment.TemplateNames(false), std::vector<std::string>{"FastTimer"});
    EXPECT_EQ(environment.TemplateIconName("Nothing", false), "");
    // The removed preset comes back with a rescan, so RemoveTemplate takes it out of the loaded
    // catalogue and leaves the installed one as it was.
    environment.RescanTemplates(*sts);
    EXPECT_EQ(environment.TemplateNames(false).size(), 2u);
}

TEST_F(ProjectEnvironmentTest, LanguagesAndCompilersGoByTheCpuFamily) {
    // Davez belongs to family F1, so CC2 drops out. AS1 fits the family, but its language is not
    // among those offered. The stored "ANSIC" is shown as "ANSI C", and that shown form is what
    // CompilersForCpu takes.
    TCompilerDesc c = Compiler("CC1", "C for F1", "ANSIC", {"F1"});
    c.HexHighPrefix = "0x";
    compilers.Add(std::move(c));
    compilers.Add(Compiler("CC2", "C for F2", "ANSIC", {"F2"}));
    compilers.Add(Compiler("AS1", "Assembler for F1", "ASM", {"F1"}));
    EXPECT_EQ(environment.LanguagesForCpu("Davez"), std::vector<std::string>{"ANSI C"});
    EXPECT_EQ(environment.CompilersForCpu("ANSI C", "Davez"), std::vector<std::string>{"C for F1"});
    EXPECT_TRUE(environment.CompilersForCpu("Pascal", "Davez").empty());
    EXPECT_TRUE(environment.LanguagesForCpu("Unknown").empty());
    // Looked up by the description, not by the short name "CC1". An unknown description gives a
    // notation with highLevel off instead of an error.
    const TCompilerHexNotation notation = environment.CompilerHexNotation("C for F1");
    EXPECT_TRUE(notation.highLevel);
    EXPECT_FALSE(notation.assembler);
    EXPECT_FALSE(environment.CompilerHexNotation("No such compiler").highLevel);
}

TEST_F(ProjectEnvironmentTest, PredefinedSymbolsAreTheEnvironments) {
    sts->ProjectName = "Blink";
    // The product version comes from the configuration read by the fixture: "2.10 Beta" yields
    // both the version symbol and the release kind "BETA". No compiler is set in the record, hence
    // "unknown".
    environment.DefinePredefinedSymbols(*sts, "OSEK");
    const TMacroProcessor& mp = *sts->MacroProcessor;
    EXPECT_EQ(mp.SymbolValue("KSversion"), "03.57");
    EXPECT_EQ(mp.SymbolValue("KS_ProductVersion"), "2.10 Beta");
    EXPECT_EQ(mp.SymbolValue("KS_ProductVersionLimited"), "BETA");
    EXPECT_EQ(mp.SymbolValue("ProjectName"), "Blink");
    EXPECT_EQ(mp.SymbolValue("OperatingSystemId"), "OSEK");
    EXPECT_EQ(mp.SymbolValue("Compiler"), "unknown");
}

TEST_F(ProjectEnvironmentTest, IdentifierRulesAndOptions) {
    std::string message;
    EXPECT_EQ(environment.CheckIdentifier(0, "com1", message, *sts), 2);
    EXPECT_EQ(message, "\"com1\" is OS reserved file name");
    EXPECT_EQ(environment.CheckIdentifier(4, "1abc", message, *sts), 0);
    // This is the shared global object. The environment is asked after the changes and has to
    // report the current values.
    TProgramOptions& options = ProgramOptions();
    options.AssignBeanNameToPrph = true;
    options.AutoConnectDevice = true;
    options.EventFromSharedBeansEnabled = true;
    options.PreferHexNumberFormat = true;
    EXPECT_TRUE(environment.AssignBeanNameToPrph());
    EXPECT_TRUE(environment.AutoConnectBean());
    EXPECT_TRUE(environment.EventFromSharedBeansEnabled());
    EXPECT_TRUE(environment.PreferHexNumberFormat());
}

} // namespace
} // namespace ds
