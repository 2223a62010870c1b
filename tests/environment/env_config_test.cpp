/*
 * Checks how KS.cfg and the KS_ add-on files beside it are read into the environment and the
 * program options. A typical test writes its files, calls ReadConfiguration and looks at
 * Environment(), ProgramOptions() or the recorded messages. The main file must exist; add-ons read
 * after it can extend some settings, such as home pages and renames, but not others, such as
 * languages. A bad header ends the reading with an exception, while lesser faults are listed in
 * ConfigProblems.
 */
#include "environment/env_config.h"

#include "environment/env_test_support.h"
#include "foundation/data_roots.h"
#include "project/program_options.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

constexpr std::string_view MainHeader = "[Dadarev Studio 0357]\r\nProductVersion=1.05 beta\r\n"
                                        "ProductInfo=for tests\r\nKS_VersionInfo= (c)\r\n";

class EnvConfigTest : public ::testing::Test {
protected:
    void WriteMain(std::string_view sections) const {
        roots.WriteInstalled("Config/KS.cfg", std::string(MainHeader) + std::string(sections));
    }
    test::TTestDataRoots roots;
    test::TEnvironmentScope scope;
    test::TRecordingResponder responder;
};

TEST_F(EnvConfigTest, HeaderVersionsComparedAsText) {
    struct Row {
        std::string name;
        std::string header;
        std::string error; // empty: accepted
    };
    // As text, 0300 sorts before 0357 and is accepted, while 0358 sorts after it and is refused.
    // The blank before the number belongs to the product part, so leaving it out gives the header
    // error and not the version error.
    const std::vector<Row> rows = {
        {"current", "[Dadarev Studio 0357]", ""},
        {"older", "[Dadarev Studio 0300]", ""},
        {"newer", "[Dadarev Studio 0358]",
         "Critical error: Unknown Dadarev Studio Configuration File Version (KS.cfg)"},
        {"other_product", "[Other Studio 0357]",
         "Critical error: Unknown Dadarev Studio Configuration File Header (KS.cfg)"},
        {"no_blank", "[Dadarev Studio0357]",
         "Critical error: Unknown Dadarev Studio Configuration File Header (KS.cfg)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one environment, so what one row has read must go before the next.
        ResetEnvironment();
        responder.texts.clear();
        roots.WriteInstalled("Config/KS.cfg", row.header + "\nProductVersion=2.0\n[_end_]\n");
        if (row.error.empty()) {
            ReadConfiguration();
            EXPECT_EQ(Environment().ProductVersion, "2.0");
            EXPECT_TRUE(responder.texts.empty());
            continue;
        }
        try {
            ReadConfiguration();
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), row.error);
        }
        ASSERT_EQ(responder.texts.size(), 1u);
        // The responder gets the message without the prefix that the exception's text carries.
        EXPECT_EQ("Critical error: " + responder.texts[0], row.error);
    }
}

TEST_F(EnvConfigTest, AddOnHeaderErrorNamesItsSuffix) {
    WriteMain("[_end_]\n");
    roots.WriteInstalled("Config/KS_ABC.cfg", "[Dadarev Studio 0400]\n[_end_]\n");
    EXPECT_THROW(
        {
            try {
                ReadConfiguration();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Critical error: Unknown Dadarev Studio Configuration "
                                       "File Version (KS_ABC.cfg)");
                // Passed on so that EXPECT_THROW still sees the exception; the macro checks its
                // type but not its text.
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(EnvConfigTest, MissingMainFileIsAnError) {
    // A valid add-on is there to show that it cannot take the place of the main file.
    roots.WriteInstalled("Config/KS_ABC.cfg", "[Dadarev Studio 0357]\n");
    try {
        ReadConfiguration();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "KS.cfg not found");
    }
}

TEST_F(EnvConfigTest, VersionTextsAndLanguagesOfTheMainFileOnly) {
    // The middle language has an empty Define and is dropped, so two of the three remain and
    // Assembler moves up to index 1. The add-on's Pascal and rm are ignored.
    WriteMain("[LANGUAGE]\nDescription=ANSI C\nDefine=ANSIC\n[LANGUAGE]\nDescription=Asm\n"
              "Define=\n[LANGUAGE]\nDescription=Assembler\nDefine=ASM\n[ENABLED-TOOLS]\n"
              "Tool=make\nTool=gcc\n[_end_]\n");
    roots.WriteInstalled("Config/KS_ABC.cfg", "[Dadarev Studio 0357]\n[LANGUAGE]\n"
                                              "Description=Pascal\nDefine=PAS\n[ENABLED-TOOLS]\n"
                                              "Tool=rm\n[_end_]\n");
    ReadConfiguration();
    const TEnvironment& env = Environment();
    EXPECT_EQ(env.ProductVersion, "1.05 beta");
    // The value stands in the file without a blank before it and gets one. KS_VersionInfo already
    // starts with a blank and gets no second.
    EXPECT_EQ(env.ProductInfo, " for tests");
    EXPECT_EQ(env.VersionInfo, " (c)");
    ASSERT_EQ(env.LanguageDescs.size(), 2u);
    EXPECT_EQ(env.LanguageDescs[1].Define, "ASM");
    ASSERT_NE(FindLanguageDesc("ANSI C"), nullptr);
    // Descriptions are matched with regard to case, unlike the bean renames below.
    EXPECT_EQ(FindLanguageDesc("ansi c"), nullptr);
    // An assertion that ends the test, because the next line reads the optional's value.
    ASSERT_TRUE(env.EnabledTools.has_value());
    EXPECT_EQ(*env.EnabledTools, (std::vector<std::string>{"make", "gcc"}));
}

TEST_F(EnvConfigTest, AddOnOptionsApplyToItsFamilies) {
    WriteMain("[OPTIONS]\nHomePage=main\n[_end_]\n");
    // Without a CpuFamilies line the family is the file's suffix, ABC. KS_Two.cfg names F1 and F2,
    // so its single HomePage gives two entries. The main file's page is stored under "*". This
    // add-on also has no [_end_] line, which is accepted.
    roots.WriteInstalled("Config/KS_ABC.cfg",
                         "[Dadarev Studio 0357]\n[OPTIONS]\nHomePage=abc\nSupportPage=s\n");
    roots.WriteInstalled("Config/KS_Two.cfg", "[Dadarev Studio 0357]\nCpuFamilies=F1,F2\n"
                                              "[OPTIONS]\nHomePage=two\n[_end_]\n");
    ReadConfiguration();
    const auto& pages = Environment().HomePages;
    EXPECT_NE(std::find(pages.begin(), pages.end(), "*=main"), pages.end());
    EXPECT_NE(std::find(pages.begin(), pages.end(), "ABC=abc"), pages.end());
    EXPECT_NE(std::find(pages.begin(), pages.end(), "F1=two"), pages.end());
    EXPECT_NE(std::find(pages.begin(), pages.end(), "F2=two"), pages.end());
    EXPECT_EQ(Environment().SupportPages.back(), "ABC=s");
}

TEST_F(EnvConfigTest, FamilyListsIgnoreTheBlanksAroundTheCommas) {
    WriteMain("[_end_]\n");
    roots.WriteInstalled("Config/KS_Two.cfg", "[Dadarev Studio 0357]\nCpuFamilies=F1, F2 ,F3\n"
                                              "[OPTIONS]\nHomePage=two\n[_end_]\n");
    ReadConfiguration();
    const auto& pages = Environment().HomePages;
    // The families are added from the last to the first. Only the final three entries are
    // compared, whatever stands before them.
    EXPECT_EQ(std::vector<std::string>(pages.end() - 3, pages.end()),
              (std::vector<std::string>{"F3=two", "F2=two", "F1=two"}));
}

// An old copy kept beside an add-on file is no add-on of its own: it would be opened by the
// suffix before its first dot, a file that may not exist or that is read already.
TEST_F(EnvConfigTest, AddOnNamedWithASecondDotIsSkippedAndReported) {
    WriteMain("[_end_]\n");
    roots.WriteInstalled("Config/KS_F2.old.cfg", "[Dadarev Studio 0357]\n[OPTIONS]\n"
                                                 "HomePage=old\n[_end_]\n");
    roots.WriteInstalled("Config/KS_F3.cfg", "[Dadarev Studio 0357]\n[OPTIONS]\n"
                                             "HomePage=three\n[_end_]\n");
    ReadConfiguration();
    const auto& pages = Environment().HomePages;
    // The list starts with an entry that comes from neither add-on, so the comparison begins at
    // the second one.
    EXPECT_EQ(std::vector<std::string>(pages.begin() + 1, pages.end()),
              std::vector<std::string>{"F3=three"});
    EXPECT_EQ(Environment().ConfigProblems,
              std::vector<std::string>{"Config\\KS_F2.old.cfg: Not read: an add-on configuration "
                                       "file is named \"KS_\", a suffix without \".\", and "
                                       "\".cfg\""});
}

TEST_F(EnvConfigTest, OptionsAreSearchedInTableOrder) {
    // PreferHexNumberFormat stands before AskToCreateSubDir, read earlier, so it is not found.
    WriteMain("[OPTIONS]\nPeripheralInitialization=no\nPreferHexNumberFormat=yes\n"
              "AskToCreateSubDir=yes\nBenefitsHtmlHelp=benefits\n[_end_]\n");
    ReadConfiguration();
    const TProgramOptions& o = ProgramOptions();
    EXPECT_FALSE(o.PeripheralInitialization);
    // AskToCreateSubDir is found on the section's third line and the search goes on from there, so
    // the second line is passed over. BenefitsHtmlHelp on the fourth line is still found.
    EXPECT_FALSE(o.PreferHexNumberFormat);
    EXPECT_TRUE(o.AskToCreateSubDir);
    EXPECT_EQ(Environment().BenefitsHelpPage, "benefits");
}

TEST_F(EnvConfigTest, OnlyTheMainFilePresetsOptions) {
    WriteMain("[_end_]\n");
    // The key stands alone in its section, so the search order cannot be the reason why it has no
    // effect.
    roots.WriteInstalled("Config/KS_ABC.cfg",
                         "[Dadarev Studio 0357]\n[OPTIONS]\nPreferHexNumberFormat=yes\n");
    ReadConfiguration();
    EXPECT_FALSE(ProgramOptions().PreferHexNumberFormat);
}

TEST_F(EnvConfigTest, CpuAndShowStates) {
    // A CPU line installs a model and a Show line raises it to shown. Text after a semicolon is
    // not part of the name, an unknown model does not stop the lines after it, and a second [CPUs]
    // section counts like the first.
    WriteMain("[CPUs]\nCPU=Davez; the sample model\nCPU=MPC555\nCPU=Unknown\nShow=MPC555\n"
              "[CPUs]\nCPU=MPC860\n[_end_]\n");
    roots.WriteInstalled("Config/KS_ABC.cfg", "[Dadarev Studio 0357]\n[CPUs]\nShow=MPC860\n");
    ReadConfiguration();
    const auto& states = Environment().CpuModelStates;
    EXPECT_EQ(states[11], CpuModelInstalled); // Davez
    EXPECT_EQ(states[0], CpuModelShown);      // MPC555
    EXPECT_EQ(states[8], CpuModelShown);      // MPC860, by the add-on read later
    EXPECT_EQ(states[1], CpuModelNotInstalled);
}

TEST_F(EnvConfigTest, DuplicateRenameEndsOnlyItsFile) {
    // Names are compared without regard to case, so olda repeats OldA. The rest of this file is
    // given up there: OldB and the CPU line have no effect, while the add-on is still read and
    // adds OldC.
    WriteMain("[BEAN-RENAME]\n; old names\nOldA=NewA\nolda=Other\nOldB=NewB\n[CPUs]\nCPU=Davez\n"
              "[_end_]\n");
    roots.WriteInstalled("Config/KS_ABC.cfg", "[Dadarev Studio 0357]\n[BEAN-RENAME]\nOldC=NewC\n");
    ReadConfiguration();
    const auto& table = Environment().BeanRenameTable;
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->size(), 2u);
    EXPECT_EQ(table->at("OLDA"), "NewA");
    EXPECT_EQ(table->count("OldB"), 0u);
    EXPECT_EQ(table->at("OldC"), "NewC");
    EXPECT_EQ(Environment().CpuModelStates[11], CpuModelNotInstalled);
    ASSERT_EQ(Environment().ConfigProblems.size(), 1u);
    EXPECT_EQ(Environment().ConfigProblems[0], "Config\\KS.cfg(8): Duplicate bean rename: olda");
}

TEST_F(EnvConfigTest, RenameFollowsOneStep) {
    WriteMain("[BEAN-RENAME]\nOld=New\nGone=Missing\n[_end_]\n");
    ReadConfiguration();
    const auto installed = [](std::string_view n) { return n == "New" || n == "Plain"; };
    struct Row {
        std::string name;
        std::string in;
        bool ok;
        std::string out;
    };
    // The name is changed in place, even on failure: the target of GONE is not installed, so the
    // old name is kept, but in the table's spelling, Gone. A name the table does not know stays as
    // given.
    for (const Row& row : std::vector<Row>{{"installed", "Plain", true, "Plain"},
                                           {"renamed", "old", true, "New"},
                                           {"target_missing", "GONE", false, "Gone"},
                                           {"unknown", "Other", false, "Other"}}) {
        SCOPED_TRACE(row.name);
        std::string name = row.in;
        EXPECT_EQ(ResolveRenamedName(name, installed), row.ok);
        EXPECT_EQ(name, row.out);
    }
}

TEST_F(EnvConfigTest, UpdatesAndUpdateDate) {
    WriteMain("[UPDATES]\nURL=u\nLaunchURL=l\nLastDateOfWebUpdate=31.12.2024\n[_end_]\n");
    ReadConfiguration();
    EXPECT_EQ(Environment().UpdatePageUrl, "u");
    // Counted in days from 30.12.1899, 31.12.2024 is day 45657, so the bound holds only if the
    // date text was understood.
    EXPECT_GT(Environment().LastWebUpdateDate, 45000);
    roots.WriteInstalled("Config/Update.date", "[Update]\nLastDate=123.5\n");
    ReadConfiguration();
    // The date file wins over the main file's date although its value is far smaller, so this is
    // no choice of the later date.
    EXPECT_DOUBLE_EQ(Environment().LastWebUpdateDate, 123.5);
}

TEST_F(EnvConfigTest, ReservedNamesIncludeTheDeviceNames) {
    // The comparison ignores case and takes the whole name: NULL is reserved, NULLS is not. COM0
    // is free although com1 is reserved.
    for (const char* name : {"NUL", "con", "Aux", "NULL", "com1", "LPT9", "PRN"}) {
        EXPECT_TRUE(IsReservedFileName(name)) << name;
    }
    for (const char* name : {"COM0", "Main", "NULLS"}) {
        EXPECT_FALSE(IsReservedFileName(name)) << name;
    }
}

TEST_F(EnvConfigTest, RelativePathsAgainstTheInstallation) {
    const std::string root = InstallRoot();
    TLines lines;
    // A path under the installation is stored without the root and one outside it in full. Reading
    // puts the root back before a path that is not absolute, so "Sub." comes back under the root
    // with its dot.
    WriteRelativePath(lines, "A", root + "Docs/x.txt");
    WriteRelativePath(lines, "B", "/elsewhere/y");
    WriteRelativePath(lines, "C", "Sub.");
    EXPECT_EQ(lines[0], "A=Docs/x.txt");
    EXPECT_EQ(lines[1], "B=/elsewhere/y");
    // Carried from one read to the next; the keys are asked for in the order in which they were
    // written.
    int cursor = 0;
    EXPECT_EQ(ReadRelativePath(lines, cursor, "A", ""), root + "Docs/x.txt");
    EXPECT_EQ(ReadRelativePath(lines, cursor, "B", ""), "/elsewhere/y");
    EXPECT_EQ(ReadRelativePath(lines, cursor, "C", ""), root + "Sub.");
    // In this mode the full path is written even for a file under the installation, and it is read
    // back unchanged.
    ProgramOptions().EncodeDesktopFile = TDesktopMode::OneGlobal;
    TLines global;
    WriteRelativePath(global, "A", root + "x");
    EXPECT_EQ(global[0], "A=" + root + "x");
    cursor = 0;
    EXPECT_EQ(ReadRelativePath(global, cursor, "A", ""), root + "x");
}

TEST(EnvConfigShipped, ShippedDataEnablesDavez) {
    // Reads the repository's own data instead of files written by the test, so a mistake in the
    // shipped configuration shows up here. The fixture is not used, since its roots start without
    // a KS.cfg.
    test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    test::TEnvironmentScope scope;
    ReadConfiguration();
    EXPECT_EQ(Environment().CpuModelStates[11], CpuModelInstalled);
    ASSERT_EQ(Environment().LanguageDescs.size(), 2u);
    EXPECT_EQ(Environment().LanguageDescs[0].Define, "ANSIC");
    EXPECT_EQ(Environment().LanguageDescs[1].Define, "ASM");
    EXPECT_TRUE(Environment().ConfigProblems.empty());
}

} // namespace
} // namespace ds
