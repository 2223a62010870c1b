// The documentation index pages on a small catalogue in a temporary pair of data roots: test page
// templates print what the generators define, so each expectation shows the symbols and lists a
// page sees.

#include "codegen/doc_indexes.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/saved_descr.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"
#include "project/program_options.h"
#include "support/recording_cpu_services.h"
#include "support/test_data_roots.h"
#include "template/compiler_desc.h"
#include "template/i_macro_owner.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// Reads templates through the data-file layer, as the status record's side does, and keeps the
// texts of the messages.
class TDataFileMacroOwner final : public TNullMacroOwner {
public:
    // Drops the first two arguments and keeps the texts in order of arrival, so that tests can
    // compare the wording alone.
    void AddGroupMessage(std::uint32_t, std::string_view, std::string_view text) override {
        messages.emplace_back(text);
    }
    // Without this override template loading would be left to the null base class, and the
    // templates that the tests install could not be reached through the data roots.
    [[nodiscard]] std::optional<std::vector<std::string>>
    LoadDataFile(std::string_view name) const override {
        return DataFiles().LoadDataFile(name);
    }
    std::vector<std::string> messages;
};

// Prints the CPU index data: producers, families, the CPUs and templates filed there with their
// pages and hints, compilers and debuggers.
constexpr std::string_view CpuDump = R"(%for P from CpuProducers
P %P
%for F from %'P'families
F %F
%for N from %'F'items
%define! Page %%%'N'_htmlFileName
%define! Hint %%%'N'_hint
I %N %Page %Hint
%endfor
%for N from %'F'templates
%define! Page %%%'N'_htmlFileName
%define! Hint %%%'N'_hint
T %N %Page %Hint
%endfor
%endfor
%endfor
%for C from Compilers
C %C
%endfor
%for C from Compilers_htmlFileName
CP %C
%endfor
%for D from Debuggers
D %D
%endfor
%for D from Debuggers_htmlFileName
DP %D
%endfor
)";

// Builds symbol names from the listed names: for the entry Alarm it prints the values of
// Alarm_htmlFileName and Alarm_hint after the name. A page that is not known shows as "undef".
constexpr std::string_view BeanDump = R"(%for B from BeanIndex
%define! Page %%%'B'_htmlFileName
%define! Hint %%%'B'_hint
B %B %Page %Hint
%endfor
%for T from TemplateIndex
%define! Page %%%'T'_htmlFileName
%define! Hint %%%'T'_hint
T %T %Page %Hint
%endfor
%for K from KeywordsLinkToSpecList
K %K
%endfor
)";

// The tree below a list of category identifiers, two levels deep.
constexpr std::string_view CategoryDump = R"(%for C from Categories
%define! Name %%%'C'_CatName
C %C %Name
%ifdef %'C'_category_hint
%define! Hint %%%'C'_category_hint
H %Hint
%endif
%for B from %'C'_CategoryBeans
CB %B
%endfor
%for S from %'C'_SubCategories
%define! Name %%%'S'_CatName
S %S %Name
%for B from %'S'_CategoryBeans
SB %B
%endfor
%endfor
%endfor
)";

// The keyword list holds identifiers such as CatgrId02, not words; the visible word, the hint and
// the beans are found through symbols and a list named after the identifier.
constexpr std::string_view KeywordDump = R"(G %Keywords_GeneralInfo
%for K from _Bean_Keywords_SubCategories
%define! Name %%%'K'_CatName
%define! Hint %%%'K'_category_hint
K %K %Name %Hint
%for B from %'K'_KeywordBeans
KB %B
%endfor
%endfor
)";

// BaseBeanName is both printed and used to form the list name, so for Clock the loop runs over
// Clock_FamilyVariants.
constexpr std::string_view FamilyDump = R"(V %BaseBeanName
%for F from %'BaseBeanName'_FamilyVariants
%define! Page %%%'F'_htmlFileName
F %F %Page
%endfor
)";

// Gives each test its own pair of data roots, an empty catalogue, and one macro processor with
// recorded messages. A test fills the catalogue and installs page templates, runs a generator and
// reads the result with Page. The environment and the catalogue are shared by the whole process,
// so they are reset before and after each test.
class DocIndexes : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the resets happen with m_roots already set
    // up; in the destructor they happen before it goes.
    DocIndexes() {
        ResetEnvironment();
        ResetCatalogue();
    }
    ~DocIndexes() override {
        ResetEnvironment();
        ResetCatalogue();
    }

    // rel uses "/".
    void Installed(std::string_view rel, std::string_view text = "page") const {
        m_roots.WriteInstalled(rel, text);
    }
    // Writes straight into the folder that serves as the user root, bypassing the data-file layer,
    // to place files there that the generators should find.
    void UserFile(std::string_view rel, std::string_view text = "page") const {
        m_roots.Folder().Write("Xdg/" + std::string(ProgramFolderName) + "/" + std::string(rel),
                               text);
    }
    // Generators look for page templates under Config/KS; a test that leaves one out checks what
    // happens without it.
    void PageTemplate(std::string_view name, std::string_view text) const {
        Installed("Config/KS/" + std::string(name), text);
    }
    // The written page with the roots shown as "U/" and "I/"; "missing" when not written.
    [[nodiscard]] static std::string Page(std::string_view rel) {
        const std::string path = JoinPath(DataFiles().UserRoot(), rel);
        if (!FileExists(path)) {
            return "missing";
        }
        std::string text = ReadFileBytes(path);
        // The roots are temporary folders whose paths change from run to run, so expected texts
        // can't contain them. The search restarts at the replaced spot, which ends because "U/"
        // and "I/" are shorter than a root and do not contain one.
        for (const auto& [root, shown] : {std::pair{DataFiles().UserRoot(), "U/"},
                                          std::pair{DataFiles().InstallRoot(), "I/"}}) {
            for (std::size_t at = text.find(root); at != std::string::npos;
                 at = text.find(root, at)) {
                text.replace(at, root.size(), shown);
            }
        }
        return text;
    }
    [[nodiscard]] static bool InstalledExists(std::string_view rel) {
        return PathExists(JoinPath(DataFiles().InstallRoot(), rel));
    }

    // Creates the list on first use, since an absent list differs from an empty one. The
    // descriptor lives on the heap and its pointer is moved into the list, so the returned
    // reference stays valid when later entries make the list grow.
    static TSavedCpuDescr& AddCpu(std::optional<TCatalogueList>& list, std::string name,
                                  std::string producer, std::string family,
                                  std::string description = "") {
        if (!list) {
            list.emplace();
        }
        auto descr = std::make_unique<TSavedCpuDescr>(nullptr);
        descr->Producer = std::move(producer);
        descr->Family = std::move(family);
        descr->Description = std::move(description);
        TSavedCpuDescr& added = *descr;
        list->push_back({std::move(name), std::move(descr)});
        return added;
    }
    // Serves beans and bean templates alike: both get a TSavedTemplDescr, handed back as its base
    // type so that callers can set further fields.
    static TSavedCompDescr& AddBean(std::optional<TCatalogueList>& list, std::string name,
                                    std::vector<std::string> categories,
                                    std::vector<std::string> keywords = {},
                                    std::string description = "") {
        if (!list) {
            list.emplace();
        }
        auto descr = std::make_unique<TSavedTemplDescr>(nullptr);
        descr->Categories = std::move(categories);
        descr->Keywords = std::move(keywords);
        descr->Description = std::move(description);
        TSavedCompDescr& added = *descr;
        list->push_back({std::move(name), std::move(descr)});
        return added;
    }

    // Puts one message on each line, so an empty result means that nothing was reported.
    [[nodiscard]] std::string Messages() const {
        std::string texts;
        for (const std::string& m : m_owner.messages) {
            texts += m + "\n";
        }
        return texts;
    }

    test::TTestDataRoots m_roots;
    TDataFileMacroOwner m_owner;
    // Must stay below m_owner, because it is constructed from it and members are initialised in
    // the order of their declaration.
    TMacroProcessor m_mp{m_owner};
    TCompilerDescriptions m_compilers;
    test::TRecordingDebuggerDescs m_debuggers;
};

// --- CPU index -----------------------------------------------------------------------------------

class DocIndexesCpu : public DocIndexes {
protected:
    void AddCompiler(std::string name, std::string description, std::string language) {
        TCompilerDesc desc;
        desc.Name = std::move(name);
        desc.Description = std::move(description);
        desc.Language = std::move(language);
        m_compilers.Add(std::move(desc));
    }

    // Covers the ways an entry can lack something: a template without a family, a CPU without a
    // producer, one without a family, and entries without a page. TplB has no page of its own and
    // is expected to link that of its base device Davez, while the base device of TplA is not in
    // the catalogue.
    DocIndexesCpu() {
        PageTemplate("CPUindex.tmplt", CpuDump);
        TCatalogue& cat = Catalogue();
        AddCpu(cat.CpuTemplates, "TplA", "Korvan", "").BaseDevice = "Nowhere";
        AddCpu(cat.CpuTemplates, "TplB", "Korvan", "F1", "a < b & c").BaseDevice = "Davez";
        AddCpu(cat.InstalledCpus, "Zeta", "Korvan", "", "no family");
        // The line break must come out as a single <br/> although it consists of two characters.
        AddCpu(cat.InstalledCpus, "Davez", "Korvan", "F1", "Sample\r\nchip");
        AddCpu(cat.InstalledCpus, "Alpha", "", "F2");
        Installed("CPUs/Davez/Davez.html");
        UserFile("Templts/TplA/TplA.html");
        AddCompiler("TinyAsm", "Tiny assembler", "ASM");
        // The entry with this language must not show up among the compilers of the page.
        AddCompiler("Colours", "Colours only", "_Syntax_Highlight_");
        AddCompiler("ArmC", "Arm C", "ANSIC");
        Installed("Config/Compiler/TinyAsm.html");
        // The page shows debuggers by Name but finds their help files by FileName, so the two
        // differ here by a blank.
        for (const char* name : {"Probe One", "Probe Two"}) {
            TDebuggerDesc desc;
            desc.Name = name;
            desc.FileName = desc.Name == "Probe One" ? "ProbeOne" : "ProbeTwo";
            m_debuggers.descs.push_back(desc);
        }
        UserFile("Config/KS/Debugger/ProbeOne.html");
    }
};

TEST_F(DocIndexesCpu, FilesCpusAndTemplatesByProducerAndFamily) {
    // Templates from the last to the first, then the CPUs by name. A template without a family
    // goes to "CPUs" and "???"; a CPU without one keeps its producer, but "???" was met first
    // under "CPUs", where its list is shown.
    const std::string head = "P Korvan\n"
                             "F F1\n";
    // Alpha has no producer and so stands under "CPUs", with its own family F2. Compilers appear
    // by description in sorted order, not in the order they were added. The CP and DP lists run
    // parallel to the C and D lists: "undef" keeps the place of an entry without a page, as for
    // Arm C, so that the second path still belongs to the second name.
    const std::string tail = "F F2\n"
                             "I Alpha undef \n"
                             "C Arm C\n"
                             "C Tiny assembler\n"
                             "CP undef\n"
                             "CP I/Config/Compiler/TinyAsm.html\n"
                             "D Probe One\n"
                             "D Probe Two\n"
                             "DP U/Config/KS/Debugger/ProbeOne.html\n"
                             "DP undef\n";
    // The part of the page that depends on the option: the lines between the first family heading
    // and family F2.
    struct Row {
        const char* name;
        bool preferTemplates;
        std::string filed;
    };
    // When beans are preferred, templates are filed among the items, ahead of the CPUs because
    // they are added first. When templates are preferred they go to a list of their own, which the
    // dump prints after the items.
    const Row rows[] = {
        {"beans_preferred", false,
         "I TplB I/CPUs/Davez/Davez.html a &lt; b &amp; c\n"
         "I Davez I/CPUs/Davez/Davez.html Sample<br/>chip\n"
         "P CPUs\n"
         "F ???\n"
         "I TplA U/Templts/TplA/TplA.html \n"
         "I Zeta undef no family\n"},
        {"templates_preferred", true,
         "I Davez I/CPUs/Davez/Davez.html Sample<br/>chip\n"
         "T TplB I/CPUs/Davez/Davez.html a &lt; b &amp; c\n"
         "P CPUs\n"
         "F ???\n"
         "I Zeta undef no family\n"
         "T TplA U/Templts/TplA/TplA.html \n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows run on the same processor and write the same page, so the second also shows
        // that nothing of the first is left over.
        ProgramOptions().PreferTemplatesToBeans = row.preferTemplates;
        GenerateCpuIndex(m_mp, m_compilers);
        EXPECT_EQ(Page("DOCs/CPUindex.html"), head + row.filed + tail);
        EXPECT_EQ(Messages(), "");
        // The symbols and lists are attached for the run alone; null pointers afterwards show that
        // the generator detached them from the shared processor.
        EXPECT_EQ(m_mp.PrgDefines(), nullptr);
        EXPECT_EQ(m_mp.PrgLists(), nullptr);
    }
}

TEST_F(DocIndexesCpu, TemplateDefiningAGivenSymbolGetsTheRedefinitionError) {
    PageTemplate("CPUindex.tmplt", "%define CpuProducers mine\n%CpuProducers\n");
    GenerateCpuIndex(m_mp, m_compilers);
    EXPECT_EQ(Messages(), "at line 1: Error in symbol name, symbol \"CpuProducers\" is already "
                          "Defines (file: Config\\KS\\CPUindex.tmplt)\n");
}

// Symbols are formed from the entry name alone. A CPU and a template both called TplB therefore
// define TplB_htmlFileName twice, which is reported and not silently resolved.
TEST_F(DocIndexesCpu, CpuAndTemplateOfOneNameGetTheRedefinitionError) {
    AddCpu(Catalogue().InstalledCpus, "TplB", "Korvan", "F1", "a < b & c");
    GenerateCpuIndex(m_mp, m_compilers);
    EXPECT_NE(Messages().find("TplB_htmlFileName"), std::string::npos) << Messages();
}

// --- Bean indexes --------------------------------------------------------------------------------

class DocIndexesBeans : public DocIndexes {
protected:
    // Each entry stands for one case: Ghost has no page, Clock has variants for two families,
    // Single has one family, and Counter is filed in a category and a subcategory. The expected
    // pages below depend on the order in which the beans are added.
    DocIndexesBeans() {
        PageTemplate("BEANindex.tmplt", BeanDump);
        PageTemplate("BeanCategories.tmplt", CategoryDump);
        PageTemplate("BeanKeywords.tmplt", KeywordDump);
        PageTemplate("FamilyVariants.tmplt", FamilyDump);
        TCatalogue& cat = Catalogue();
        // The text after "=" is the hint, and "-" separates a category from its subcategory.
        // Analog has an empty hint, so its entry gets no H line.
        cat.BeanCategories = {"Analog=", "Timers=Counters & <timers>",
                              "Timers-Capture=Capture channels"};
        // "unused" is on no bean, and the "nokeyword" of Counter is not in this list; neither may
        // appear on the keyword page.
        cat.BeanKeywords = {"timer=Timer <b>", "unused"};
        cat.SpecificationLinks = {"Timers"};
        cat.GeneralInfoText = "Type a keyword";
        auto& beans = cat.InstalledBeans;
        AddBean(beans, "Alarm", {"Timers"}, {"timer"}, "Rings <loud>");
        AddBean(beans, "Counter", {"Timers-Capture", "Analog"}, {"timer", "nokeyword"}, "Counts");
        AddBean(beans, "Ghost", {"Ghosts"}, {"timer"}, "No page");
        // Two per-family variants joined into "Clock", which the merge puts at the end.
        for (const char* variant : {"Clock_F1", "Clock_F2"}) {
            TSavedCompDescr& d = AddBean(beans, variant, {"Timers"}, {}, "variant");
            d.Peripheral = true;
            d.Processed = true;
        }
        // With one family there is nothing to choose, so the bean links straight to the page of
        // Single_F3. Clock, with two, links to a generated page that lists its variants.
        AddBean(beans, "Single", {}, {}, "One family").PeripheralFamilies = {{"F3"}};
        TSavedCompDescr& clock = AddBean(beans, "Clock", {"Timers"}, {}, "Clock\rfamilies");
        clock.Peripheral = true;
        clock.Processed = true;
        clock.PeripheralFamilies = {{"F1", "F2"}};
        // The "\" turns into a folder in the path of the page and into "_" in the name on the
        // index, where it has to form part of a symbol name.
        AddBean(cat.BeanTemplates, "Sub\\Quiet", {"Notices"}, {}, "Quiet <lamp>");
        AddBean(cat.BeanTemplates, "Loud", {"Notices-Loud"}, {}, "no page");

        Installed("Beans/Alarm/Alarm.html");
        UserFile("Beans/Counter/Counter.html");
        Installed("Beans/Clock_F1/Clock_F1.html");
        Installed("Beans/Single_F3/Single_F3.html");
        Installed("Templts/Sub/Quiet/Quiet.html");
    }
};

// Ghost is missing from every page, as a bean without a page is not indexed, and the Clock
// variants appear on the family page instead of the bean index.
TEST_F(DocIndexesBeans, IndexesBeansWithPagesByCategoryAndKeyword) {
    GenerateBeanIndexes(m_mp);
    EXPECT_EQ(Page("DOCs/BEANindex.html"),
              "B Alarm I/Beans/Alarm/Alarm.html Rings &lt;loud&gt;\n"
              "B Counter U/Beans/Counter/Counter.html Counts\n"
              "B Single I/Beans/Single_F3/Single_F3.html One family\n"
              "B Clock U/DOCs/Clock_FamilyVariants.html Clock<br/>families\n"
              "T Sub_Quiet I/Templts/Sub/Quiet/Quiet.html Quiet &lt;lamp&gt;\n"
              "K Timers\n");
    // Clock_F2 has no page installed, yet it stays in the list with "undef".
    EXPECT_EQ(Page("DOCs/Clock_FamilyVariants.html"), "V Clock\n"
                                                      "F F1 I/Beans/Clock_F1/Clock_F1.html\n"
                                                      "F F2 undef\n");
    // Timers was met first; Analog sorts before it; the bean lists are sorted by name.
    EXPECT_EQ(Page("DOCs/BeanCategories.html"), "C CatgrId04 Analog\n"
                                                "CB Counter\n"
                                                "C CatgrId01 Timers\n"
                                                "H Counters &amp; &lt;timers&gt;\n"
                                                "CB Alarm\n"
                                                "CB Clock\n"
                                                "S CatgrId03 Capture\n"
                                                "SB Counter\n");
    // Categories and keywords draw their identifiers from one counter. Alarm comes first and takes
    // 01 for Timers and 02 for timer; Counter then takes 03 for Capture and 04 for Analog, which
    // explains the gaps on the category page.
    EXPECT_EQ(Page("DOCs/BeanKeywords.html"), "G Type a keyword\n"
                                              "K CatgrId02 timer Timer &lt;b&gt;\n"
                                              "KB Alarm\n"
                                              "KB Counter\n");
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(m_mp.PrgDefines(), nullptr);
    EXPECT_EQ(m_mp.PrgLists(), nullptr);
}

// With this option the installed beans are passed over, so the index has no B or K lines and no
// family page is written. Loud has no page and is absent from the index, but is still filed by
// category.
TEST_F(DocIndexesBeans, PreferredTemplatesFillTheCategoriesAlone) {
    ProgramOptions().PreferTemplatesToBeans = true;
    GenerateBeanIndexes(m_mp);
    EXPECT_EQ(Page("DOCs/BEANindex.html"),
              "T Sub_Quiet I/Templts/Sub/Quiet/Quiet.html Quiet &lt;lamp&gt;\n");
    // Templates are filed by category with or without a page, under their names with "\".
    EXPECT_EQ(Page("DOCs/BeanCategories.html"), "C CatgrId01 Notices\n"
                                                "CB Sub\\Quiet\n"
                                                "S CatgrId02 Loud\n"
                                                "SB Loud\n");
    EXPECT_EQ(Page("DOCs/Clock_FamilyVariants.html"), "missing");
}

// The three pages form a chain: bean index, categories, keywords. Each row takes away one template
// and expects that page and those after it to be missing.
TEST_F(DocIndexesBeans, CategoryAndKeywordPagesFollowTheirPredecessors) {
    struct Row {
        const char* name;
        const char* missing;
        const char* bean;
        const char* categories;
        const char* keywords;
    };
    for (const Row row :
         {Row{"no_bean_index", "BEANindex.tmplt", "missing", "missing", "missing"},
          Row{"no_categories", "BeanCategories.tmplt", "written", "missing", "missing"},
          Row{"no_keywords", "BeanKeywords.tmplt", "written", "written", "missing"}}) {
        SCOPED_TRACE(row.name);
        // Pages written for an earlier row would otherwise be taken for results of this one.
        for (const char* page :
             {"DOCs/BEANindex.html", "DOCs/BeanCategories.html", "DOCs/BeanKeywords.html"}) {
            (void)RemoveFile(JoinPath(DataFiles().UserRoot(), page));
        }
        const std::string missing =
            JoinPath(DataFiles().InstallRoot(), "Config/KS/" + std::string(row.missing));
        // Kept so that the template can be put back at the end of the row; the next row needs the
        // full set again.
        const std::string kept = ReadFileBytes(missing);
        ASSERT_TRUE(RemoveFile(missing));
        GenerateBeanIndexes(m_mp);
        const auto state = [](std::string_view rel) {
            return Page(rel) == "missing" ? "missing" : "written";
        };
        // The std::string makes EXPECT_EQ compare the texts; two char pointers would be compared
        // by address.
        EXPECT_EQ(state("DOCs/BEANindex.html"), std::string(row.bean));
        EXPECT_EQ(state("DOCs/BeanCategories.html"), std::string(row.categories));
        EXPECT_EQ(state("DOCs/BeanKeywords.html"), std::string(row.keywords));
        WriteFileAtomic(missing, kept);
    }
    EXPECT_EQ(Messages(), "");
}

TEST_F(DocIndexesBeans, AThrowingPageLeavesTheProcessorWithoutTables) {
    // A name that would leave the user root is refused when its page is written.
    TSavedCompDescr& evil = AddBean(Catalogue().InstalledBeans, "..\\Evil", {"Timers"});
    // Two families make the bean need a family page, whose file name is built from the bean's
    // name. The exception thus comes while tables are attached, and they must be detached on this
    // way out too.
    evil.PeripheralFamilies = {{"F1", "F2"}};
    EXPECT_THROW(GenerateBeanIndexes(m_mp), std::runtime_error);
    EXPECT_EQ(m_mp.PrgDefines(), nullptr);
    EXPECT_EQ(m_mp.PrgLists(), nullptr);
}

// --- Folder scans and README ---------------------------------------------------------------------

TEST_F(DocIndexes, ScansInstalledFoldersAndWritesBelowTheUserRoot) {
    // The three templates print the lists and root symbols that the scans supply, so one test
    // covers the version, KSSL and README pages.
    PageTemplate("VerSpecificIndex.tmplt", "%for D from VerSpecDirList\nD %D\n%endfor\n"
                                           "%for F from VerSpecFileList\nF %F\n%endfor\n"
                                           "%UserSystemDirectory\n");
    PageTemplate("KSSL.tmplt", "%for K from KsslFamilies\nK %K\n%endfor\n%SystemDirectory\n");
    // The include line has extra blanks and upper case on purpose: it must still find readme.txt,
    // whose line is inserted with <br> added.
    PageTemplate("Readme.tmplt", "<html>\n%for V from VerSpecReadmeSubDirs\nV %V\n%endfor\n"
                                 "  #include   README.TXT  \n</html>\n");
    // Folders count when they hold index.html or index.htm in whatever case: v1 and v2 are listed,
    // the latter's file in lower case, and v3 is not.
    Installed("DOCs/v1/index.html");
    Installed("DOCs/v2/INDEX.HTM");
    Installed("DOCs/v3/other.html");
    // Alpha has a readme.html and is listed; Beta has another file and is not. In the same way
    // FamA counts because of its Docs/main.html, and FamB does not.
    Installed("DOCs/VersionSpecific/Alpha/readme.html");
    Installed("DOCs/VersionSpecific/Beta/notes.html");
    Installed("KSSL/FamA/Docs/main.html");
    Installed("KSSL/FamB/Docs/other.html");
    Installed("readme.txt", "Hello");
    // Records the working folder, which scanning the data roots must leave as it was.
    const std::string before = AbsolutePath(".");
    GenerateVersionSpecificIndex(m_mp);
    GenerateKsslIndex(m_mp);
    GenerateReadme(m_mp);
    EXPECT_EQ(AbsolutePath("."), before);
    EXPECT_EQ(Page("DOCs/VersionSpecificIndex.html"),
              "D I/DOCs/v1\nD I/DOCs/v2\nF index.html\nF index.htm\nU/\n");
    EXPECT_EQ(Page("KSSL/index.html"), "K FamA\nI/\n");
    EXPECT_EQ(Page("README.html"), "<html>\nV Alpha\nHello<br>\n</html>\n");
    // The installation is never written.
    EXPECT_FALSE(InstalledExists("KSSL/index.html"));
    EXPECT_FALSE(InstalledExists("README.html"));
    EXPECT_EQ(Messages(), "");
}

// The category and keyword templates are present but the one for the bean index is not, so their
// pages stay unwritten as well. A missing template is an ordinary case that gives no message.
TEST_F(DocIndexes, MissingTemplatesOrFoldersWriteNothingAndSayNothing) {
    Installed("DOCs/v1/index.html");
    Installed("KSSL/FamA/Docs/main.html");
    Installed("readme.txt", "Hello");
    AddCpu(Catalogue().InstalledCpus, "Davez", "Korvan", "F1");
    AddBean(Catalogue().InstalledBeans, "Alarm", {"Timers"});
    Installed("Beans/Alarm/Alarm.html");
    PageTemplate("BeanCategories.tmplt", CategoryDump);
    PageTemplate("BeanKeywords.tmplt", KeywordDump);
    GenerateCpuIndex(m_mp, m_compilers);
    GenerateBeanIndexes(m_mp);
    GenerateVersionSpecificIndex(m_mp);
    GenerateKsslIndex(m_mp);
    GenerateReadme(m_mp);
    // Not even the target folders may appear when there is nothing to write into them.
    EXPECT_FALSE(DirectoryExists(JoinPath(DataFiles().UserRoot(), "DOCs")));
    EXPECT_FALSE(DirectoryExists(JoinPath(DataFiles().UserRoot(), "KSSL")));
    EXPECT_EQ(Page("README.html"), "missing");
    EXPECT_EQ(Messages(), "");

    // With the templates but without the folders or the readme the two pages stay unwritten.
    PageTemplate("KSSL.tmplt", "K\n");
    PageTemplate("Readme.tmplt", "#include readme.txt\n");
    ASSERT_TRUE(RemoveTree(JoinPath(DataFiles().InstallRoot(), "KSSL")));
    ASSERT_TRUE(RemoveFile(JoinPath(DataFiles().InstallRoot(), "readme.txt")));
    GenerateKsslIndex(m_mp);
    GenerateReadme(m_mp);
    EXPECT_EQ(Page("KSSL/index.html"), "missing");
    EXPECT_EQ(Page("README.html"), "missing");
}

} // namespace
} // namespace ds
