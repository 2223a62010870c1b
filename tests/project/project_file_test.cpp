/*
 * Checks how a project is read and written: its text form, its structured form, saving with a
 * recovery copy, and the generation information kept beside the project file. Many tests load
 * lines into a test project, write them out again and compare the texts; others open a file from
 * the test's own folder and look at what was reported. The fixture installs one environment for
 * the project code while a test runs, so CPU names, variants and renamed types are set on that
 * shared object before a load. The generation tests start from a loaded project whose two stamps
 * are equal, and move them apart.
 */
#include "project/project.h"
#include "project/project_file.h"

#include "project/bean.h"
#include "project/configuration.h"
#include "project/documentation.h"
#include "project/i_generation_driver.h"
#include "project/i_project_environment.h"
#include "project/prj_user_folder.h"
#include "project/program.h"

#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "foundation/data_files.h"
#include "foundation/i_message_responder.h"
#include "foundation/xml_storage.h"
#include "platform/file_system.h"

#include "items/items_test_support.h"
#include "project/project_test_support.h"
#include "support/disk_fault_scope.h"
#include "support/fake_clock.h"
#include "support/options_test_environment.h"
#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace ds {
namespace {

using test::Joined;

// Splits the raw bytes of the fixture, so that its lines can go into Load and be compared with
// what Written gives back.
TLines FixtureLines(std::string_view name) {
    return SplitLines(ReadFileBytes(test::FixturePath("project/" + std::string(name))));
}

// The result is a list of lines of its own, so a test can write a project several times, or feed
// one project's text straight to another one's Load.
TLines Written(const TProject& project) {
    TLines lines;
    project.WriteProjectText(lines, nullptr);
    return lines;
}

// The text with the node-id counter's line left out: user folders and documents take fresh ids
// at every load, so the counter grows by their number.
std::string WithoutCounter(const TLines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // The prefix includes the equals sign and must start the line: "ProjectCompNumb=12" is
        // dropped, while a bean's "CompNumb=7" stays and is compared.
        if (!line.starts_with("ProjectCompNumb=")) {
            // The newline after each line keeps the line ends in the comparison: without it the
            // lines "a", "b" would equal the one line "ab".
            text += line + "\n";
        }
    }
    return text;
}

// Reads from the first line, with a cursor and a template record that end with the call. Loading
// twice into the same project is how the merge and paste tests add to what is there. A failed
// assertion leaves just this helper and the calling test goes on; an exception of the reader
// passes through to the test.
void Load(TProject& project, const TLines& lines, std::uint16_t flags = 0) {
    int cursor = 0;
    TTemplateInfo info;
    ASSERT_TRUE(project.LoadFromText(lines, cursor, flags, info));
}

// The text is returned by value because the storage that built it ends with this call.
std::string StorageText(const TProject& project) {
    TXML_Storage storage(1);
    project.WriteStorage(storage, nullptr);
    return storage.Output();
}

// A new fixture object is made for each test, so settings that one test changes on the environment
// do not reach the next one.
class ProjectFileTest : public ::testing::Test {
protected:
    // The members are complete before this body runs, so the address handed out is that of a
    // finished object.
    ProjectFileTest() { SetProjectEnvironment(&environment); }
    // This body runs before the members are destroyed, so the project code lets go of the
    // environment while it still exists. Projects that are locals of a test have ended by then.
    ~ProjectFileTest() override { SetProjectEnvironment(nullptr); }

    // Looks for a part of a message, so a test can ask for "(3): section" and leave out the source
    // name in front of it.
    [[nodiscard]] bool Reported(const TProject& project, std::string_view text) const {
        for (const std::string& entry : env.Reported(project.Status())) {
            if (entry.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    test::TProjectEnv env;
    // Tests change this object after the constructor has handed out its address, and a load that
    // follows sees the change; it need not be installed again.
    test::TOptionsTestEnvironment environment;
};

// The file's name and folder live in the status record; a read names its source in its messages,
// else the project's file, else the text it was given.
TEST_F(ProjectFileTest, FileStateNamesTheFileAndTheSourceOfARead) {
    test::TTestProject project;
    TProjectFile file(project);
    EXPECT_EQ(file.SourceName(), "project text");
    struct TRow {
        std::string_view path;
        std::string_view dir;
        std::string_view name;
    };
    // Just the last dot starts the extension: "/a.b/Two.dots.ks" gives the folder "/a.b/" and the
    // name "Two.dots". A path without a folder gives an empty folder, so that folder, name and
    // ".ks" put together are the path again.
    for (const TRow& row :
         {TRow{"/work/blink/Blink.ks", "/work/blink/", "Blink"}, TRow{"Plain.ks", "", "Plain"},
          TRow{"/a.b/Two.dots.ks", "/a.b/", "Two.dots"}}) {
        SCOPED_TRACE(row.path);
        file.TakeName(row.path);
        EXPECT_EQ(file.Dir(), row.dir);
        EXPECT_EQ(file.Name(), row.name);
        // Asks the project and not the file object: both must see the name that TakeName stored.
        EXPECT_EQ(project.GetFileName(), std::string(row.dir) + std::string(row.name) + ".ks");
        EXPECT_EQ(file.SourceName(), file.FileName());
    }
    {
        // The result has to be held in a variable. The source is named as long as this object
        // lives; a discarded result would end at the semicolon and the check below would see the
        // project's file.
        const auto source = file.ReadFrom("Config\\KS\\PrjTempl\\Lamp.ks");
        EXPECT_EQ(file.SourceName(), "Config\\KS\\PrjTempl\\Lamp.ks");
    }
    EXPECT_EQ(file.Source(), "");
    // The last row's path was not touched by the read, so it is what the name falls back to.
    EXPECT_EQ(file.SourceName(), "/a.b/Two.dots.ks");
}

// What a read sets for its scope comes back when the scope ends, also by an exception, and an
// inner scope leaves the outer one's state as it was.
TEST_F(ProjectFileTest, FileStateScopesGiveTheirStateBack) {
    test::TTestProject project;
    TProjectFile file(project);
    try {
        const auto loading = file.MarkLoading();
        const auto trusted = file.TrustTemplate();
        { const auto inner = file.MarkLoading(); }
        // The inner scope has already ended here. If its end had simply cleared the mark, the
        // outer read would look finished in its middle.
        EXPECT_TRUE(file.Loading());
        EXPECT_TRUE(file.TrustedTemplate());
        // Leaving the block by an exception destroys both scope objects before the handler is
        // entered, so the checks after it see what they gave back.
        throw std::runtime_error("read failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(file.Loading());
    EXPECT_FALSE(file.TrustedTemplate());
}

TEST_F(ProjectFileTest, SampleRoundTripsInTheTextForm) {
    const TLines fixture = FixtureLines("sample.ks");
    test::TTestProject first;
    Load(first, fixture);
    EXPECT_EQ(first.GetCpuCount(), 1);
    EXPECT_EQ(first.GetBeanCount(), 1);
    EXPECT_EQ(first.GetConfigurationCount(), 1);
    EXPECT_EQ(first.GetUserFolderCount(), 1);
    EXPECT_EQ(first.GetModuleCount(), 1);
    EXPECT_EQ(first.GetDocumentationCount(), 1);
    // Compares addresses: the target CPU is the CPU bean in the project's own list and not a copy
    // of it.
    EXPECT_EQ(first.TargetCpuBean(), first.GetCpu(0));
    EXPECT_TRUE(first.SkippedSections().empty());
    // Reading a file that holds nothing to skip is no change, so the user would not be asked to
    // save it.
    EXPECT_FALSE(first.Modified());
    const TLines once = Written(first);
    test::TTestProject second;
    Load(second, once);
    const TLines twice = Written(second);
    // Compared with the fixture, the first text shows what a load lost or altered; the second
    // text, compared with the first, shows whether the project's own output is stable.
    EXPECT_EQ(WithoutCounter(once), WithoutCounter(fixture));
    EXPECT_EQ(WithoutCounter(twice), WithoutCounter(once));
    // The user folder and the document took fresh ids.
    EXPECT_EQ(first.Status().NodeIdCounter + 2, second.Status().NodeIdCounter);
    EXPECT_EQ(once.front(), "Dadarev Studio Version 0357");
    EXPECT_EQ(once.back(), "[_end_]");
    // The closing section has an empty line in front of it, as the last but one line shows.
    EXPECT_EQ(once[once.size() - 2], "");
}

TEST_F(ProjectFileTest, ProjectWithoutFoldersAndDocumentsComesBackByteForByte) {
    const TLines fixture = FixtureLines("without_folders.ks");
    test::TTestProject project;
    Load(project, fixture);
    // Nothing in this project takes a fresh id at a load, so the counter's line is compared here
    // too.
    EXPECT_EQ(Joined(Written(project)), Joined(fixture));
}

TEST_F(ProjectFileTest, SampleRoundTripsInTheStructuredForm) {
    test::TTestProject first;
    Load(first, FixtureLines("sample.ks"));
    const std::string once = StorageText(first);
    test::TTestProject second;
    // A storage that writes is made with 1 in these tests, one that reads with 0 and then given
    // its text.
    TXML_Storage reader(0);
    reader.SetText(once);
    TTemplateInfo info;
    ASSERT_TRUE(second.LoadFromStorage(reader, info, 0));
    EXPECT_TRUE(second.SkippedSections().empty());
    EXPECT_EQ(second.GetBeanCount(), 1);
    EXPECT_EQ(second.GetDocumentationCount(), 1);
    // The structured form carries the same project: its text form is the same.
    EXPECT_EQ(WithoutCounter(Written(second)), WithoutCounter(Written(first)));
    const std::string twice = StorageText(second);
    // Cuts from the counter's element up to the next carriage return, which ends a line in this
    // form. The return itself stays, so both texts keep an empty line at that place and can still
    // be compared. A text without the counter comes back as it was.
    const auto dropCounter = [](std::string text) {
        const std::size_t at = text.find("<ProjectCompNumb");
        return at == std::string::npos ? text : text.erase(at, text.find('\r', at) - at);
    };
    EXPECT_EQ(dropCounter(twice), dropCounter(once));
}

TEST_F(ProjectFileTest, EveryItemKeepsItsReadOnlyStatesInBothForms) {
    // Symbol, read-only, read-only by the user.
    using TState = std::tuple<std::string, bool, bool>;
    // All four combinations of the two flags. "Limit" and "WrapAround" are mirror images, so a
    // form that swapped the flags or stored them as one would fail on them.
    const std::vector<TState> states = {
        {"DeviceName", false, false},
        {"Limit", true, false},
        {"WrapAround", false, true},
        {"Mode", true, true},
    };
    // The first pass goes through the text form, the second through the structured one, with the
    // same states and checks.
    for (const bool structured : {false, true}) {
        SCOPED_TRACE(structured ? "structured" : "text");
        test::TTestProject first;
        Load(first, FixtureLines("sample.ks"));
        auto* bean = dynamic_cast<TBean*>(first.GetBean(0));
        ASSERT_NE(bean, nullptr);
        for (const auto& [symbol, readOnly, user] : states) {
            TInspItem* item = bean->FindItem(symbol);
            ASSERT_NE(item, nullptr) << symbol;
            // Both flags are set for each symbol, also where they are false, so the states that
            // the fixture's own text gives do not matter.
            item->setReadOnly(readOnly);
            item->setUserReadOnly(user);
        }
        test::TTestProject second;
        std::string text;
        if (structured) {
            text = StorageText(first);
            TXML_Storage reader(0);
            reader.SetText(text);
            TTemplateInfo info;
            ASSERT_TRUE(second.LoadFromStorage(reader, info, 0));
        } else {
            Load(second, Written(first));
        }
        // Looks at the bean of the second project: the first one still has the states set by hand
        // and would prove nothing.
        auto* loaded = dynamic_cast<TBean*>(second.GetBean(0));
        ASSERT_NE(loaded, nullptr);
        for (const auto& [symbol, readOnly, user] : states) {
            SCOPED_TRACE(symbol);
            const TInspItem* item = loaded->FindItem(symbol);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->getReadOnly(), readOnly);
            EXPECT_EQ(item->getUserReadOnly(), user);
        }
    }
}

TEST_F(ProjectFileTest, StructuredFormRefusesAMissingHeader) {
    test::TTestProject project;
    TXML_Storage reader(0);
    // The root is opened and closed as it should be, so the refusal comes from the header that is
    // absent and not from broken nesting.
    const std::string text = "<KS_project>\r<Options>\r</Options>\r</KS_project>\r";
    reader.SetText(text);
    TTemplateInfo info;
    // EXPECT_THROW looks at the type alone. The inner handler therefore checks the message and
    // throws on; if it kept the exception, the outer check would report that nothing was thrown.
    EXPECT_THROW(
        {
            try {
                (void)project.LoadFromStorage(reader, info, 0);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Missing or incorrect KS project header");
                throw;
            }
        },
        std::runtime_error);
    // The loading mark has to be gone after a failed read as well, or the project would count as
    // being loaded from then on.
    EXPECT_FALSE(project.Loading());
}

TEST_F(ProjectFileTest, SettingsDocumentationListsEveryBean) {
    test::TTestProject project;
    Load(project, FixtureLines("sample.ks"));
    TXML_Storage storage(1);
    project.WriteSettingsDocumentation(storage);
    // A reference into the storage, which has to live as long as the text is searched.
    const std::string& xml = storage.Output();
    EXPECT_NE(xml.find("<KS_PROJECT_SETTINGS_DOCUMENTATION>"), std::string::npos);
    EXPECT_NE(xml.find("<KS_core_version v=\"Dadarev Studio Version 0357\"/>"), std::string::npos);
    // The CPU bean is written as an element of its own kind, apart from the plain bean element of
    // the next check. The whole text is printed when the search fails.
    EXPECT_NE(xml.find("<CPU_Bean name=\"Cpu\" type=\"Davez\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Bean name=\"Tally1\" type=\"PulseTally\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("</Bean>"), std::string::npos);
}

// --- reader cases -------------------------------------------------------------------------------

struct TReaderCase {
    std::string name;
    std::string text;
    // Bits of TLoadFlags, joined with "|"; 0 is a plain read.
    std::uint16_t flags;
    std::string version;
    // The project's modification stamp after the read, which need not be the number in the text.
    std::int64_t stamp;
    int beans;
    std::vector<std::string> skipped; // names of the listed sections
};

// Ends with a newline, so another section can follow directly. The paste test relies on the id 7
// given here.
const std::string TallySection = "[PulseTally:T1]\nCompNumb=7\nCompEnabled=Yes\n";

// Each row is one text and what a project holds after reading it. Without a header line the
// version is "0100". In "template_block_first" the stamp line stands inside the template block, so
// 9 is not taken and the stamp stays 0. In "end_in_capitals" reading stops at the closing section,
// whatever its case, and the unknown section behind it is not listed.
TEST_F(ProjectFileTest, ReaderCases) {
    // Some sections are passed over without being listed: the file list, the panel, and everything
    // between "GEconfig" and "GEconfigEND", with the section "Inner" it holds. Each of the two
    // "only" flags limits what is read, and the tally counts 0 or 1 accordingly; both together
    // leave the tally in, as if it had been asked for by either.
    const std::vector<TReaderCase> cases = {
        {"empty_file", "", 0, "0100", 0, 0, {}},
        {"no_header_line",
         "[Options]\nEventsDirectory=SRC\\\n\n" + TallySection,
         0,
         "0100",
         0,
         1,
         {}},
        {"header",
         "Dadarev Studio Version 0357\nProjectModificationStamp=42\n",
         0,
         "0357",
         42,
         0,
         {}},
        {"template_block_first",
         "Dadarev Studio Version 0357\n[Template]\nDescription=d\nProjectModificationStamp=9\n",
         TLoadFlags::Template,
         "0357",
         0,
         0,
         {}},
        // A skipped section marks the project modified, which counts the stamp up.
        {"unknown_section", "[Mystery]\nA=1\n\n" + TallySection, 0, "0100", 1, 1, {"Mystery"}},
        {"end_in_capitals", TallySection + "[_END_]\n[Mystery]\n", 0, "0100", 0, 1, {}},
        {"file_list_and_panel",
         "[File List]\nx\n[ApplicationPanel]\n" + TallySection,
         0,
         "0100",
         0,
         1,
         {}},
        {"geconfig_skipped",
         "[GEconfig]\n[Inner]\nx=1\n[GEconfigEND]\n" + TallySection,
         0,
         "0100",
         0,
         1,
         {}},
        {"cpu_beans_only", TallySection, TLoadFlags::CpuBeansOnly, "0100", 0, 0, {}},
        {"beans_only", TallySection, TLoadFlags::BeansOnly, "0100", 0, 1, {}},
        {"both_only_flags",
         TallySection,
         TLoadFlags::CpuBeansOnly | TLoadFlags::BeansOnly,
         "0100",
         0,
         1,
         {}},
    };
    for (const TReaderCase& row : cases) {
        SCOPED_TRACE(row.name);
        test::TTestProject project;
        Load(project, SplitLines(row.text), row.flags);
        EXPECT_EQ(project.Version(), row.version);
        EXPECT_EQ(project.ModificationStamp(), row.stamp);
        EXPECT_EQ(project.GetBeanCount(), row.beans);
        std::vector<std::string> skipped;
        for (const TSkippedSection& section : project.SkippedSections()) {
            skipped.push_back(section.name);
        }
        EXPECT_EQ(skipped, row.skipped);
        // A skipped section is what marks the project here. Beans left out because of a flag do
        // not: "cpu_beans_only" drops the tally and stays unmodified.
        EXPECT_EQ(project.Modified(), !row.skipped.empty());
    }
}

// A file of another kind never opens as an empty project: text without the header and without
// a section is refused by name. A file without text is an empty project; pasted text is taken as
// it comes.
TEST_F(ProjectFileTest, TextWithNeitherHeaderNorSectionIsNoProject) {
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // 73 is odd, so each run of 256 steps gives every byte value once, beginning 41, 114, 187,
        // 4. The text thus has zero bytes and line feeds in it. The byte after a line feed (10) is
        // 83, so no line that follows one begins with "[" and could pass for a section.
        binary += static_cast<char>((i * 73 + 41) % 256);
    }
    struct TRow {
        std::string name;
        std::string text;
        std::uint16_t flags;
        bool refused;
    };
    // The paste flag lifts the refusal: a note is refused in a plain read and accepted when
    // pasted. Merge does not lift it, and a field line alone does not make a project. Lines of
    // spaces and tabs count as no text.
    const std::vector<TRow> rows = {
        {"binary", binary, 0, true},
        {"note", "Hello\nthis is no project\n", 0, true},
        {"fields_only", "ProjectModificationStamp=5\n", TLoadFlags::Merge, true},
        {"blank_lines", "\n  \n\t\n", 0, false},
        {"header_only", "Dadarev Studio Version 0357\n", 0, false},
        {"pasted_note", "Hello\n", TLoadFlags::Paste, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTestProject project;
        int cursor = 0;
        TTemplateInfo info;
        if (!row.refused) {
            EXPECT_TRUE(project.LoadFromText(SplitLines(row.text), cursor, row.flags, info));
            EXPECT_EQ(project.GetBeanCount(), 0);
            continue;
        }
        try {
            (void)project.LoadFromText(SplitLines(row.text), cursor, row.flags, info);
            // Reached when the call returns at all: the refusal has to be an exception, and a
            // plain false would fail here too.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "project text: not a project file");
        }
    }
    // Read from a file, the message names it.
    env.folder.Write("Binary.ks", binary);
    test::TTestProject opened;
    try {
        (void)opened.OpenProjectFile(env.folder.File("Binary.ks"), 0);
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
        // The exception passes out of OpenProjectFile, whereas a file past its bounds makes the
        // same call return false.
        EXPECT_EQ(std::string(e.what()), env.folder.File("Binary.ks") + ": not a project file");
    }
}

// A project file ends with "[_end_]": one cut short between two sections (the sections read so
// far look like a whole project) opens with what it holds and an error naming the file and its
// last line, and is marked for saving. A whole file and an empty one open without a message.
TEST_F(ProjectFileTest, FileCutShortBetweenSectionsIsAnErrorNamingTheFile) {
    const TLines whole = FixtureLines("sample.ks");
    ASSERT_EQ(whole.back(), "[_end_]");
    // Gives the lines in front of the header, without the header itself. A header that the fixture
    // does not have would give the whole file, so the names used below must match its lines
    // exactly.
    const auto before = [&whole](std::string_view header) {
        return TLines(whole.begin(), std::find(whole.begin(), whole.end(), header));
    };
    struct TRow {
        std::string name;
        TLines lines;
        int beans;
    };
    const std::vector<TRow> rows = {
        {"before_end", before("[_end_]"), 1},
        {"before_the_bean", before("[PulseTally:Tally1]"), 0},
        {"header_only", TLines(whole.begin(), whole.begin() + 1), 0},
        {"whole", whole, 1},
        {"empty", {}, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = env.folder.File(row.name + ".ks");
        env.folder.Write(row.name + ".ks", Joined(row.lines));
        // The rows share one responder, so the messages of the row before have to go first.
        env.responder.texts.clear();
        test::TTestProject project;
        EXPECT_TRUE(project.OpenProjectFile(file, 0));
        EXPECT_EQ(project.GetBeanCount(), row.beans);
        const bool cut = row.name != "whole" && row.name != "empty";
        // The line named is the number of lines, that is the last one: the row "header_only"
        // expects "(1)".
        const std::vector<std::string> expected = {
            file + "(" + std::to_string(row.lines.size()) +
            "): the project file ends without its closing section \"[_end_]\"; it was cut short"};
        // Compares the whole list, so a second message beside the expected one fails as well.
        EXPECT_EQ(env.responder.texts, cut ? expected : std::vector<std::string>{});
        EXPECT_EQ(project.Modified(), cut);
    }
}

TEST_F(ProjectFileTest, UnknownSectionIsListedWithItsLineInTheErrorsWindow) {
    test::TTestProject project;
    Load(project, SplitLines("Dadarev Studio Version 0357\n\n[Mystery]\nA=1\n"));
    ASSERT_EQ(project.SkippedSections().size(), 1U);
    EXPECT_EQ(project.SkippedSections()[0].line, 3);
    EXPECT_TRUE(Reported(project, "(3): section \"Mystery\" skipped: the section is not known"));
    EXPECT_TRUE(project.Modified());
}

// A project file is measured before it is split: one with too many lines or too long a line
// is refused with one error naming the file and the line, and nothing of it is read.
TEST_F(ProjectFileTest, AFilePastItsBoundsIsRefusedNamingTheLine) {
    const std::string header = "Dadarev Studio Version 0357\n";
    struct TRow {
        const char* name;
        std::string text;
        std::string error;
    };
    // The first text has the header, 4194304 empty lines and the closing section; the first line
    // over the limit is 4194305, and that is the one named. In the second the long line is the
    // third: "CompNumb=" and 1048576 digits make 1048585 bytes, 9 too many.
    const TRow rows[] = {
        {"too_many_lines", header + std::string(std::size_t{4} << 20, '\n') + "[_end_]\n",
         "(4194305): the text has more than 4194304 lines"},
        {"too_long_a_line",
         header + "[PulseTally:T1]\nCompNumb=" + std::string(std::size_t{1} << 20, '7') + "\n",
         "(3): the line is longer than 1048576 bytes"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = env.folder.File(std::string(row.name) + ".ks");
        env.folder.Write(std::string(row.name) + ".ks", row.text);
        test::TTestProject project;
        EXPECT_FALSE(project.OpenProjectFile(file, 0));
        EXPECT_TRUE(Reported(project, file + row.error));
        // The second text has a bean's section header before the line that is too long. That no
        // bean exists shows that the measuring came before any reading.
        EXPECT_EQ(project.GetBeanCount(), 0);
    }
}

// A section whose name is past its bound is skipped with the sections it holds, up to the next
// section of the project, and listed once with its line; its name is never given to a bean.
TEST_F(ProjectFileTest, ASectionNamePastItsBoundIsSkippedWithItsSections) {
    // 11 characters and 1100 more make 1111, past the bound of 1024.
    const std::string longName = "PulseTally:" + std::string(1100, 'B');
    test::TTestProject project;
    Load(project, SplitLines("Dadarev Studio Version 0357\n\n[" + longName +
                             "]\nCompNumb=2\n[Properties]\n[ItemState]\nItemSymbol=x\n"
                             "[PulseTally:T1]\nCompNumb=3\n[_end_]\n"));
    // One entry for four section headers up to the next bean: "Properties" and "ItemState" belong
    // to the skipped section and are not listed as unknown ones.
    ASSERT_EQ(project.SkippedSections().size(), 1U);
    EXPECT_EQ(project.SkippedSections()[0].line, 3);
    EXPECT_TRUE(Reported(project, "(3): section \"PulseTally:BBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\" "
                                  "skipped: its name is longer than 1024 characters"));
    ASSERT_EQ(project.GetBeanCount(), 1);
    // The bean that follows keeps its own name, so the skip ended at the right header.
    EXPECT_EQ(project.GetBean(0)->GetDeviceName(), "T1");
    EXPECT_TRUE(project.Modified());
}

TEST_F(ProjectFileTest, CpuVariantsAndRenamedTypesChooseTheBeanType) {
    // The second entry is the one that fits the CPU, so taking simply the first would be noticed.
    environment.cpuVariants["PulseTally"] = {"V1", "FakeCpu64"};
    environment.cpuVariants["NoticeLamp"] = {"V1"};
    environment.renamedBeans["OldTally"] = "PulseTally";
    test::TTestProject project;
    Load(project, SplitLines("[Davez:Cpu]\nCompNumb=1\nCompEnabled=Yes\n"
                             "[PulseTally:T1]\nCompNumb=2\n[NoticeLamp:L1]\nCompNumb=3\n"));
    ASSERT_EQ(project.GetBeanCount(), 2);
    // The type is the base name, "_" and the variant. PulseTally takes "FakeCpu64" though "V1"
    // stands before it; NoticeLamp has no variant for this CPU and takes its single one, "V1".
    EXPECT_EQ(project.GetBean(0)->GetTypeName(), "PulseTally_FakeCpu64");
    EXPECT_EQ(project.GetBean(1)->GetTypeName(), "NoticeLamp_V1");
    // Variants named by CPU family (peripheral-initialization beans) follow the CPU's family.
    environment.cpuVariants["NoticeLamp"] = {"V1", "FAKE"};
    test::TTestProject byFamily;
    Load(byFamily, SplitLines("[Davez:Cpu]\nCompNumb=1\nCompEnabled=Yes\n"
                              "[NoticeLamp:L1]\nCompNumb=3\n"));
    ASSERT_EQ(byFamily.GetBeanCount(), 1);
    EXPECT_EQ(byFamily.GetBean(0)->GetTypeName(), "NoticeLamp_FAKE");
    // Without the variants the next check sees the renaming alone: a plain "PulseTally" with
    // nothing added.
    environment.cpuVariants.clear();
    test::TTestProject renamed;
    Load(renamed, SplitLines("[OldTally:T1]\nCompNumb=2\n"));
    ASSERT_EQ(renamed.GetBeanCount(), 1);
    EXPECT_EQ(renamed.GetBean(0)->GetTypeName(), "PulseTally");
    EXPECT_TRUE(renamed.SkippedSections().empty());
}

TEST_F(ProjectFileTest, MergeKeepsTheSameObjectsAndDeletesAnUnseenBean) {
    test::TTestProject project;
    Load(project, SplitLines(TallySection + "[NoticeLamp:L1]\nCompNumb=8\n"));
    ASSERT_EQ(project.GetBeanCount(), 2);
    TComp* tally = project.GetBean(0);
    // The text names the tally and not the lamp. In a merge what the text does not name goes, so
    // the lamp with id 8 is deleted.
    Load(project, SplitLines(TallySection), TLoadFlags::Merge);
    ASSERT_EQ(project.GetBeanCount(), 1);
    // Compares addresses: the merge has to update the existing bean in place, so that pointers to
    // it held elsewhere stay valid.
    EXPECT_EQ(project.GetBean(0), tally);
}

TEST_F(ProjectFileTest, PasteDrawsANewIdWithoutAnErrorAndLoadCountsOne) {
    test::TTestProject project;
    Load(project, SplitLines(TallySection));
    // The same section again, with the id 7 that is already taken in this project.
    Load(project, SplitLines(TallySection), TLoadFlags::Paste);
    ASSERT_EQ(project.GetBeanCount(), 2);
    EXPECT_NE(project.GetBean(1)->GetId(), 7);
    EXPECT_TRUE(project.SkippedSections().empty());
    EXPECT_TRUE(project.Modified()); // the paste is a change
    test::TTestProject loaded;
    // The same repetition within one plain load: both beans are kept, but it is entered once in
    // the list of skipped sections and marks the project modified. The paste above made no such
    // entry.
    Load(loaded, SplitLines(TallySection + TallySection));
    EXPECT_EQ(loaded.GetBeanCount(), 2);
    EXPECT_EQ(loaded.SkippedSections().size(), 1U);
    EXPECT_TRUE(loaded.Modified());
}

// --- the creation script -------------------------------------------------------------------------

const std::string CreationScript = "Dadarev Studio Version 0357\n"
                                   "[create_KS_project]\nCPUs=Dav*, [x-z]ylo\n"
                                   "%createProjectItem(Configuration,Made%'CPUtype')\n"
                                   "[Template]\nDescription=A made project\n";

// The script ran for the CPU: it made a configuration named after it.
bool Made(const TProject& project, std::string_view cpu) {
    // The script names its configuration "Made" and the CPU type, so for "Davez" the node searched
    // for is "MadeDavez". A null result means that the script did not run for that CPU.
    return project.FindNodeByName("Made" + std::string(cpu), NodeListMask(1), 0) != nullptr;
}

TEST_F(ProjectFileTest, ReceivedProjectDoesNotRunItsCreationScript) {
    environment.cpuNames = {"Davez", "Other"};
    test::TTestProject project;
    // The template flag tells how the text is to be read. It gives the script no leave to run; the
    // section is listed as skipped instead.
    Load(project, SplitLines(CreationScript), TLoadFlags::Template);
    EXPECT_FALSE(Made(project, "Davez"));
    ASSERT_EQ(project.SkippedSections().size(), 1U);
    EXPECT_EQ(project.SkippedSections()[0].name, "create_KS_project");
    EXPECT_TRUE(Reported(project, "section \"create_KS_project\" skipped"));
}

TEST_F(ProjectFileTest, ProjectTemplateOfTheDataRootsRunsItsCreationScript) {
    // The script's line "CPUs=Dav*, [x-z]ylo" picks "Davez" by the star and "Xylo" by the range,
    // where the case of the letter does not matter. "Other" fits neither and gets no
    // configuration.
    environment.cpuNames = {"Davez", "Other", "Xylo"};
    const std::string file = JoinPath(DataFiles().UserRoot(), "Config/KS/PrjTempl/Made.ks");
    // The folder has to exist before the file is written into it.
    MakeDirectories(JoinPath(DataFiles().UserRoot(), "Config/KS/PrjTempl"));
    WriteFileAtomic(file, CreationScript);
    test::TTestProject project;
    TTemplateInfo info;
    ASSERT_TRUE(project.OpenProjectTemplate("Made.ks", info));
    EXPECT_TRUE(Made(project, "Davez"));
    EXPECT_TRUE(Made(project, "Xylo"));
    EXPECT_FALSE(Made(project, "Other"));
    EXPECT_EQ(info.description, "A made project");
    EXPECT_TRUE(project.SkippedSections().empty());
    // The same file opened from elsewhere is a received project.
    test::TTestProject received;
    // The path is the very same, so it is the call that decides: OpenProjectTemplate runs the
    // script, OpenProjectFile does not, even with the template flag.
    ASSERT_TRUE(received.OpenProjectFile(file, TLoadFlags::Template));
    EXPECT_FALSE(Made(received, "Davez"));
}

// A script that adds beans: the CPU it names becomes the project's CPU; an unknown type is the
// template's error and the script goes on. The beans' own checks and scripts leave its run be.
TEST_F(ProjectFileTest, CreationScriptAddsBeansAndMakesTheCpuBeanTheProjectsCpu) {
    environment.cpuNames = {"Davez"};
    const std::string file = JoinPath(DataFiles().UserRoot(), "Config/KS/PrjTempl/Beans.ks");
    MakeDirectories(JoinPath(DataFiles().UserRoot(), "Config/KS/PrjTempl"));
    // The unknown type comes first on purpose of the check: the CPU and the tally behind it exist
    // only if the script went on after its error.
    WriteFileAtomic(file, "Dadarev Studio Version 0357\n[create_KS_project]\nCPUs=Davez\n"
                          "%createProjectItem(Bean,NoSuchBeanType)\n"
                          "%createProjectItem(Bean,%'CPUtype')\n"
                          "%createProjectItem(Bean,PulseTally)\n"
                          "[Template]\nDescription=Beans\n[_end_]\n");
    test::TTestProject project;
    TTemplateInfo info;
    ASSERT_TRUE(project.OpenProjectTemplate("Beans.ks", info));
    ASSERT_NE(project.TargetCpuBean(), nullptr);
    EXPECT_EQ(project.TargetCpuBean()->GetTypeName(), "Davez");
    // The script made two beans, but the CPU bean is counted apart from the others.
    EXPECT_EQ(project.GetBeanCount(), 1);
    // The script's error is the template's: the user who opened it sees it.
    EXPECT_EQ(env.Reported(project.Status()),
              std::vector<std::string>{"KS project: INTERNAL ERROR: at line 1: Unknown component: "
                                       "\"NoSuchBeanType\" (file: KS project)"});
}

// --- saving --------------------------------------------------------------------------------------

class TSavedSink final : public IKSProjectEvents {
public:
    void activated(IKSProject&) override {}
    // Counts each write that the clients are told of, that of a recovery copy included.
    void saved(IKSProject&) override { ++savedCount; }
    void queryClosing(IKSProject&, std::uint32_t&) override {}
    void closing(IKSProject&) override {}
    void generated(IKSProject&, THResult) override {}
    void objectAdded(IKSProject&) override {}
    void objectDeleted(IKSProject&) override {}
    void changed(IKSProject&) override {}
    void queryGenerate(IKSProject&, std::uint32_t&) override {}
    int savedCount = 0;
};

TEST_F(ProjectFileTest, SaveWritesTheFileAndTheRecoveryCopy) {
    test::TTestProject project;
    Load(project, FixtureLines("sample.ks"));
    // The folder is kept with its closing slash, since the file name is put directly behind it.
    project.Status().ProjectDir = env.folder.Path() + "/";
    project.Status().ProjectName = "Demo";
    auto sink = std::make_shared<TSavedSink>();
    (void)project.SetEventHandler(sink);
    // The load left the project unmodified; without this mark the check after the recovery copy
    // would have nothing to keep.
    project.SetModifiedFlag(true);
    // The second argument asks for the recovery copy, "Demo.~ks"; with false the project file
    // "Demo.ks" itself is written and the modified mark is taken off.
    ASSERT_TRUE(project.SaveProject(false, true));
    // The recovery copy leaves the project marked modified; the clients hear of the write.
    EXPECT_TRUE(project.Modified());
    EXPECT_EQ(sink->savedCount, 1);
    EXPECT_TRUE(FileExists(env.folder.File("Demo.~ks")));
    ASSERT_TRUE(project.SaveProject(false, false));
    EXPECT_FALSE(project.Modified());
    EXPECT_EQ(sink->savedCount, 2);
    // The texts are equal byte for byte although the modified mark was cleared between them, so
    // the copy can stand in for the file.
    EXPECT_EQ(env.folder.Read("Demo.ks"), env.folder.Read("Demo.~ks"));
    test::TTestProject reopened;
    ASSERT_TRUE(reopened.OpenProjectFile(env.folder.File("Demo.ks"), 0));
    EXPECT_EQ(WithoutCounter(Written(reopened)), WithoutCounter(Written(project)));
}

TEST_F(ProjectFileTest, FailedSaveKeepsTheModifiedMarkAndTellsNoSink) {
    test::TScopedFakeClock clock;
    env.responder.answer = ModalCancel; // do not repeat the failed write
    test::TTestProject project;
    Load(project, FixtureLines("sample.ks"));
    // A plain file stands where the folder should be, so no path below it can be created. This
    // fails for a user with full rights too, where a write-protected folder would not.
    env.folder.Write("blocker", "a file where the project folder should be");
    project.Status().ProjectDir = env.folder.File("blocker") + "/";
    project.Status().ProjectName = "Demo";
    auto sink = std::make_shared<TSavedSink>();
    (void)project.SetEventHandler(sink);
    project.SetModifiedFlag(true);
    EXPECT_FALSE(project.SaveProject(false, false));
    EXPECT_FALSE(project.SaveProject(false, true));
    // The changes are on no disk yet, so the project must still ask to be saved.
    EXPECT_TRUE(project.Modified());
    EXPECT_EQ(sink->savedCount, 0);
}

TEST_F(ProjectFileTest, SaveKilledMidwayLeavesThePreviousFileWhole) {
    test::TTestProject project;
    Load(project, FixtureLines("sample.ks"));
    project.Status().ProjectDir = env.folder.Path() + "/";
    project.Status().ProjectName = "Big";
    ASSERT_TRUE(project.SaveProject(false, false));
    const std::string previous = env.folder.Read("Big.ks");
    // A much larger text, so the child is killed while it writes.
    for (int i = 0; i < 400; ++i) {
        // The project owns the node and hands back a pointer to name it by. 400 names of over 200
        // characters add more than 80000 bytes to the text.
        project.AddNode(std::make_unique<TDocumentation>(&project.Status()))
            ->SetName("document number " + std::to_string(i) + std::string(200, 'x'));
    }
    // Keeps the two processes in step: the child sends one byte just before its first save, and
    // the parent waits for it before it kills.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        (void)!write(ready[1], "g", 1);
        // The child has no way out of this loop, so it cannot return into the test runner and run
        // the rest of the tests a second time.
        for (;;) {
            (void)project.SaveProject(false, false);
        }
    }
    // The parent gives up its own writing end. If the child died before it wrote, the read then
    // returns 0 and fails the assertion instead of waiting without end.
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    // This signal cannot be caught, so no destructor of the child gets to tidy up after the broken
    // write.
    kill(child, SIGKILL);
    int status = 0;
    // After this the child is gone and the file can no longer change while it is read and
    // compared.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = env.folder.Read("Big.ks");
    // The child worked on its own copy of the project, made at the fork. This one is unchanged, so
    // its text is the complete new file to compare with.
    TLines full;
    project.WriteProjectText(full, nullptr);
    // Either the old file or a complete new one: never a part.
    EXPECT_TRUE(now == previous || now == JoinLines(full)) << now.size();
    // Holds for either outcome: the old text and the new one have the same single bean and nothing
    // to skip.
    test::TTestProject reopened;
    ASSERT_TRUE(reopened.OpenProjectFile(env.folder.File("Big.ks"), 0));
    EXPECT_EQ(reopened.GetBeanCount(), 1);
    EXPECT_TRUE(reopened.SkippedSections().empty());
}

// --- generation information
// ------------------------------------------------------------------------

class ProjectGenerationInfoTest : public ProjectFileTest {
protected:
    // The base class has already installed the environment when this body runs, so the load can
    // use it.
    ProjectGenerationInfoTest() {
        compiler.Name = "TinyAsm";
        Load(project, FixtureLines("sample.ks"));
        project.Status().ProjectDir = env.folder.Path() + "/";
        project.Status().ProjectName = "Demo";
        project.Status().Compiler = &compiler;
        // Generated as it is now.
        project.SetModificationStamp(5);
        // The same number as the modification stamp, which is what makes the code count as up to
        // date. Tests move one of the two to make it stale.
        project.SetGeneratedStamp(5);
        for (TComp* comp : {project.GetCpu(0), project.GetBean(0)}) {
            comp->SetGenerated(true);
        }
    }
    // The project's status does not own the compiler; it lets go of it here, while both still
    // exist.
    ~ProjectGenerationInfoTest() override { project.Status().Compiler = nullptr; }

    // Declared before the project and so destroyed after it: the project's status points here.
    TCompilerDesc compiler;
    test::TTestProject project;
};

TEST_F(ProjectGenerationInfoTest, RoundTripsAndAnswersUpToDate) {
    project.UsedSourceFiles() = {"a.c", "b.c"};
    project.SaveGenerationInfo(true);
    const std::string written = env.folder.Read("Demo.GEN");
    const TLines lines = SplitLines(written);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0], ";Please do not modify this file!");
    EXPECT_EQ(lines[2], "[Options]");
    EXPECT_EQ(lines.back(), "[_end_]");
    const std::string text = Joined(lines);
    EXPECT_NE(text.find("DestinationCompiler=TinyAsm\nProjectModificationStamp=5\n"),
              std::string::npos);
    EXPECT_NE(text.find("[UsedSrcFiles]\nSrcFile=a.c\nSrcFile=b.c\n"), std::string::npos);
    // The answer is true when the code is out of date, so false is the good case here.
    EXPECT_FALSE(project.LoadGenerationInfo());
    EXPECT_TRUE(project.GetBean(0)->Generated());
    EXPECT_EQ(project.GeneratedStamp(), 5);
    EXPECT_EQ(project.GeneratedCpu(), project.GetCpu(0));
    // Read in the order written: a load and a save write the same bytes again.
    EXPECT_EQ(project.UsedSourceFiles(), (std::vector<std::string>{"a.c", "b.c"}));
    // Saved again after the load, so an order or a value changed in reading would show in the
    // bytes.
    project.SaveGenerationInfo(true);
    EXPECT_EQ(env.folder.Read("Demo.GEN"), written);
    // Changed since, the project writes the stamp it was generated at: its code stays out of
    // date when it is read again.
    project.SetModificationStamp(6);
    // The project stands at 6 and its code was generated at 5. The save that follows must write 5
    // again; with 6 in the file the next load would take the old code for current.
    EXPECT_TRUE(project.LoadGenerationInfo());
    project.SaveGenerationInfo(true);
    EXPECT_EQ(env.folder.Read("Demo.GEN"), written);
    EXPECT_TRUE(project.LoadGenerationInfo());
}

TEST_F(ProjectGenerationInfoTest, AnotherCompilerOrFewerComponentsAnswerOutOfDate) {
    project.SaveGenerationInfo(true);
    const std::string text = env.folder.Read("Demo.GEN");
    // Changes a copy, so that the original text is there for the later steps. Both names have 7
    // letters, so nothing else in the file moves.
    env.folder.Write("Demo.GEN", std::string(text).replace(text.find("TinyAsm"), 7, "GnuArmC"));
    EXPECT_TRUE(project.LoadGenerationInfo());
    EXPECT_FALSE(project.GetBean(0)->Generated()); // the component sections were not read
    // A component's section is headed by its id in brackets. The newline in front ties the search
    // to the start of a line.
    const std::size_t bean = text.find("\n[" + std::to_string(project.GetBean(0)->GetId()) + "]");
    ASSERT_NE(bean, std::string::npos);
    // The closing section is put back after the cut, so the file is whole and lacks just this
    // component.
    env.folder.Write("Demo.GEN", text.substr(0, bean) + "\n\n[_end_]\n");
    EXPECT_TRUE(project.LoadGenerationInfo());
    env.folder.Write("Demo.GEN", text);
    // The original text is accepted again, so the refusals came from what the files held and not
    // from a state left over in the project.
    EXPECT_FALSE(project.LoadGenerationInfo());
}

TEST_F(ProjectGenerationInfoTest, KeepsTheUndoCopyWhenAsked) {
    project.SaveGenerationInfo(true);
    const std::string first = env.folder.Read("Demo.GEN");
    project.Status().UndoCodeGeneration = true;
    // Moves both stamps from 5 to 7, which keeps the code up to date and makes the second text
    // differ from the first, so the copy can be told from the file.
    project.SetModificationStamp(7);
    project.SetGeneratedStamp(7);
    project.SaveGenerationInfo(true);
    EXPECT_EQ(env.folder.Read("Demo.GEN.undo"), first);
    // With false the undo copy is removed, although keeping one is still switched on.
    project.SaveGenerationInfo(false);
    EXPECT_FALSE(FileExists(env.folder.File("Demo.GEN.undo")));
    // Without a compiler the two calls differ: saving throws, loading answers that the code is out
    // of date.
    project.Status().Compiler = nullptr;
    EXPECT_THROW(project.SaveGenerationInfo(true), std::runtime_error);
    EXPECT_TRUE(project.LoadGenerationInfo());
}

// Whichever call of the rewrite fails, the information is its old text or its new one and its
// copy stands, the old information or the older copy; nothing is left beside them.
TEST_F(ProjectGenerationInfoTest, AFailingDiskLeavesTheInformationAndItsCopy) {
    project.Status().UndoCodeGeneration = true;
    project.SaveGenerationInfo(true);
    // The generated stamp tells three texts apart: 5 ends up in the undo copy, 6 in the file, and
    // 7 is the text that the rewrite tries to put there.
    project.SetGeneratedStamp(6);
    project.SaveGenerationInfo(true);
    const std::string older = env.folder.Read("Demo.GEN.undo");
    const std::string old = env.folder.Read("Demo.GEN");
    project.SetGeneratedStamp(7);
    const test::TScopedFakeClock clock;
    const test::TRecordingResponder no(ModalNo);
    // An empty plan fails nothing but counts the calls. This run with a working disk gives both
    // the number of places to fail at and the new text to compare with.
    ArmDiskFaults(TDiskFaultPlan{});
    project.SaveGenerationInfo(true);
    const std::uint64_t calls = DiskCallCount();
    ArmDiskFaults(std::nullopt);
    const std::string fresh = env.folder.Read("Demo.GEN");
    ASSERT_GE(calls, 4U); // the temporary file, its write, the copy and the rename
    for (std::uint64_t at = 1; at <= calls; ++at) {
        SCOPED_TRACE(at);
        // Both files are put back before the faults are switched on, so each round starts from the
        // same state and these writes succeed.
        env.folder.Write("Demo.GEN", old);
        env.folder.Write("Demo.GEN.undo", older);
        bool thrown = false;
        {
            // A disk that fails from that call on, though it still deletes.
            const test::TDiskFaultScope faults(TDiskFaultPlan{
                at, TDiskFaultPlan::TKind::FailFromThere, EIO, ~DiskCallBit(TDiskCall::Remove)});
            try {
                project.SaveGenerationInfo(true);
            } catch (const std::runtime_error&) {
                thrown = true;
            }
        }
        // A failure at any of the counted calls has to reach the caller, also one late in the
        // rewrite.
        EXPECT_TRUE(thrown);
        const std::string now = env.folder.Read("Demo.GEN");
        const std::string copy = env.folder.Read("Demo.GEN.undo");
        EXPECT_TRUE(now == old || now == fresh);
        EXPECT_TRUE(copy == older || copy == old);
        // Of the four pairs the two checks above let through, this rules out one: the new text
        // beside the older copy, where the text just replaced would be lost.
        EXPECT_TRUE(now == old || copy == old) << "the replaced text has its copy";
        for (const TDirEntry& entry : ListDirectory(env.folder.Path())) {
            // Names with this beginning are those of temporary files left behind by a broken
            // write.
            EXPECT_FALSE(entry.name.starts_with(".ds-")) << entry.name;
        }
    }
}

} // namespace
} // namespace ds
