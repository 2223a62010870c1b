/*
 * Checks the inspector items whose values are edited or chosen outside the inspector: folders,
 * files, bitmaps, string lists and a button. A test adds an item to the fixture's list, sets its
 * value and calls makeDefines, checkIt_Ex or action; the outcome is then read from the symbol
 * table, the list table, the error text or the value itself. The files are real ones in a test
 * folder that serves as the project folder. Recording doubles take the place of the dialogs, the
 * viewer and the source editor, and have to exist before the action that needs them.
 */
#include "items/xtrn_edit_items.h"

#include "items/i_external_editors.h"
#include "template/list_info.h"

#include "foundation/path_utils.h"
#include "template/macro_processor.h"

#include "items_test_support.h"
#include "support/recording_shell.h"
#include "support/recording_source_editor.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace ds {
namespace {

// Appends the low byte first, as bitmap headers store numbers: 54 becomes 36 00 00 00 in hex.
// Shifting keeps this independent of the host's byte order.
void Put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A 24-bit bitmap of one colour (0xRRGGBB).
std::string SolidBmp(int width, int height, std::uint32_t rgb) {
    // Bitmap rows are padded to a multiple of four bytes: width 3 has 9 bytes of pixels and a
    // stride of 12, width 9 has 27 and 28.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::string row;
    for (int x = 0; x < width; ++x) {
        // The format stores blue first, then green, then red.
        row += static_cast<char>(rgb & 0xFF);
        row += static_cast<char>((rgb >> 8) & 0xFF);
        row += static_cast<char>((rgb >> 16) & 0xFF);
    }
    row.resize(stride, '\0');
    std::string out = "BM";
    // 54 is the length of the two headers, 14 and 40 bytes, and so also the offset of the pixels
    // written below. A 3x2 picture makes a file of 54 + 2 * 12 = 78 bytes.
    Put32(out, 54 + static_cast<std::uint32_t>(stride * height));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    // One plane and 24 bits per pixel, 16 bits each. The length 4 is needed because the literal
    // holds zero bytes, at which the string would otherwise end.
    out += std::string("\x01\x00\x18\x00", 4);
    // The rest of the info header: compression, image size, two resolutions and two colour counts.
    // Zero is valid for all of them in an uncompressed picture.
    for (int i = 0; i < 6; ++i) {
        Put32(out, 0);
    }
    for (int y = 0; y < height; ++y) {
        out += row;
    }
    return out;
}

// Installs itself as the global editors for its lifetime and leaves null behind. It can't be
// copied, since the end of a copy would unregister the one still in use.
class TScriptedEditors final : public IExternalEditors {
public:
    TScriptedEditors() { SetExternalEditors(this); }
    ~TScriptedEditors() override { SetExternalEditors(nullptr); }
    TScriptedEditors(const TScriptedEditors&) = delete;
    TScriptedEditors& operator=(const TScriptedEditors&) = delete;

    // Acts like a user who replaces the whole list and confirms.
    bool EditStringList(std::vector<std::string>& lines, bool) override {
        lines = replacement;
        return true;
    }
    void ShowPicture(const TBitmap& picture, int x, int y) override {
        shown.push_back(std::to_string(picture.Width) + "x" + std::to_string(picture.Height) +
                        " at " + std::to_string(x) + "," + std::to_string(y));
    }

    std::vector<std::string> replacement;
    std::vector<std::string> shown;
};

class XtrnEditItemsTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the status can take pointers to the
    // symbol and list tables.
    XtrnEditItemsTest() {
        sts().ProjectDir = folder.Path();
        sts().MacroProcessor->SetPrgDefines(&symbols);
        sts().MacroProcessor->SetPrgLists(&lists);
    }

    // The list takes over ownership. The reference is taken before the move, which empties the
    // pointer, and stays good while the list keeps the item.
    template <class T> T& Add(std::string_view symbol) {
        auto item = std::make_unique<T>(&list);
        item->setSymbol(symbol);
        item->setItemName(symbol);
        T& raw = *item;
        list.Add(std::move(item));
        return raw;
    }
    [[nodiscard]] TKS_Sts& sts() const { return env.Status(); }
    // Copies the table for lookup by name; emplace keeps the first value if a name occurs twice. A
    // missing name makes at() throw in the test, which fails it.
    [[nodiscard]] std::map<std::string, std::string> Symbols() const {
        std::map<std::string, std::string> out;
        for (int i = 0; i < symbols.Count(); ++i) {
            out.emplace(std::string(symbols.Name(i)), std::string(symbols.Value(i)));
        }
        return out;
    }
    // Takes numbers so that control codes can stand next to letters; in a literal, "\x01a" would
    // be read as the single character 0x1A.
    static std::string Chars(std::initializer_list<int> values) {
        std::string out;
        for (int v : values) {
            out += static_cast<char>(v);
        }
        return out;
    }

    // The order matters: list takes the status from env, so env comes first. Destruction runs
    // backwards, so the items go while the tables, the folder and the status still exist.
    test::TItemsEnv env;
    test::TTestFolder folder;
    TSymbolList symbols;
    TListTable lists;
    TInspList list{&env.Status()};
};

TEST_F(XtrnEditItemsTest, DirectoryValuesGetATrailingBackslash) {
    struct TRow {
        const char* name;
        std::string text;
        std::string stored;
    };
    // A name between two @ signs is kept, but "@@" has none and counts as a folder. An empty value
    // stays empty, and a value that already ends in a backslash gets no second one.
    const TRow rows[] = {
        {"placeholder_kept", "@DIR@", "@DIR@"},
        {"short_placeholder_is_a_folder", "@@", "@@\\"},
        {"drive", "C:", "C:\\"},
        {"relative", "Out", "Out\\"},
        {"already_ended", "Out\\", "Out\\"},
        {"empty", "", ""},
    };
    TDirectoryItem& item = Add<TDirectoryItem>("Dir");
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        item.setText(row.text);
        EXPECT_EQ(item.getText(), row.stored);
    }
}

TEST_F(XtrnEditItemsTest, DirectorySymbolsAndCheck) {
    TDirectoryItem& item = Add<TDirectoryItem>("Out");
    // No text has been set, so both symbols give the project folder, Out_ with the trailing
    // backslash and Out__ without it.
    item.makeDefines();
    const std::string project = WithTrailingBackslash(folder.Path());
    EXPECT_EQ(Symbols().at("Out_"), project);
    EXPECT_EQ(Symbols().at("Out__"), folder.Path());

    item.setText("Missing");
    item.checkIt_Ex();
    EXPECT_EQ(item.errorText(), "Path not found");
    folder.Write("Gen/x.txt", "x");
    // The folder on disk is "Gen", so the lookup must ignore case. The check must also take back
    // the error that the missing folder left on the same item.
    item.setText("gen");
    item.checkIt_Ex();
    EXPECT_FALSE(item.hasError());
}

TEST_F(XtrnEditItemsTest, FileNameSymbolsWithAndWithoutPrefix) {
    folder.Write("Data/Table.txt", "a\r\nb");
    // The symbol "_x" gives names without a prefix, FileName where "Src" gives SrcFileName.
    for (const std::string symbol : {"Src", "_x"}) {
        SCOPED_TRACE(symbol);
        // Without this the second pass could read symbols left by the first.
        symbols.Clear();
        TFileItem& item = Add<TFileItem>(symbol);
        // The typed name differs from the file in case and separator. The symbols must show the
        // spelling on disk, "Table.txt", not the typed one.
        item.setText("data\\table.txt");
        item.makeDefines();
        const std::string n = symbol == "_x" ? "" : symbol;
        const auto defined = Symbols();
        EXPECT_EQ(defined.at(n + "FileName"), "Table.txt");
        EXPECT_EQ(defined.at(n + "FilePath"), folder.File("Data/Table.txt"));
        EXPECT_EQ(defined.at(n + "FileExt"), ".txt");
        EXPECT_EQ(defined.at(n + "File_Ext"), "txt");
        // No file define was set, so the names are defined but the content is not.
        EXPECT_EQ(defined.count("ValueList"), 0U);
    }
}

TEST_F(XtrnEditItemsTest, FileContentAsTextLinesOrBytes) {
    folder.Write("T.txt", "a\r\nb");
    TFileItem& text = Add<TFileItem>("Txt");
    text.setFileDefine(TFileDefine::fdTEXT);
    text.setText("T.txt");
    text.makeDefines();
    // Code 1 opens a list, 3 separates its elements and 2 closes it. The outer list holds the
    // lines and each inner one the characters of a line, so "a" and "b" become 1 a 2 and 1 b 2
    // with a 3 between them. The line break belongs to neither.
    EXPECT_EQ(Symbols().at("ValueList"), Chars({1, 1, 'a', 2, 3, 1, 'b', 2, 2}));
    // The size counts the bytes of the file, line break included: a, CR, LF, b.
    EXPECT_EQ(text.size(), 4U);

    TFileItem& binary = Add<TFileItem>("Bin");
    binary.setFileDefine(TFileDefine::fdBINARY);
    binary.setText("T.txt");
    binary.makeDefines();
    const TListInfo* const bytes = lists.Find("BinValue");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->Count(), 4);
    // Bytes are listed as decimal numbers from index 0. The CR at index 1 must survive as 13, so
    // no line ends are converted.
    EXPECT_EQ(bytes->Item(1), "13");
}

TEST_F(XtrnEditItemsTest, ContentOnlyFromPlainFiles) {
    const std::string pipe = folder.File("Pipe");
    // Opening a pipe that has no writer would block a plain read, and /dev/zero has no end, so the
    // item must refuse both without reading them through.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct TRow {
        const char* name;
        std::string value;
        bool noAccess;
    };
    const TRow rows[] = {
        {"pipe", "Pipe", true},
        {"device", "/dev/zero", true},
        {"folder", "/", true},
        {"missing", "None.bin", false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TFileItem& item = Add<TFileItem>("F");
        item.setFileDefine(TFileDefine::fdBINARY);
        item.setText(row.value);
        EXPECT_TRUE(item.getContentCopy().empty());
        EXPECT_FALSE(item.content().has_value());
        EXPECT_EQ(item.errorText() == "No access to selected file", row.noAccess);
    }
}

TEST_F(XtrnEditItemsTest, ContentAboveTheSizeLimitIsRefused) {
    // The limit is 16777216 bytes and is itself still allowed. Computing in off_t also matters for
    // the terabyte row, as 1 << 40 would overflow an int.
    constexpr off_t Limit = off_t{16} * 1024 * 1024;
    struct TRow {
        const char* name;
        off_t size;
        bool noAccess;
    };
    const TRow rows[] = {
        {"sparse_terabyte", off_t{1} << 40, true},
        {"one_byte_above", Limit + 1, true},
        {"at_the_limit", Limit, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Sparse files: their size costs no disk space.
        folder.Write("Huge.bin", "");
        // truncate also lengthens a file: the empty one written just before grows to the row's
        // size and reads as zeros.
        ASSERT_EQ(::truncate(folder.File("Huge.bin").c_str(), row.size), 0);
        TFileItem& item = Add<TFileItem>("F");
        item.setFileDefine(TFileDefine::fdBINARY);
        item.setText("Huge.bin");
        EXPECT_EQ(item.getContentCopy().size(), row.noAccess ? 0U : std::size_t(row.size));
        EXPECT_EQ(item.errorText() == "No access to selected file", row.noAccess);
    }
}

TEST_F(XtrnEditItemsTest, NameThatMustExistBecomesAFolder) {
    folder.Write("Sub/Inner/f.txt", "x");
    folder.Write("Sub/a.txt", "x");
    TFileItem& item = Add<TFileItem>("F");
    item.setText("Sub/a.txt");
    item.setFileMustExist(true);
    const int beeps = test::BeepCount();
    // "Inner" is looked up in the folder of the current value, Sub, not in the project folder. It
    // is a folder and so can't be the file that must exist; the item beeps and keeps the full
    // folder path.
    item.setText("Inner");
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    EXPECT_EQ(item.getText(), WithTrailingBackslash(folder.File("Sub/Inner")));
    // A folder alone is still no file name, so the check reports it.
    item.checkIt_Ex();
    EXPECT_EQ(item.errorText(), "Unknown file name");
}

// A refused name leaves the folder of the current value, however often it is refused: the value
// itself when it is a folder, the folder it lies in when it is a file, the project folder when
// there is no value; never a folder above.
TEST_F(XtrnEditItemsTest, ARefusedNameKeepsTheFolderOfTheCurrentValue) {
    folder.Write("Sub/a.txt", "x");
    const std::string project = WithTrailingBackslash(folder.Path());
    const std::string sub = WithTrailingBackslash(folder.File("Sub"));
    struct TRow {
        const char* name;
        std::string start;
        std::string folder;
    };
    const TRow rows[] = {
        {"no_value", "", project},
        {"file_in_a_folder", "Sub/a.txt", sub},
        {"folder", sub, sub},
        {"file_in_the_project", "x.txt", project},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TFileItem& item = Add<TFileItem>("F");
        // The start value is set before the name must exist, so "x.txt", which is not on disk, is
        // still taken.
        item.setText(row.start);
        item.setFileMustExist(true);
        // The second round starts from the folder the first one left. Cutting off the last part
        // each time would climb from Sub to the project folder, which this loop would catch.
        for (int refusal = 1; refusal <= 2; ++refusal) {
            SCOPED_TRACE(refusal);
            const int beeps = test::BeepCount();
            item.setText("missing.txt");
            EXPECT_EQ(test::BeepCount(), beeps + 1);
            EXPECT_EQ(item.getText(), row.folder);
        }
    }
}

TEST_F(XtrnEditItemsTest, OpenDialogGetsTheModulesFilter) {
    test::TRecordingShell shell;
    TFileItem& item = Add<TFileItem>("Src");
    item.setFilter("Sources|(modules)");
    shell.dialogAnswer = "chosen.c";
    EXPECT_EQ(item.action(nullptr, TActionCode::Button1, 0, 0), 10);
    // "(modules)" is replaced by the pattern of the module files, here *.C, in the visible text as
    // well as in the mask.
    EXPECT_EQ(shell.lastRequest.filter, "Sources (*.C)|*.C");
    EXPECT_EQ(shell.lastRequest.startFileName, ":");
    EXPECT_EQ(shell.lastRequest.title, "Select file");
    EXPECT_EQ(item.getText(), "chosen.c");

    // The same button on this item leaves its text alone, whereas the file item above takes over
    // the dialog's answer.
    TRunXtrnDllItem& button = Add<TRunXtrnDllItem>("Run");
    button.setText("tool");
    EXPECT_EQ(button.action(nullptr, TActionCode::Button1, 0, 0), 10);
    EXPECT_EQ(button.getText(), "tool");
}

TEST_F(XtrnEditItemsTest, BitmapPixelsAsBytes) {
    struct TRow {
        const char* name;
        TBtmpFormat format;
        int width;
        int height;
        std::uint32_t rgb;
        std::vector<std::uint8_t> bytes;
    };
    // In BW each pixel is one bit, highest first, with black as 1, and each row starts on a new
    // byte: nine black pixels give 255 and 128. Otherwise a pixel is one byte with red in the low
    // three bits (7), green in the next three (56) and blue in the top two (192).
    const TRow rows[] = {
        {"black_bw_rows_padded", TBtmpFormat::BW, 9, 2, 0x000000, {255, 128, 255, 128}},
        {"white_bw", TBtmpFormat::BW, 2, 1, 0xFFFFFF, {0}},
        {"pure_red", TBtmpFormat::Color, 1, 1, 0xFF0000, {7}},
        {"pure_blue", TBtmpFormat::Any, 1, 1, 0x0000FF, {192}},
        {"pure_green", TBtmpFormat::Col256, 1, 1, 0x00FF00, {56}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        folder.Write(std::string(row.name) + ".bmp", SolidBmp(row.width, row.height, row.rgb));
        TBtmpFileItem& item = Add<TBtmpFileItem>("Pic");
        item.setBitmapFormat(row.format);
        item.setText(std::string(row.name) + ".bmp");
        EXPECT_EQ(item.getContentCopy(), row.bytes);
        item.checkIt_Ex();
        // For a readable bitmap the error text carries its dimensions, so a filled text is no
        // failure here.
        EXPECT_EQ(item.errorText(), "external bitmap file " + std::to_string(row.width) + "x" +
                                        std::to_string(row.height));
    }
}

TEST_F(XtrnEditItemsTest, BitmapSymbolsViewerAndUnknownFormat) {
    TScriptedEditors editors;
    folder.Write("P.bmp", SolidBmp(3, 2, 0x123456));
    folder.Write("Not.bmp", "not a bitmap");
    TBtmpFileItem& item = Add<TBtmpFileItem>("Logo");
    item.setFileDefine(TFileDefine::fdBINARY);
    item.setText("P.bmp");
    item.makeDefines();
    EXPECT_EQ(Symbols().at("LogoWidth"), "3");
    EXPECT_EQ(Symbols().at("LogoHeight"), "2");
    // 3 * 2 pixels at one byte each, as no format has been set.
    EXPECT_EQ(Symbols().at("LogoSize"), "6");
    EXPECT_EQ(item.action(nullptr, TActionCode::NameDoubleClick, 10, 20), 16);
    // The viewer opens four pixels left of and above the click: 10,20 becomes 6,16.
    EXPECT_EQ(editors.shown, (std::vector<std::string>{"3x2 at 6,16"}));

    // The text is accepted even though the file is no bitmap. The check reports it, and the double
    // click then answers 0 where the readable picture gave 16.
    item.setText("Not.bmp");
    item.checkIt_Ex();
    EXPECT_EQ(item.errorText(), "Unknown bitmap format");
    EXPECT_EQ(item.action(nullptr, TActionCode::NameDoubleClick, 0, 0), 0);
}

TEST_F(XtrnEditItemsTest, StringListSymbolsAndEditors) {
    TStrgListItem& item = Add<TStrgListItem>("Msg");
    item.stringList() = {"ab", "c"};
    item.setDefineList(true);
    item.makeDefines();
    EXPECT_EQ(Symbols().at("MsgLines"), "2");
    // The same nesting as for file content: the characters of "ab" are separated by 3 inside their
    // own list, then another 3 leads to the list of "c".
    EXPECT_EQ(Symbols().at("MsgList"), Chars({1, 1, 'a', 3, 'b', 2, 3, 1, 'c', 2, 2}));
    ASSERT_NE(lists.Find("MsgLen"), nullptr);
    // MsgLen holds the length of each line, 2 for "ab".
    EXPECT_EQ(lists.Find("MsgLen")->Item(0), "2");
    // No lines and one empty line must stay distinct: the second has an empty inner list.
    EXPECT_EQ(EncodeCharacterLists({}), Chars({1, 2}));
    EXPECT_EQ(EncodeCharacterLists({""}), Chars({1, 1, 2, 2}));

    TScriptedEditors editors;
    editors.replacement = {"new"};
    EXPECT_EQ(item.action(nullptr, TActionCode::Button1, 0, 0), 10);
    EXPECT_EQ(item.stringList(), (std::vector<std::string>{"new"}));

    // The second button needs the source editor's hooks.
    item.setExternEditorEnabled(true);
    // Enabling without a source editor has no effect, so it has to be repeated once an editor with
    // hooks exists.
    EXPECT_FALSE(item.externEditorEnabled());
    EXPECT_EQ(item.imageIndex2(), -1);
    test::TRecordingSourceEditor editor;
    editor.hooks = true;
    item.setExternEditorEnabled(true);
    EXPECT_EQ(item.imageIndex2(), 19);
    EXPECT_EQ(item.action(nullptr, TActionCode::Button2, 0, 0), 0);
    EXPECT_TRUE(item.openInEditor());
    // Leaving the box ends the editing: the editor is told to close the list, and the item no
    // longer counts as open.
    item.detachFromBox();
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"OpenList Msg", "CloseList"}));
    EXPECT_FALSE(item.openInEditor());
}

TEST_F(XtrnEditItemsTest, RegisteredInTheirOrder) {
    for (const char* name :
         {"TStrgListItem", "TDirectoryItem", "TFileItem", "TBtmpFileItem", "TRunXtrnDllItem"}) {
        // The name is streamed into the message, as the loop would otherwise not tell which class
        // failed.
        EXPECT_TRUE(IsItemClass(name)) << name;
    }
    EXPECT_FALSE(IsClassRegistered("TXtrnEditItem"));
}

} // namespace
} // namespace ds
