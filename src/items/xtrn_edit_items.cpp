/*
 * Implements inspector items whose value is edited outside the inspector line: string lists,
 * folders, files and bitmaps. A button press reaches action, which calls the class's editExternal
 * and reports whether the value changed; dialogs come from Shell(), list and picture windows from
 * ExternalEditors(), and text documents from SourceEditor(). For a template run, makeDefines turns
 * the value into macro symbols and lists. File items read content on demand through loadContent
 * and keep it with the file's date, and a new name drops it. Relative names are resolved against
 * the project folder each time they are used.
 */
#include "items/xtrn_edit_items.h"

#include "items/i_external_editors.h"
#include "items/i_inspector_box.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/item_level.h"
#include "items/items_internal.h"
#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_processor.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "platform/file_date.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ds {

IExternalEditors::~IExternalEditors() = default;

namespace {

constexpr std::int16_t ExternMoreImage = 1;  // "INSP_MORE"
constexpr std::int16_t ExternEditImage = 19; // "INSP_XTRNEDIT"
// Bytes 1 to 3 carry the structure of an encoded list, so text inside it cannot contain them. Both
// functions that prepare text for it therefore treat bytes below 4 as the end of a line.
constexpr char ListOpen = 1;
constexpr char ListClose = 2;
constexpr char ListSeparator = 3;
constexpr std::string_view NoAccess = "No access to selected file";
// The largest file whose content an item reads (16 MiB). The content becomes macro symbols of
// a template run; a larger file is no source of them, and reading a huge one (a sparse file of
// a terabyte) whole would exhaust memory.
constexpr std::uint64_t MaxContentSize = std::uint64_t{16} * 1024 * 1024;
// This table and the next are indexed by the enum values, and a found index is cast back to the
// enum, so their order must follow it. The strings themselves are what item files store.
constexpr std::array<std::string_view, 3> FileDefineTexts = {"none", "binary", "text"};
constexpr std::array<std::string_view, 5> BitmapFormatTexts = {"ANY", "BW", "Color", "Col16",
                                                               "Col256"};

// Holds a pointer it does not own; whoever registers an editor object keeps it alive until another
// or null is set.
IExternalEditors*& EditorsSlot() {
    static IExternalEditors* editors = nullptr;
    return editors;
}

// A leading separator or a drive letter is enough: "\lib" and "C:lib" count as absolute and skip
// the project folder, while "lib\a.c" is joined to it.
bool IsAbsoluteStored(std::string_view path) {
    return (!path.empty() && IsPathSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

std::string ProjectDirOf(const TInspItem& item) {
    const TKS_Sts* const sts = item.status();
    return sts != nullptr ? sts->ProjectDir : std::string();
}

// The stored name resolved against the project folder, in native form.
std::string ResolveAgainstProject(const TInspItem& item, std::string_view value) {
    if (IsAbsoluteStored(value)) {
        return ResolveStoredPath(value);
    }
    return ResolveStoredPath(JoinPath(ProjectDirOf(item), NativeSeparators(value)));
}

// Without a status or a macro processor nothing is defined, and the list is freed on return.
void DefineListSymbol(const TInspItem& item, std::string_view name,
                      std::unique_ptr<TListInfo> list) {
    TKS_Sts* const sts = item.status();
    if (sts != nullptr && sts->MacroProcessor) {
        sts->MacroProcessor->DefineList(name, std::move(list));
    }
}

// An unknown text gives no index, so the loaders keep the value they already have.
template <std::size_t N>
std::optional<std::size_t> IndexOfText(const std::array<std::string_view, N>& texts,
                                       std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) {
            return i;
        }
    }
    return std::nullopt;
}

// One colour as a byte: blue in bits 7-6, green in 5-3, red in 2-0 (their highest bits).
std::uint8_t ColourByte(std::uint32_t rgb) {
    const std::uint32_t red = (rgb >> 16) & 0xFF;
    const std::uint32_t green = (rgb >> 8) & 0xFF;
    const std::uint32_t blue = rgb & 0xFF;
    return static_cast<std::uint8_t>((blue >> 6) << 6 | (green >> 5) << 3 | (red >> 5));
}

} // namespace

IExternalEditors& ExternalEditors() {
    static TNullExternalEditors standIn;
    IExternalEditors* const registered = EditorsSlot();
    return registered != nullptr ? *registered : standIn;
}

void SetExternalEditors(IExternalEditors* editors) {
    EditorsSlot() = editors;
}

// Builds a list of lists, one inner list of characters for each line. The lines "ab" and "" become
// 1 1 a 3 b 2 3 1 2 2, and no lines at all become 1 2. A line is cut at its first byte below 4.
std::string EncodeCharacterLists(const std::vector<std::string>& lines) {
    std::string out(1, ListOpen);
    for (const std::string& line : lines) {
        out += ListOpen;
        bool any = false;
        for (const char c : line) {
            if (static_cast<unsigned char>(c) < 4) {
                break;
            }
            out += c;
            out += ListSeparator;
            any = true;
        }
        if (any) {
            // The separator after the last character is overwritten by the closing byte. An empty
            // line has no such separator, and overwriting there would destroy its opening byte.
            out.back() = ListClose;
        } else {
            out += ListClose;
        }
        out += ListSeparator;
    }
    if (lines.empty()) {
        out += ListClose;
    } else {
        // The same trade for the outer list: the separator after the last line becomes the closing
        // byte.
        out.back() = ListClose;
    }
    return out;
}

// Content ends at the first zero byte. A break at the very end adds no empty line, while a last
// line without a break is kept: "a\r\nb" gives "a" and "b".
std::vector<std::string> SplitContentLines(const std::vector<std::uint8_t>& content) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const auto c = static_cast<char>(content[i]);
        if (c == '\0') {
            break;
        }
        if (static_cast<unsigned char>(c) < 4 || c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            // Takes the second byte of a CR LF pair, which would otherwise count as a further
            // empty line.
            if (i + 1 < content.size() && content[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        line += c;
        open = true;
    }
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

// --- TXtrnEditItem ---------------------------------------------------------------------------

TXtrnEditItem::TXtrnEditItem(TInspList* owner) : TStrgPrev(owner) {
    // A virtual call does not reach a derived class during construction, so each constructor names
    // its own init. The base part then runs again from the derived init and must bear repeating.
    TXtrnEditItem::init();
}

void TXtrnEditItem::init() {
    TStrgPrev::init();
    m_imageIndex = ExternMoreImage;
}

// Handled is reported even when the edit was cancelled; ValueChanged is added only when
// editExternal returns true.
int TXtrnEditItem::action(IInspectorBox* box, int code, int x, int y) {
    if (code == TActionCode::Button1) {
        return editExternal() ? TActionResult::ValueChanged | TActionResult::Handled
                              : TActionResult::Handled;
    }
    return TInspItem::action(box, code, x, y);
}

// --- TStrgListItem ---------------------------------------------------------------------------

TStrgListItem::TStrgListItem(TInspList* owner) : TXtrnEditItem(owner) {
    TStrgListItem::init();
}

TStrgListItem::~TStrgListItem() {
    // The close callback given to the editor captures this item, so the document must not outlive
    // it.
    closeEditorDocument();
}

std::string_view TStrgListItem::className() const {
    return "TStrgListItem";
}

void TStrgListItem::init() {
    TXtrnEditItem::init();
    // The visible value is a fixed label; the real content is m_stringList.
    setValueDirect("(string list)");
    setEditLine(false);
    m_stringList.clear();
}

// Only the strings are copied on top of the base part. Whether a document is open in the editor
// stays this item's own state.
void TStrgListItem::assign(const TInspItem& source) {
    assignBase(source);
    if (const auto* other = dynamic_cast<const TStrgListItem*>(&source); other != nullptr) {
        m_stringList = other->m_stringList;
    }
}

void TStrgListItem::closeEditorDocument() {
    if (m_openInEditor) {
        SourceEditor().CloseListInEditor(m_stringList);
        m_openInEditor = false;
    }
}

void TStrgListItem::detachFromBox() {
    closeEditorDocument();
    TXtrnEditItem::detachFromBox();
}

// Switching on is refused while the editor has no list hooks, and then both the flag and the
// second image stay as they were. Switching off works in either case.
void TStrgListItem::setExternEditorEnabled(bool on) {
    if (on && !SourceEditor().ListHooksInstalled()) {
        return;
    }
    m_externEditorEnabled = on;
    setImageIndex2(on ? ExternEditImage : -1);
}

bool TStrgListItem::editExternal() {
    ISourceEditor& editor = SourceEditor();
    const bool hooks = editor.ListHooksInstalled();
    // The open document may hold newer text than m_stringList, so it is fetched before the
    // external editor gets the list.
    if (m_openInEditor && hooks) {
        editor.SyncListFromEditor(m_stringList);
    }
    const bool changed = ExternalEditors().EditStringList(m_stringList, m_acceptNonPrintChars);
    // The document is opened again with the list as it now stands, so the editor does not go on
    // showing the text from before the edit.
    if (m_openInEditor && hooks) {
        editor.OpenListInEditor(
            itemName(), m_stringList, false,
            [this](std::vector<std::string>&) { m_openInEditor = false; }, this);
    }
    return changed;
}

int TStrgListItem::action(IInspectorBox* box, int code, int x, int y) {
    if (code != TActionCode::Button2) {
        return TXtrnEditItem::action(box, code, x, y);
    }
    ISourceEditor& editor = SourceEditor();
    if (!editor.ListHooksInstalled()) {
        return TActionResult::None;
    }
    // Text typed into an open document is fetched first, or opening it again would start from the
    // older list.
    if (m_openInEditor) {
        editor.SyncListFromEditor(m_stringList);
    }
    // Set before the call: if the close callback ran inside it, setting the flag afterwards would
    // wrongly mark the document as open.
    m_openInEditor = true;
    editor.OpenListInEditor(
        itemName(), m_stringList, true,
        [this](std::vector<std::string>&) { m_openInEditor = false; }, this);
    return TActionResult::None;
}

// Reads the fields in the order saveItem writes them; keep the two in step.
void TStrgListItem::loadItem(const TLines& lines, int& cursor) {
    TXtrnEditItem::loadItem(lines, cursor);
    m_defineList = ReadBoolField(lines, cursor, "DefineList", m_defineList);
    setExternEditorEnabled(ReadBoolField(lines, cursor, "ExternEditorEnabled", false));
    m_acceptNonPrintChars =
        ReadBoolField(lines, cursor, "AcceptNonPrintChars", m_acceptNonPrintChars);
    ReadLinesField(lines, cursor, "DefaultStrgList", m_stringList);
}

void TStrgListItem::saveItem(TLines& lines) const {
    TXtrnEditItem::saveItem(lines);
    WriteBoolField(lines, "DefineList", m_defineList);
    WriteBoolField(lines, "ExternEditorEnabled", m_externEditorEnabled);
    WriteBoolField(lines, "AcceptNonPrintChars", m_acceptNonPrintChars);
    WriteLinesField(lines, "DefaultStrgList", m_stringList);
}

// The state fills the same m_stringList as loadItem, under another field name: DefaultStrgList
// belongs to the item's definition, StrgList to its state.
void TStrgListItem::loadState(const TLines& lines, int& cursor) {
    TXtrnEditItem::loadState(lines, cursor);
    ReadLinesField(lines, cursor, "StrgList", m_stringList);
}

void TStrgListItem::loadStateFromStorage(TAbstractStorage& storage) {
    TXtrnEditItem::loadStateFromStorage(storage);
    storage.ReadLines("StrgList", m_stringList);
}

void TStrgListItem::saveState(TLines& lines) const {
    TXtrnEditItem::saveState(lines);
    WriteLinesField(lines, "StrgList", m_stringList);
}

void TStrgListItem::saveStateToStorage(TAbstractStorage& storage) const {
    TXtrnEditItem::saveStateToStorage(storage);
    storage.WriteLines("StrgList", m_stringList);
}

// For the symbol Msg and the lines "ab" and "", MsgLines is 2, the list Msg holds the lines and
// MsgLen holds 2 and 0. MsgList, the encoded form, comes only with DefineList. An item without a
// symbol defines nothing.
void TStrgListItem::makeDefines() {
    const std::string& name = symbol();
    if (name.empty()) {
        return;
    }
    defineSymbol(name + "Lines", std::to_string(m_stringList.size()));
    DefineListSymbol(*this, name, std::make_unique<TListInfo>(m_stringList));
    std::vector<std::string> lengths;
    lengths.reserve(m_stringList.size());
    for (const std::string& line : m_stringList) {
        // Lengths are in bytes and cover the whole line, also where the encoded form would cut it.
        lengths.push_back(std::to_string(line.size()));
    }
    DefineListSymbol(*this, name + "Len", std::make_unique<TListInfo>(std::move(lengths)));
    if (m_defineList) {
        defineSymbol(name + "List", EncodeCharacterLists(m_stringList));
    }
}

// --- TDirectoryItem --------------------------------------------------------------------------

std::string_view TDirectoryItem::className() const {
    return "TDirectoryItem";
}

void TDirectoryItem::setText(std::string_view text) {
    // "@NAME@" stands for a folder the generator fills in; it keeps its form.
    const bool placeholder = text.size() >= 3 && text.front() == '@' && text.back() == '@';
    // An empty value stays empty, since makeDefines reads it as the project folder. "@" and "@@"
    // have no name between the signs and are treated as ordinary folders; "src" becomes "src\".
    if (text.empty() || placeholder) {
        TXtrnEditItem::setText(text);
        return;
    }
    TXtrnEditItem::setText(WithTrailingBackslash(text));
}

void TDirectoryItem::check() {
    TXtrnEditItem::check();
    // An empty folder is no error, because it stands for the project folder.
    if (!value().empty() && !DirectoryExists(ResolveAgainstProject(*this, value()))) {
        setError("Path not found");
    }
}

void TDirectoryItem::makeDefines() {
    TXtrnEditItem::makeDefines();
    if (symbol().empty()) {
        return;
    }
    // Gives a template both forms of the folder: for the symbol Out, Out_ ends in a backslash and
    // Out__ has no separator at its end.
    const std::string folder = WithTrailingBackslash(
        value().empty() ? ProjectDirOf(*this) : ResolveAgainstProject(*this, value()));
    defineSymbol(symbol() + "_", folder);
    defineSymbol(symbol() + "__", WithoutTrailingSeparator(folder));
}

bool TDirectoryItem::editExternal() {
    // The path goes in as the starting folder and comes back as the chosen one. When the dialog is
    // cancelled the value is not touched.
    std::string path = ResolveAgainstProject(*this, value());
    if (!Shell().BrowseForFolder("ExtEdit\\", true, path, itemName())) {
        return false;
    }
    setText(path);
    return true;
}

// --- TFileItem -------------------------------------------------------------------------------

std::string_view TFileItem::className() const {
    return "TFileItem";
}

// An empty value still yields a path, so callers must test value() as well before taking the
// result for a file.
std::string TFileItem::fullPath() const {
    return ResolveAgainstProject(*this, value());
}

// With the symbol Cfg the names become CfgFileName, CfgFilePath and so on. An empty symbol, or one
// starting with an underscore, gives the bare names.
std::string TFileItem::symbolPrefix() const {
    return symbol().empty() || symbol()[0] == '_' ? std::string() : symbol();
}

void TFileItem::setText(std::string_view text) {
    std::string stored(text);
    // Existence is tested against the project folder, but a refused name is looked up below the
    // current one. With the value "src\a.c", typing a missing "b.c" leaves the project's src
    // folder as the value; typing "old" leaves src\old if that folder exists there. An empty text
    // is accepted even when the file must exist.
    if (m_fileMustExist && !text.empty() && !FileExists(ResolveAgainstProject(*this, text))) {
        ItemBeep(status());
        // The value becomes a folder: the typed name when it is one below the current folder.
        // The current folder is the value itself when it names one, so that a second refusal
        // stays where the first one left the value.
        const std::string folder = value().empty() ? WithTrailingBackslash(ProjectDirOf(*this))
                                   : IsPathSeparator(value().back())
                                       ? WithTrailingBackslash(fullPath())
                                       : SplitFileName(fullPath()).directory;
        const std::string typed = IsAbsoluteStored(text)
                                      ? ResolveStoredPath(text)
                                      : ResolveStoredPath(JoinPath(folder, NativeSeparators(text)));
        stored = WithTrailingBackslash(DirectoryExists(typed) ? typed : folder);
    }
    // The content belongs to the old name. If it stayed, a new file with an older date would pass
    // the age test in loadContent and the old bytes would be used for it.
    releaseContent();
    TXtrnEditItem::setText(stored);
}

void TFileItem::loadItem(const TLines& lines, int& cursor) {
    TXtrnEditItem::loadItem(lines, cursor);
    const std::string define =
        ReadStrField(lines, cursor, "FileDefine", FileDefineTexts[static_cast<int>(m_fileDefine)]);
    if (const auto index = IndexOfText(FileDefineTexts, define)) {
        m_fileDefine = static_cast<TFileDefine>(*index);
    }
    m_fileMustExist = ReadBoolField(lines, cursor, "FileMustExist", m_fileMustExist);
    m_filter = ReadStrField(lines, cursor, "Filter", "");
}

void TFileItem::saveItem(TLines& lines) const {
    TXtrnEditItem::saveItem(lines);
    WriteStrField(lines, "FileDefine", FileDefineTexts[static_cast<int>(m_fileDefine)]);
    WriteBoolField(lines, "FileMustExist", m_fileMustExist);
    WriteStrField(lines, "Filter", m_filter);
}

void TFileItem::check() {
    setErrorText("external file");
    TXtrnEditItem::check();
    if (value().empty()) {
        setError("Unassigned file name");
    } else if (!FileExists(fullPath())) {
        setError("Unknown file name");
    }
}

bool TFileItem::editExternal() {
    std::string filter = m_filter;
    const TKS_Sts* const sts = status();
    const std::string ext = sts != nullptr && sts->Compiler != nullptr
                                ? sts->Compiler->Ext(TModuleKind::Code)
                                : std::string("C");
    // The marker takes the extension of the compiler's code modules, or C without a compiler:
    // "Source|(modules)" becomes "Source (*.C)|*.C".
    filter = ReplaceAllText("|(modules)", " (*." + ext + ")|*." + ext, filter);
    const TSplitFileName parts = SplitFileName(value());
    TFileDialogRequest request;
    request.purpose = symbol();
    request.title = "Select file";
    request.filter = filter;
    request.mustExist = m_fileMustExist;
    request.startFileName = parts.name.empty() ? ":" : parts.name;
    request.baseDirectory = ProjectDirOf(*this);
    request.startDirectory = parts.directory.empty() && !value().empty() ? "." : parts.directory;
    const std::string answer = Shell().ExecuteOpenDialog(request);
    if (answer.empty()) {
        return false;
    }
    // The answer goes through setText, so the existence rule and the dropping of old content apply
    // to it as to a typed name.
    setText(answer);
    return true;
}

void TFileItem::releaseContent() {
    m_content.reset();
    m_contentAge = 0;
}

// Fills the cache or leaves it empty; callers look at the content afterwards, since nothing is
// returned. An empty value or a missing path is no error here, while a path that exists but cannot
// be read sets one.
void TFileItem::loadContent() {
    const std::string path = fullPath();
    if (value().empty() || !PathExists(path)) {
        releaseContent();
        return;
    }
    if (!FileExists(path)) {
        // A device or a pipe never ends or blocks generation; only plain files are read.
        releaseContent();
        setError(NoAccess);
        return;
    }
    const std::int32_t age = FileDateOf(path);
    // Cached bytes serve until the file's date is newer than the one stored with them.
    if (m_content.has_value() && m_contentAge >= age) {
        return;
    }
    // Dropped before reading, so a read that fails cannot leave the old bytes behind.
    releaseContent();
    try {
        const TFileReader reader(path);
        const std::uint64_t size = reader.Size();
        // The size is tested before any byte is read, so a huge file costs no memory.
        if (size > MaxContentSize) {
            setError(NoAccess);
            return;
        }
        const std::string bytes = reader.ReadAt(0, size);
        // A short read, as when the file shrinks between the two calls, leaves no content instead
        // of a part of it.
        if (bytes.size() != size) {
            return;
        }
        m_content.emplace(bytes.begin(), bytes.end());
        m_contentAge = age;
    } catch (const std::runtime_error&) {
        releaseContent();
        setError(NoAccess);
    }
}

// The caller gets its own copy and may move from it without harming the cache. A missing, an
// unreadable and an empty file all give an empty vector.
std::vector<std::uint8_t> TFileItem::getContentCopy() {
    loadContent();
    return m_content.value_or(std::vector<std::uint8_t>{});
}

void TFileItem::makeDefines() {
    TXtrnEditItem::makeDefines();
    const std::string path = fullPath();
    if (value().empty() || !FileExists(path)) {
        return;
    }
    const std::string n = symbolPrefix();
    const TSplitFileName parts = SplitFileName(path);
    defineSymbol(n + "FileName", parts.name);
    defineSymbol(n + "FilePath", path);
    defineSymbol(n + "ShortPath", ShortPathName(path));
    // FileExt carries the dot and File_Ext does not, as in ".h" and "h". Without an extension both
    // are empty, so no lone dot appears.
    defineSymbol(n + "FileExt", parts.extension.empty() ? "" : "." + parts.extension);
    defineSymbol(n + "File_Ext", parts.extension);
    // The names and paths above are defined in this mode too; only the content is left unread.
    if (m_fileDefine == TFileDefine::fdNONE) {
        m_size = 0;
        return;
    }
    if (FileDateOf(path) > m_contentAge) {
        releaseContent();
    }
    std::vector<std::uint8_t> copy = getContentCopy();
    // The size is taken here because the binary branch moves the copy away.
    m_size = static_cast<std::uint32_t>(copy.size());
    // Empty content defines neither a value list nor a text list.
    if (copy.empty()) {
        return;
    }
    if (m_fileDefine == TFileDefine::fdBINARY) {
        DefineListSymbol(*this, n + "Value", std::make_unique<TListInfo>(std::move(copy)));
        return;
    }
    // Text passes two steps: it is split into lines, which ends at the first zero byte, and each
    // line then becomes a list of characters.
    defineSymbol("ValueList", EncodeCharacterLists(SplitContentLines(copy)));
}

// --- TBtmpFileItem ---------------------------------------------------------------------------

TBtmpFileItem::TBtmpFileItem(TInspList* owner) : TFileItem(owner) {
    TBtmpFileItem::init();
}

std::string_view TBtmpFileItem::className() const {
    return "TBtmpFileItem";
}

void TBtmpFileItem::init() {
    TXtrnEditItem::init();
    m_picture.reset();
    setFilter("Bitmap file (*.bmp)|*.bmp");
}

void TBtmpFileItem::assign(const TInspItem& source) {
    if (const auto* other = dynamic_cast<const TBtmpFileItem*>(&source); other != nullptr) {
        m_format = other->m_format;
    }
    assignBase(source);
}

// For BW only pixels of exactly 0 stay black, so even 0x010101 turns white. The picture is changed
// in place, and its colours come back only by loading the file again.
void TBtmpFileItem::applyBitmapFormat() {
    if (m_format != TBtmpFormat::BW || !m_picture.has_value()) {
        return;
    }
    for (std::uint32_t& pixel : m_picture->Pixels) {
        pixel = pixel != 0 ? 0xFFFFFFU : 0U;
    }
}

void TBtmpFileItem::loadContent() {
    const std::string path = fullPath();
    if (value().empty() || !FileExists(path)) {
        releaseContent();
        return;
    }
    const std::int32_t age = FileDateOf(path);
    // The decoded picture is the cache here, valid while its stored date is not older than the
    // file's.
    if (m_picture.has_value() && contentAge() >= age) {
        return;
    }
    // A file that cannot be decoded leaves no picture, so the next call tries again in spite of
    // the stored date.
    m_picture = LoadBitmapFromFile(path);
    setContentAge(age);
    applyBitmapFormat();
}

void TBtmpFileItem::releaseContent() {
    m_picture.reset();
    TFileItem::releaseContent();
}

// Returns the converted picture, not the bytes of the file. BW packs eight pixels into a byte,
// leftmost in the highest bit, with a set bit for black and each row starting a new byte. A
// picture of 10 by 4 takes 2 * 4 = 8 bytes, and a black pixel at x = 9 sets 0x40 in the second
// byte of its row.
std::vector<std::uint8_t> TBtmpFileItem::getContentCopy() {
    loadContent();
    std::vector<std::uint8_t> out;
    if (!m_picture.has_value()) {
        return out;
    }
    const TBitmap& picture = *m_picture;
    if (m_format == TBtmpFormat::BW) {
        const int rowBytes = (picture.Width + 7) / 8;
        out.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(picture.Height),
                   0);
        for (int y = 0; y < picture.Height; ++y) {
            for (int x = 0; x < picture.Width; ++x) {
                if (picture.Pixel(x, y) == 0) {
                    out[static_cast<std::size_t>(y * rowBytes + x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
        }
        return out;
    }
    out.reserve(picture.Pixels.size());
    // Every format but BW gives one byte per pixel, with no padding between rows.
    for (const std::uint32_t pixel : picture.Pixels) {
        out.push_back(ColourByte(pixel));
    }
    return out;
}

bool TBtmpFileItem::editExternal() {
    TFileDialogRequest request;
    const TSplitFileName parts = SplitFileName(value());
    request.purpose = symbol();
    request.title = "Select file";
    request.filter = filter();
    // Asked for regardless of the item's own FileMustExist setting.
    request.mustExist = true;
    request.startFileName = parts.name;
    request.baseDirectory = ProjectDirOf(*this);
    request.startDirectory = parts.directory;
    const std::string answer = Shell().ExecuteOpenDialog(request);
    if (answer.empty()) {
        return false;
    }
    setText(answer);
    return true;
}

void TBtmpFileItem::check() {
    TFileItem::check();
    // An error found by the base check, such as a missing file, is kept; trying to decode would
    // only replace it with a less exact one.
    if (hasError()) {
        return;
    }
    if (!m_picture.has_value()) {
        loadContent();
    }
    if (!m_picture.has_value()) {
        setError("Unknown bitmap format");
        return;
    }
    // Without an error the text describes the picture, for example "external bitmap file 32x16".
    setErrorText("external bitmap file " + std::to_string(m_picture->Width) + "x" +
                 std::to_string(m_picture->Height));
}

int TBtmpFileItem::action(IInspectorBox* box, int code, int x, int y) {
    if (code != TActionCode::NameDoubleClick) {
        return TFileItem::action(box, code, x, y);
    }
    // A double click on the name does not load anything; it shows the picture only if an earlier
    // step has loaded it.
    if (!m_picture.has_value()) {
        return TActionResult::None;
    }
    // Without a box there is nothing to convert with, and the coordinates are passed on as they
    // came.
    const auto [screenX, screenY] =
        box != nullptr ? box->ScreenPoint(x, y) : std::pair<int, int>{x, y};
    ExternalEditors().ShowPicture(*m_picture, screenX - 4, screenY - 4);
    return TActionResult::OtherWindow;
}

void TBtmpFileItem::loadItem(const TLines& lines, int& cursor) {
    TFileItem::loadItem(lines, cursor);
    const std::string format =
        ReadStrField(lines, cursor, "BitmapFormat", BitmapFormatTexts[static_cast<int>(m_format)]);
    if (const auto index = IndexOfText(BitmapFormatTexts, format)) {
        m_format = static_cast<TBtmpFormat>(*index);
    }
    // A picture may already be loaded when the format is read, so the new format is applied to it
    // at once.
    applyBitmapFormat();
}

void TBtmpFileItem::saveItem(TLines& lines) const {
    TFileItem::saveItem(lines);
    WriteStrField(lines, "BitmapFormat", BitmapFormatTexts[static_cast<int>(m_format)]);
}

void TBtmpFileItem::makeDefines() {
    TFileItem::makeDefines();
    // The base call returns early for a missing file or when FileDefine is "none", so there may be
    // no picture, and then no dimensions are defined.
    if (!m_picture.has_value()) {
        return;
    }
    const std::string n = symbolPrefix();
    defineSymbol(n + "Width", std::to_string(m_picture->Width));
    defineSymbol(n + "Height", std::to_string(m_picture->Height));
    defineSymbol(n + "Size", std::to_string(size()));
}

// --- TRunXtrnDllItem -------------------------------------------------------------------------

TRunXtrnDllItem::TRunXtrnDllItem(TInspList* owner) : TXtrnEditItem(owner) {
    TRunXtrnDllItem::init();
}

std::string_view TRunXtrnDllItem::className() const {
    return "TRunXtrnDllItem";
}

void TRunXtrnDllItem::init() {
    TXtrnEditItem::init();
    // There is no line to type in, as with the string list.
    setEditLine(false);
}

// Each name must equal what the class's className() returns; change the two together.
void RegisterExternalEditItemClasses() {
    RegisterItemClass("TStrgListItem", MakeItemOfClass<TStrgListItem>);
    RegisterItemClass("TDirectoryItem", MakeItemOfClass<TDirectoryItem>);
    RegisterItemClass("TFileItem", MakeItemOfClass<TFileItem>);
    RegisterItemClass("TBtmpFileItem", MakeItemOfClass<TBtmpFileItem>);
    RegisterItemClass("TRunXtrnDllItem", MakeItemOfClass<TRunXtrnDllItem>);
}

} // namespace ds
