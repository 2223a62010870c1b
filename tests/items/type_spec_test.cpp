/*
 * Covers type specs from reading and writing their text to the registry that finds them by key.
 * Most tests put type files into an in-memory source, load them by name without the extension and
 * look up the resulting specs, sometimes changing a file's age and asking for a reload. Two tests
 * use real folders to check the lookup through the data files. The fixture installs the source for
 * each test and removes it again, because the loader reaches it through a program-wide setting.
 */
#include "items/type_spec.h"

#include "items/strg_items.h"

#include "foundation/data_files.h"
#include "foundation/headless_responder.h"
#include "foundation/message_box.h"
#include "platform/file_date.h"
#include "platform/file_system.h"

#include "items_test_support.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace ds {
namespace {

using test::Lines;
using test::TItemsEnv;

// Type files held in memory with ages the test sets, so reloading needs no real file times.
class TMemoryTypeFiles final : public ITypeFileSource {
public:
    // Replaces an entry of the same name. An age of -1 makes Age answer as it does for an absent
    // file, though the entry stays in the map.
    void Put(const std::string& name, std::string text, std::int32_t age) {
        m_files[name] = {std::move(text), age};
    }
    std::int32_t Age(std::string_view name) override {
        const auto it = m_files.find(std::string(name));
        return it == m_files.end() ? -1 : it->second.age;
    }
    std::optional<std::int32_t> PlainAge(std::string_view name) override {
        const auto it = m_files.find(std::string(name));
        if (it == m_files.end()) {
            return std::nullopt;
        }
        return it->second.age;
    }
    // Counted before the lookup, so an attempt to read an absent file raises the number too.
    std::optional<TLines> Load(std::string_view name) override {
        ++loads;
        const auto it = m_files.find(std::string(name));
        if (it == m_files.end()) {
            return std::nullopt;
        }
        return Lines(it->second.text);
    }
    int loads = 0;

private:
    struct TFile {
        std::string text;
        std::int32_t age = -1;
    };
    std::map<std::string, TFile> m_files;
};

// Reads a test file from the "items" fixture folder as raw bytes.
std::string Fixture(std::string_view name) {
    return ReadFileBytes(test::FixturePath("items/" + std::string(name)));
}

class TypeSpecTest : public ::testing::Test {
protected:
    // m_responder is declared before m_scope, so it is ready when the scope takes it and outlives
    // the scope on the way out. Swapping the two declarations would break that, whatever the order
    // written here. The source is set in the body, when m_files already exists.
    TypeSpecTest() : m_responder([](std::string_view) {}), m_scope(m_responder) {
        SetTypeFileSource(&m_files);
    }
    // The body runs before the members are destroyed, so the loader's pointer is cleared while
    // m_files is still alive.
    ~TypeSpecTest() override { SetTypeFileSource(nullptr); }

    TItemsEnv m_env;
    TMemoryTypeFiles m_files;
    THeadlessResponder m_responder;
    TMessageResponderScope m_scope;
};

// The list is split at the comma and the blanks around it do not matter. "global" is read from the
// Beans folder and its specs keep their plain names. "Timer\own" is read from the subfolder and
// its spec is registered as "Timer@Local", so plain "Local" finds nothing.
TEST_F(TypeSpecTest, TypesFilesLoadPlainEntriesGloballyAndPathsUnderTheBeanType) {
    m_files.Put("Beans\\global.tps", Fixture("global.tps"), 100);
    m_files.Put("Beans\\Timer\\own.tps",
                "[Types]\nTypeSpecCount=1\n[Type]\nType=TEnumSpec\nName=Local\nItems=1\nLine=x\n",
                100);
    LoadTypeFiles("global , Timer\\own", "Beans\\", "Timer", m_env.Status());
    auto* speeds = dynamic_cast<TEnumSpec*>(FindTypeSpec("Speeds"));
    ASSERT_NE(speeds, nullptr);
    EXPECT_EQ(speeds->Items, (std::vector<std::string>{"slow", "medium", "fast"}));
    EXPECT_EQ(speeds->Hints.size(), 3U);
    EXPECT_FALSE(speeds->HasDefines) << "two defines for three values are dropped";
    EXPECT_NE(dynamic_cast<TBoolSpec*>(FindTypeSpec("OnOff")), nullptr);
    EXPECT_NE(FindTypeSpec("Timer@Local"), nullptr);
    EXPECT_EQ(FindTypeSpec("Local"), nullptr);

    TInspList& globals = *m_env.Status().GlobalItems;
    // Fatal, because the checks below read item 0.
    ASSERT_EQ(globals.GetCount(), 1);
    EXPECT_TRUE(globals.GetItem(0)->getReadOnly());
    EXPECT_TRUE(globals.GetItem(0)->getDefinedReadOnly());
    EXPECT_EQ(globals.GetItem(0)->getText(), "fast");
    EXPECT_EQ(globals.GetItem(0)->getTextValue(), "2") << "no defines: the index is the value";
}

// The file passes through three versions with ages 1, 2 and 3, and each reload happens because the
// age differs from the one before. Pointers to a spec stay usable throughout: new values go into
// the same object, and a change of class moves the old object to another key instead of deleting
// it.
TEST_F(TypeSpecTest, ChangedFileIsReloadedInPlaceAndUnchangedOneIsNotReadAgain) {
    const std::string v1 = "[Types]\nTypeSpecCount=1\n[Type]\nType=TEnumSpec\nName=Modes\n"
                           "Items=2\nLine=a\nLine=b\n[GlobalItems]\nGlobalItemCount=1\n"
                           "[GlobalItem]\nType=TStrgItem\nSymbol=G\n[EndOfGlobalItem]\n";
    m_files.Put("Beans\\modes.tps", v1, 1);
    LoadTypeFile("Beans\\modes", "", m_env.Status());
    TTypeSpec* const before = FindTypeSpec("Modes");
    ASSERT_NE(before, nullptr);
    LoadTypeFile("Beans\\modes", "Other@", m_env.Status());
    EXPECT_EQ(m_files.loads, 1) << "a second request of the same name is ignored";
    EXPECT_EQ(FindTypeSpec("Other@Modes"), nullptr);

    // The count and the lines change together: Items goes from 2 to 3 as "Line=c" is added.
    std::string v2 = v1;
    v2.replace(v2.find("Line=b"), 6, "Line=b\nLine=c");
    v2.replace(v2.find("Items=2"), 7, "Items=3");
    m_files.Put("Beans\\modes.tps", v2, 2);
    ReloadChangedTypeFiles(m_env.Status());
    EXPECT_EQ(FindTypeSpec("Modes"), before) << "the object stays, its values change";
    EXPECT_EQ(static_cast<TEnumSpec*>(before)->Items.size(), 3U);
    EXPECT_EQ(m_env.Status().GlobalItems->GetCount(), 1) << "global items are read once";

    m_files.Put("Beans\\modes.tps",
                "[Types]\nTypeSpecCount=1\n[Type]\nType=TBoolSpec\nName=Modes\nItems=2\n"
                "Line=on\nLine=off\n",
                3);
    ReloadChangedTypeFiles(m_env.Status());
    // The enum object cannot become a TBoolSpec, so the new object takes the key "Modes" and the
    // old one remains reachable under the "Dupl@@" prefix.
    EXPECT_EQ(FindTypeSpec("Dupl@@Modes"), before) << "another class moves the old object";
    EXPECT_NE(dynamic_cast<TBoolSpec*>(FindTypeSpec("Modes")), nullptr);
}

// Both roots hold a matching file, and only the one in the user folder is read. The request for
// "g" also finds "G.tps", so letter case does not matter.
TEST_F(TypeSpecTest, DataFilesServeTheUserRootFirstAndReloadChangedFiles) {
    const test::TTestFolder user;
    const test::TTestFolder install;
    const std::string head = "[Types]\nTypeSpecCount=1\n[Type]\nType=TEnumSpec\nName=";
    install.Write("Beans/g.tps", head + "Installed\nItems=1\nLine=i\n");
    user.Write("Beans/G.tps", head + "Users\nItems=1\nLine=u\n");
    // The date is set by hand because two writes in quick succession could otherwise carry the
    // same time, and the reload would see no change.
    SetFileDate(user.File("Beans/G.tps"), FileDateFromModTimeNs(1'600'000'000'000'000'000));
    TDataFiles files(user.Path(), install.Path(), nullptr);
    TDataFilesTypeSource source(files);
    SetTypeFileSource(&source);
    LoadTypeFiles("g", "", "X", m_env.Status());
    EXPECT_NE(FindTypeSpec("Users"), nullptr);
    EXPECT_EQ(FindTypeSpec("Installed"), nullptr);
    user.Write("Beans/G.tps", head + "Newer\nItems=1\nLine=n\n");
    SetFileDate(user.File("Beans/G.tps"), FileDateFromModTimeNs(1'700'000'000'000'000'000));
    ReloadChangedTypeFiles(m_env.Status());
    EXPECT_NE(FindTypeSpec("Newer"), nullptr);
}

// Installs a data-file layer over two test folders for one test, and the program's own again
// after it.
class TDataTreeScope final {
public:
    // Both folders must outlive this object, so a test declares it after them.
    TDataTreeScope(const test::TTestFolder& user, const test::TTestFolder& install) {
        SetDataFiles(std::make_unique<TDataFiles>(user.Path(), install.Path(), nullptr));
    }
    ~TDataTreeScope() { SetDataFiles(nullptr); }
    // A copy would reset the data files when it is destroyed, while the first object still counts
    // on them.
    TDataTreeScope(const TDataTreeScope&) = delete;
    TDataTreeScope& operator=(const TDataTreeScope&) = delete;
};

TEST_F(TypeSpecTest, TypeFilesOfTheDataTreeAreReadWithoutASourceBeingSet) {
    // Undoes what the fixture's constructor did, so the loader has to fall back on the installed
    // data files.
    SetTypeFileSource(nullptr);
    const test::TTestFolder user;
    const test::TTestFolder install;
    const TDataTreeScope tree(user, install);
    const std::string head = "[Types]\nTypeSpecCount=1\n[Type]\nType=TEnumSpec\nName=";
    const std::string globals = "[GlobalItems]\nGlobalItemCount=1\n[GlobalItem]\n"
                                "Type=TStrgItem\nSymbol=G\n[EndOfGlobalItem]\n";
    install.Write("Beans/tree.tps", head + "Tree\nItems=1\nLine=a\n" + globals);
    SetFileDate(install.File("Beans/tree.tps"), FileDateFromModTimeNs(1'600'000'000'000'000'000));
    LoadTypeFiles("tree", "", "X", m_env.Status());
    auto* const spec = dynamic_cast<TEnumSpec*>(FindTypeSpec("Tree"));
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(m_env.Status().GlobalItems->GetCount(), 1);

    install.Write("Beans/tree.tps", head + "Tree\nItems=2\nLine=a\nLine=b\n" + globals);
    SetFileDate(install.File("Beans/tree.tps"), FileDateFromModTimeNs(1'700'000'000'000'000'000));
    ReloadChangedTypeFiles(m_env.Status());
    // The pointer taken before the reload is used on purpose: it shows that the existing object
    // received the second value.
    EXPECT_EQ(spec->Items.size(), 2U) << "the changed file is read again";
    EXPECT_EQ(m_env.Status().GlobalItems->GetCount(), 1);
}

TEST_F(TypeSpecTest, FileThatAppearsLaterGivesItsGlobalItemsOnce) {
    // The file does not exist yet, but the request is remembered, which is why the later reload
    // looks for it.
    LoadTypeFile("Beans\\late", "", m_env.Status());
    m_files.Put("Beans\\late.tps",
                "[GlobalItems]\nGlobalItemCount=1\n[GlobalItem]\nType=TStrgItem\nSymbol=L\n"
                "[EndOfGlobalItem]\n",
                4);
    ReloadChangedTypeFiles(m_env.Status());
    EXPECT_EQ(m_env.Status().GlobalItems->GetCount(), 1) << "never read before: read as new";
    // Acts out the file going missing. When it returns with age 5 it is read again, but its global
    // item must not be added a second time.
    m_files.Put("Beans\\late.tps", "", -1);
    LoadTypeFile("Beans\\late", "", m_env.Status());
    m_files.Put("Beans\\late.tps",
                "[GlobalItems]\nGlobalItemCount=1\n[GlobalItem]\nType=TStrgItem\nSymbol=L\n"
                "[EndOfGlobalItem]\n",
                5);
    ReloadChangedTypeFiles(m_env.Status());
    EXPECT_EQ(m_env.Status().GlobalItems->GetCount(), 1)
        << "a file that went missing for a while gives its global items only once";
}

TEST_F(TypeSpecTest, MissingFileIsRecordedAndReadsNothing) {
    LoadTypeFile("Beans\\none", "", m_env.Status());
    // Fatal, because the next check reads entry 0. The entry is the requested name without the
    // extension, and nothing follows its equals sign.
    ASSERT_EQ(m_env.Status().TypeFiles.Count(), 1);
    EXPECT_EQ(m_env.Status().TypeFiles[0], "Beans\\none=");
}

// The exception is raised only after the remaining sections are read, so "Fine" is registered
// although another spec in the file failed. The message gives the file and, in brackets, the line
// of the unknown class.
TEST_F(TypeSpecTest, UnknownClassNamesFileAndLineAfterTheRestLoaded) {
    m_files.Put("Beans\\bad_class.tps", Fixture("bad_class.tps"), 5);
    try {
        LoadTypeFile("Beans\\bad_class", "", m_env.Status());
        ADD_FAILURE() << "the unknown class must reach the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Beans\\bad_class.tps(4): Class TNoSuchSpec not found");
    }
    EXPECT_NE(FindTypeSpec("Fine"), nullptr);
    EXPECT_EQ(FindTypeSpec("Broken"), nullptr);
}

TEST_F(TypeSpecTest, ItemClassInATypeSectionIsAnInvalidType) {
    // The text starts at the count, without the "[Types]" heading, because LoadTypeSpecs is called
    // directly on the body of that section.
    const TLines lines = Lines("TypeSpecCount=1\n[Type]\nType=TIntgItem\nName=Wrong\n");
    int cursor = 0;
    // TIntgItem names an item class where a type spec is expected. The load throws and leaves
    // nothing registered under "Wrong".
    EXPECT_THROW(LoadTypeSpecs(lines, cursor, "", "x.tps"), std::runtime_error);
    EXPECT_EQ(FindTypeSpec("Wrong"), nullptr);
}

// A key that is taken, here in another letter case, makes the helper return null, and the first
// spec keeps its place. Rekeying moves the same object to "B", after which "A" is unknown and a
// second rekey from it fails. A null spec has an empty key.
TEST_F(TypeSpecTest, RegistryRefusesDuplicatesAndRekeys) {
    TEnumSpec* const spec = test::AddEnumSpec("A", {"x"});
    EXPECT_EQ(test::AddEnumSpec("a", {"y"}), nullptr) << "keys ignore letter case";
    EXPECT_EQ(GetTypeSpecKey(spec), "A");
    EXPECT_TRUE(RekeyTypeSpec("A", "B"));
    EXPECT_EQ(FindTypeSpec("B"), spec);
    EXPECT_FALSE(RekeyTypeSpec("A", "C"));
    EXPECT_EQ(GetTypeSpecKey(nullptr), "");
}

TEST_F(TypeSpecTest, EnumSpecWritesWhatItRead) {
    // All three lists have two entries, since defines that do not match the number of values would
    // be dropped and the written text would differ. The sections stand in the order SaveSpec
    // writes them, because the comparison is line by line.
    const TLines lines = Lines("Items=2\nLine=a\nLine=b\nHints=2\nLine=first\nLine=second\n"
                               "Defines=2\nLine=A\nLine=B\n");
    TEnumSpec spec;
    int cursor = 0;
    spec.LoadSpec(lines, cursor);
    TLines out;
    spec.SaveSpec(out);
    EXPECT_EQ(out, lines);
}

} // namespace
} // namespace ds
