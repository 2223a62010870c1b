/*
 * Creates, names, loads, saves and opens the project's program modules and reports their setting
 * errors. The factory at the end picks the class, then Init reads the type description into the
 * item list, chooses a free name and enables the module; saved state is loaded over that
 * afterwards. User and header modules keep their name and folder in that item list, so neither can
 * be set before the description is read. Modules share the owner's program counter, symbol name
 * registry, error report and folders.
 */
#include "project/program.h"

#include "project/comp.h"
#include "project/i_bean_project.h"
#include "project/i_project_windows.h"

#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/type_spec.h"

#include "template/compiler_notation.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"

#include "platform/file_system.h"
#include "template/compiler_desc.h"

#include <limits>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view ProgramsDir = "Config\\KS\\Programs\\";
constexpr std::string_view NameSymbol = "ProgName";
constexpr std::string_view DirSymbol = "ProgDir";
constexpr std::string_view ProgramTypesPrefix = "#Prg";

// A separator at the end of a folder name, so that file names can follow it.
std::string WithSeparator(std::string dir) {
    // An empty name stays empty, since a lone separator would turn it into the root folder.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') {
        dir += '/';
    }
    return dir;
}

// Lets a description such as "User module." be followed by ": " and a file name; a single dot is
// taken off.
std::string WithoutFinalDot(std::string text) {
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

} // namespace

// --- the module base -------------------------------------------------------------------------

TProgram::TProgram(TKS_Sts* owner, std::string_view typeName)
    : TPrjNode(owner), m_typeName(typeName), m_items(std::make_unique<TNodeList>(owner, this)) {
    // Qualified because a virtual call made in a constructor stops at this class; an override in a
    // derived class would not run here.
    TProgram::AssignNewId();
    SetNodeKind(TNodeKind::ProgramModule);
    TPrjNode::SetImageIndex(TNodeImage::Normal);
}

TProgram::~TProgram() {
    LeaveInspector();
}

void TProgram::LeaveInspector() {
    // The inspector must not go on showing the items of a module that is going away.
    if (InspectorWindow().InspectedNode() == this) {
        InspectorWindow().SetInspectMode(TInspectMode::Nothing);
    }
}

// Takes the owner's counter value and moves the counter on: at 7 the module gets 7 and the next
// one gets 8. Without an owner the number stays as it was.
void TProgram::AssignNewId() {
    if (Owner() == nullptr) {
        return;
    }
    m_progNumb = Owner()->ProgramCounter;
    ++Owner()->ProgramCounter;
}

// The order matters. A named module stores its name in an item, so the description has to be
// loaded before SetName can work. The name is then set while the module is still disabled, which
// leaves the registry alone, and SetEnabled registers it once at the end.
bool TProgram::Init() {
    if (!LoadDescription()) {
        return false;
    }
    if (TakesUniqueName() && Owner() != nullptr) {
        // Counts up until the registry has no such name: with "user1" and "user2" taken, a module
        // of type "user" becomes "user3".
        for (int n = 1;; ++n) {
            const std::string candidate = m_typeName + std::to_string(n);
            if (Owner()->SymbolNames.IndexOf(candidate) < 0) {
                SetName(candidate);
                break;
            }
        }
    }
    SetEnabled(true);
    return true;
}

bool TProgram::LoadDescription() {
    const std::string file = std::string(ProgramsDir) + m_typeName + ".prog";
    const auto lines = DataFiles().LoadDataFile(file);
    if (!lines) {
        return false;
    }
    int cursor = 0;
    // The first section has to carry the type's own name; a file that holds another type makes
    // Init fail and the factory return nullptr.
    if (!SameText(NextSectionName(*lines, cursor), m_typeName)) {
        return false;
    }
    m_description = ReadStrField(*lines, cursor, "Description", "");
    (void)ReadStrField(*lines, cursor, "Author", "");
    (void)ReadStrField(*lines, cursor, "Version", "");
    const std::string icon = ReadStrField(*lines, cursor, "Icon", "");
    if (!icon.empty()) {
        // A negative index is treated like an absent icon: the default image index 29 stays.
        if (const int index = Shell().GetBeanImageIndex(ProgramsDir, icon); index >= 0) {
            m_iconIndex = index;
        }
    }
    // The module's items name their value types under "#Prg@", so they come before the items.
    const std::string typesFiles = ReadStrField(*lines, cursor, "TypesFiles", "");
    if (!typesFiles.empty() && Owner() != nullptr) {
        LoadTypeFiles(typesFiles, "", ProgramTypesPrefix, *Owner());
    }
    // Both the "Properties" and the "Links" section may be missing; the load goes on and still
    // succeeds.
    if (FindSectionUntil(*lines, cursor, "Properties", 128, EndSectionName)) {
        m_items->LoadItems(*lines, cursor, file);
    }
    if (FindSectionUntil(*lines, cursor, "Links", 128, EndSectionName)) {
        m_items->LoadLinks(*lines, cursor);
    }
    // The result is dropped on purpose of the return value: false means an unreadable description,
    // not items that are in error.
    m_items->CheckItems();
    return true;
}

std::string TProgram::GetFilesDir() const {
    return std::string(ProgramsDir);
}

// For a module "user1" of type "user" with the extension "c" this gives "user1.c:user".
std::string TProgram::GetDisplayName() const {
    if (m_typeName.empty()) {
        return TPrjNode::GetDisplayName();
    }
    return GetName() + GetFileExt() + ":" + m_typeName;
}

std::string TProgram::KindExt(int kind) const {
    return Owner() != nullptr ? GetCompilerFileExt(*Owner(), kind) : std::string();
}

std::string TProgram::GetFileExt() const {
    const std::string ext = KindExt(FileKind());
    return ext.empty() ? std::string() : "." + LowerCase(ext);
}

bool TProgram::RegistersName() const {
    return TakesUniqueName();
}

void TProgram::StoreEnabled(bool value) {
    m_enabled = value;
    TPrjNode::SetImageIndex(value ? TNodeImage::Normal : TNodeImage::Disabled);
}

// Keeps the name registry in step with the state: the name is listed while the module is enabled
// and removed when it is disabled, which frees it for the search in Init. The early return keeps a
// repeated call from adding the name twice.
void TProgram::SetEnabled(bool value) {
    if (value == m_enabled) {
        return;
    }
    if (RegistersName() && Owner() != nullptr && !GetName().empty()) {
        TEnglishStringList& registry = Owner()->SymbolNames;
        if (value) {
            registry.Add(GetName());
        } else if (const int at = registry.IndexOf(GetName()); at >= 0) {
            registry.Delete(at);
        }
    }
    StoreEnabled(value);
}

bool TProgram::UpdateState() {
    // The old flag is kept so that the items are told of a change in both cases: when errors are
    // found now, and when earlier ones have just gone. This method only clears m_hasErrors;
    // UpdateErrorState is what sets it.
    const bool hadErrors = m_hasErrors;
    m_hasErrors = false;
    m_items->ClearErrors();
    const bool passed = m_items->CheckItems();
    TPrjNode::SetImageIndex(passed ? TNodeImage::Normal : TNodeImage::Error);
    // Comes after the image for the check result, so a disabled module looks disabled even with
    // items in error.
    if (!m_enabled) {
        TPrjNode::SetImageIndex(TNodeImage::Disabled);
    }
    if (!passed || hadErrors) {
        m_items->ErrorsChanged();
    }
    return passed;
}

void TProgram::ItemChanged() {
    TPrjNode::ItemChanged();
    UpdateState();
}

// Adds one entry to the error report when the items go wrong and takes it back once they are
// right. m_errorReported carries that state from call to call, so a fault that persists adds no
// second entry. While the module is disabled nothing is added or withdrawn.
void TProgram::UpdateErrorState() {
    if (!m_enabled || Owner() == nullptr) {
        return;
    }
    const std::string message = GetProgramMessage(MsgUserModuleSettingError);
    if (!m_items->AllErrorFree()) {
        m_hasErrors = true;
        if (!m_errorReported) {
            m_errorReported = true;
            // The name at this moment is remembered because the entry is grouped under it and a
            // later rename would hide it from the deletion below.
            m_errorGroup = GetName();
            Owner()->ErrorReport().AddOwnerMessage(mfError, message, this);
        }
        TPrjNode::SetImageIndex(TNodeImage::Error);
        RefreshInspectorTabs();
        return;
    }
    if (m_errorReported) {
        m_errorReported = false;
        // The entry is found again under the module's own group, so a mended setting clears it;
        // a module renamed meanwhile may still have it under the name it had then.
        IErrorReport& report = Owner()->ErrorReport();
        // The entry was added as the bare message with mfError but is looked up with "ERROR: " in
        // front, so this prefix has to match the report's own wording.
        const std::string text = "ERROR: " + message;
        if (m_errorGroup != GetName()) {
            (void)report.DeleteOwnerMessages(m_errorGroup, text, false, false, this);
        }
        const int remaining = report.DeleteOwnerMessages(GetName(), text, false, false, this);
        TPrjNode::SetImageIndex(static_cast<std::uint8_t>(remaining));
    }
    RefreshInspectorTabs();
}

void TProgram::RefreshInspectorTabs() const {
    if (InspectorWindow().InspectedNode() == this) {
        InspectorWindow().UpdateTabs();
    }
}

bool TProgram::OpenFileOfKind(int, bool) {
    return false;
}

bool TProgram::ModuleFileExists(bool) const {
    return false;
}

void TProgram::ApplyStoredNumber(std::int64_t stored, std::int32_t counter) {
    // Module numbers are never given back: a loaded number only moves the counter on.
    if (stored < 0 || stored > std::numeric_limits<std::int32_t>::max() - 1) {
        // The largest 32-bit value is refused along with negative ones, because the counter has to
        // hold the module's number plus one.
        stored = counter;
    }
    m_progNumb = static_cast<std::int32_t>(stored);
    // With the counter at 5, a stored 12 moves it to 13, while a stored 3 leaves it at 5. A module
    // created later therefore cannot get a number that was just loaded.
    if (Owner() != nullptr && Owner()->ProgramCounter <= m_progNumb) {
        Owner()->ProgramCounter = m_progNumb + 1;
    }
}

// Reads back what SaveToText wrote apart from "ProgType", which LoadProgramFromText has already
// read to choose the class.
bool TProgram::LoadFromText(const TLines& lines, int& cursor) {
    const bool result = TPrjNode::LoadFromText(lines, cursor);
    // The default for a missing "ProgNumb": the owner's next number or, without an owner, the
    // number the module already has.
    const std::int32_t counter = Owner() != nullptr ? Owner()->ProgramCounter : m_progNumb;
    ApplyStoredNumber(ReadInt64Field(lines, cursor, "ProgNumb", counter), counter);
    m_items->LoadState(lines, cursor);
    return result;
}

bool TProgram::SaveToText(TLines& lines) const {
    const bool result = TPrjNode::SaveToText(lines);
    WriteStrField(lines, "ProgType", m_typeName);
    WriteInt64Field(lines, "ProgNumb", m_progNumb);
    m_items->SaveState(lines);
    return result;
}

// "ProgType" is read here and dropped: the class was chosen by it, and LoadProgramFromStorage put
// the position back in front of it.
bool TProgram::LoadFromStorage(TAbstractStorage& storage) {
    const bool result = TPrjNode::LoadFromStorage(storage);
    (void)storage.ReadStringIfAt("ProgType", m_typeName);
    const std::int32_t counter = Owner() != nullptr ? Owner()->ProgramCounter : m_progNumb;
    ApplyStoredNumber(storage.ReadInt64("ProgNumb", counter), counter);
    m_items->LoadStateFromStorage(storage);
    return result;
}

bool TProgram::SaveToStorage(TAbstractStorage& storage) const {
    const bool result = TPrjNode::SaveToStorage(storage);
    storage.WriteString("ProgType", m_typeName);
    storage.WriteInt64("ProgNumb", m_progNumb);
    m_items->SaveStateToStorage(storage);
    return result;
}

// --- named and user modules ------------------------------------------------------------------

TNamedProgram::~TNamedProgram() {
    // Leaving the inspector and giving up the name both happen here because, once the base
    // destructor runs, a call to Rename no longer reaches this class and the name would stay
    // registered.
    LeaveInspector();
    // Takes an enabled module's name off the name registry.
    Rename("");
}

// The item holds the name and this class keeps no copy, so the name is empty until Init has loaded
// the items, and stays so for a description without "ProgName".
std::string TNamedProgram::GetName() const {
    const TInspItem* item = Items().FindBySymbol(NameSymbol);
    return item != nullptr ? item->getText() : std::string();
}

void TNamedProgram::SetName(std::string_view name) {
    TInspItem* item = Items().FindBySymbol(NameSymbol);
    if (item == nullptr) {
        return;
    }
    // A name item renames its node itself; any other item only holds the text.
    if (dynamic_cast<TCompNameItem*>(item) == nullptr) {
        // Has to run before the text is stored: Rename reads the old name back from the item. The
        // other way round both names would be equal, and the registry would keep the old one.
        Rename(name);
    }
    item->setText(name);
}

// Brings the registry and the project up to date for a new name but does not store it in the item;
// SetName does that next.
void TNamedProgram::Rename(std::string_view newName) {
    const std::string oldName = GetName();
    if (newName == oldName || Owner() == nullptr) {
        return;
    }
    // A change of letter case alone, such as "Motor" to "motor", leaves the registry as it is, yet
    // the project is still told below. A disabled module has no registry entry to move.
    if (!SameText(oldName, newName) && IsEnabled()) {
        TEnglishStringList& registry = Owner()->SymbolNames;
        if (const int at = registry.IndexOf(oldName); !oldName.empty() && at >= 0) {
            registry.Delete(at);
        }
        if (!newName.empty()) {
            registry.Add(newName);
        }
    }
    // Beans and modules of either name are checked again.
    if (!newName.empty()) {
        // The destructor's empty name does not get this far, so a module that is being destroyed
        // is not passed to the project.
        BeanProject().NodeRenamed(this, oldName, newName);
    }
}

TUserProgram::TUserProgram(TKS_Sts* owner, std::string_view typeName)
    : TNamedProgram(owner, typeName) {}

THeaderProgram::THeaderProgram(TKS_Sts* owner) : TUserProgram(owner, "header") {
    SetFileKind(0);
}

// Keeps the extension in the letter case in which KindExt returns it, whereas GetFileExt lowers it
// for display.
std::string TUserProgram::GetFileName() const {
    return GetName() + "." + KindExt(m_fileKind);
}

std::string TUserProgram::GetProgDirText() const {
    const TInspItem* item = Items().FindBySymbol(DirSymbol);
    return item != nullptr ? item->getText() : std::string();
}

std::string TUserProgram::GetDirectory() const {
    const std::string project = Owner() != nullptr ? Owner()->ProjectDir : std::string();
    const TInspItem* item = Items().FindBySymbol(DirSymbol);
    // Without a "ProgDir" item the module lives in the nearest existing folder to the project
    // folder.
    const std::string dir =
        item != nullptr ? ResolveDir(project, item->getText()) : NearestExistingDir(project);
    return WithSeparator(dir);
}

void TUserProgram::SetDirectory(std::string_view dir) {
    TInspItem* item = Items().FindBySymbol(DirSymbol);
    std::string folder(dir);
    if (folder.empty() && Owner() != nullptr) {
        // The code folder stands in when no compiled-files folder is set.
        folder = !Owner()->BinaryDirAbs.empty() ? Owner()->BinaryDirAbs : Owner()->EventsDirAbs;
    }
    if (folder.empty() || !DirectoryExists(folder)) {
        // Beeps only for a folder the caller named. A default folder that does not exist is passed
        // over silently, and in both cases the item keeps its text.
        if (!dir.empty()) {
            ItemBeep(Owner());
        }
        return;
    }
    if (item != nullptr) {
        item->setText(WithSeparator(folder));
    }
}

void TUserProgram::SetProgDirText(std::string_view dir) {
    if (TInspItem* item = Items().FindBySymbol(DirSymbol); item != nullptr) {
        item->setText(dir);
    }
}

// Kind and folder are set before the name, so whatever NodeRenamed sets off finds them in place.
// An empty dir keeps the folder chosen when the module was created.
void TUserProgram::Setup(int fileKind, std::string_view name, std::string_view dir) {
    m_fileKind = fileKind;
    if (!dir.empty()) {
        SetDirectory(dir);
    }
    SetName(name);
}

void TUserProgram::Open() {
    (void)SourceEditor().OpenFileInEditor(GetFullFileName());
}

bool TUserProgram::OpenFileOfKind(int kind, bool editorFlag) {
    // The code kind stands for the module's own file, so a header module opens its header here.
    // Other kinds look for a file of the same name beside it, and only then does the result tell
    // whether one was found.
    if (kind == ModuleKindCode) {
        Open();
        return true;
    }
    const std::string file = GetDirectory() + GetName() + "." + KindExt(kind);
    if (!FileExists(file)) {
        return false;
    }
    return SourceEditor().OpenInEditor(file, -1, editorFlag);
}

// The disk is consulted whatever the flag says, unlike in the generated, main and event modules.
bool TUserProgram::ModuleFileExists(bool) const {
    return FileExists(GetFullFileName());
}

std::string TUserProgram::GetHint() const {
    std::string hint = WithoutFinalDot(Description()) + ": " + GetFullFileName();
    if (!ModuleFileExists(false)) {
        hint += " - the file does not exist.";
    }
    if (m_genUserModule) {
        hint += "\rThis user module can be generated with default content, if does not exist on "
                "the disk.";
    }
    return hint;
}

// A name's position in the table is the kind number, and the comparison is exact, letter case
// included.
void TUserProgram::ApplyFileKindName(std::string_view name) {
    for (std::size_t i = 0; i < ModuleKindCount; ++i) {
        if (ModuleKindName(static_cast<TModuleKind>(i)) == name) {
            m_fileKind = static_cast<int>(i);
        }
    }
}

bool TUserProgram::LoadFromText(const TLines& lines, int& cursor) {
    const bool result = TNamedProgram::LoadFromText(lines, cursor);
    // Follows the base load because disabling takes off the registry the name that the items hold
    // at that moment, and that should be the loaded one.
    SetEnabled(ReadBoolField(lines, cursor, "ProgEnabled", IsEnabled()));
    m_needGeneration = ReadBoolField(lines, cursor, "NeedGeneration", m_needGeneration);
    m_genUserModule = ReadBoolField(lines, cursor, "GenUserModule", m_genUserModule);
    ApplyFileKindName(ReadStrField(lines, cursor, "ExtProgramType",
                                   ModuleKindName(static_cast<TModuleKind>(m_fileKind))));
    return result;
}

bool TUserProgram::LoadFromStorage(TAbstractStorage& storage) {
    const bool result = TNamedProgram::LoadFromStorage(storage);
    SetEnabled(storage.ReadBool("ProgEnabled", IsEnabled()));
    m_needGeneration = storage.ReadBool("NeedGeneration", m_needGeneration);
    m_genUserModule = storage.ReadBool("GenUserModule", m_genUserModule);
    ApplyFileKindName(
        storage.ReadString("ExtProgramType", ModuleKindName(static_cast<TModuleKind>(m_fileKind))));
    return result;
}

// Fields are written in the order in which LoadFromStorage reads them; a new field belongs at the
// same place in both, and in the text pair as well.
bool TUserProgram::SaveToStorage(TAbstractStorage& storage) const {
    const bool result = TNamedProgram::SaveToStorage(storage);
    storage.WriteBool("ProgEnabled", IsEnabled());
    storage.WriteBool("NeedGeneration", m_needGeneration);
    storage.WriteBool("GenUserModule", m_genUserModule);
    storage.WriteString("ExtProgramType", ModuleKindName(static_cast<TModuleKind>(m_fileKind)));
    return result;
}

bool TUserProgram::SaveToText(TLines& lines) const {
    const bool result = TNamedProgram::SaveToText(lines);
    WriteBoolField(lines, "ProgEnabled", IsEnabled());
    WriteBoolField(lines, "NeedGeneration", m_needGeneration);
    WriteBoolField(lines, "GenUserModule", m_genUserModule);
    WriteStrField(lines, "ExtProgramType", ModuleKindName(static_cast<TModuleKind>(m_fileKind)));
    return result;
}

// --- generated and external modules ----------------------------------------------------------

TGeneratedProgram::TGeneratedProgram(TKS_Sts* owner, std::string_view typeName)
    : TProgram(owner, typeName) {
    // Replaces the kind set by the base constructor. The comparisons are exact, which works for
    // "External" in a project too, because the factory passes its own lower-case literals.
    SetNodeKind(typeName == "bean_module" ? TNodeKind::BeanModule
                : typeName == "external"  ? TNodeKind::ExternalModule
                                          : TNodeKind::GeneratedModule);
}

std::string TGeneratedProgram::GetDisplayName() const {
    return m_subDir + GetName() + GetFileExt();
}

// Looks in the present code folder first, then in the folder of the last generation, so files are
// still found after the code folder has changed. With noDiskCheck the module counts as absent.
bool TGeneratedProgram::ModuleFileExists(bool noDiskCheck) const {
    if (noDiskCheck || Owner() == nullptr) {
        return false;
    }
    return FileExists(
               ResolveFileName(Owner()->EventsDirAbs, m_subDir + GetName() + GetFileExt())) ||
           FileExists(Owner()->GenerationInfo.LastGenEventsDir + m_subDir + GetBaseName() +
                      GetFileExt());
}

// The kind asked for is ignored, since such a module is one listed file. The two places are tried
// in the same order as in ModuleFileExists.
bool TGeneratedProgram::OpenFileOfKind(int, bool editorFlag) {
    if (Owner() == nullptr) {
        return false;
    }
    std::string file = ResolveFileName(Owner()->EventsDirAbs, m_subDir + GetName() + GetFileExt());
    if (!FileExists(file)) {
        file = Owner()->GenerationInfo.LastGenEventsDir + m_subDir + GetBaseName() + GetFileExt();
    }
    return FileExists(file) && SourceEditor().OpenInEditor(file, -1, editorFlag);
}

// Leaves out the subfolder that other generated modules show; the hint gives it instead.
std::string TExternalProgram::GetDisplayName() const {
    return GetName() + GetFileExt();
}

std::string TExternalProgram::GetHint() const {
    return "File: " + SubDir() + GetName() + GetFileExt() + ".\r" + Description();
}

// --- main and event modules ------------------------------------------------------------------

std::string TMainEventProgram::ModuleFile() const {
    // Folder and name are joined directly, so EventsDirAbs has to end in a separator.
    const std::string code = Owner() != nullptr ? Owner()->EventsDirAbs : std::string();
    return code + GetName() + "." + KindExt(ModuleKindCode);
}

bool TMainEventProgram::ModuleFileExists(bool noDiskCheck) const {
    // Without a disk check the module counts as present, the opposite of a generated module.
    if (noDiskCheck) {
        return true;
    }
    const std::string last = Owner() != nullptr ? Owner()->GenerationInfo.LastGenEventsDir : "";
    return FileExists(ModuleFile()) ||
           (!last.empty() && FileExists(last + GetBaseName() + "." + KindExt(ModuleKindCode)));
}

// Has three outcomes: the present file is opened; if only the file of the last generation exists,
// the user is asked to generate again and the old file is not opened; if neither exists, an error
// names the expected path.
void TMainEventProgram::Open() {
    const std::string file = ModuleFile();
    if (FileExists(file)) {
        (void)SourceEditor().OpenFileInEditor(file);
        return;
    }
    const std::string last = Owner() != nullptr ? Owner()->GenerationInfo.LastGenEventsDir : "";
    if (!last.empty() && FileExists(last + GetBaseName() + "." + KindExt(ModuleKindCode))) {
        ShowMessageBox(INFO, "The project was saved under new name. Start code generation to "
                             "create new " +
                                 TypeName() + " module.");
        return;
    }
    std::string kind = TypeName();
    if (!kind.empty()) {
        // The type name starts the sentence, so "event" gives "Event module not found".
        kind[0] = AsciiUpper(kind[0]);
    }
    ShowMessageBox(ERROR, kind + " module not found: \"" + file +
                              "\". Successful code generation creates template of this user "
                              "module.");
}

bool TMainEventProgram::OpenFileOfKind(int kind, bool editorFlag) {
    // The code kind goes through Open so that the user gets its messages; for other kinds a
    // missing file only gives false.
    if (kind == ModuleKindCode) {
        Open();
        return true;
    }
    const std::string code = Owner() != nullptr ? Owner()->EventsDirAbs : std::string();
    const std::string file = code + GetName() + "." + KindExt(kind);
    return FileExists(file) && SourceEditor().OpenInEditor(file, -1, editorFlag);
}

std::string TMainEventProgram::GetHint() const {
    // The extension is empty without an owner as well, and then there is no file name to show.
    if (KindExt(ModuleKindCode).empty()) {
        return Description();
    }
    return WithoutFinalDot(Description()) + ": " + ModuleFile();
}

// Follows the project name, so saving the project under a new name renames the module without any
// call to SetName.
std::string TMainProgram::GetName() const {
    return Owner() != nullptr ? Owner()->ProjectName : std::string();
}

std::string TMainProgram::GetBaseName() const {
    if (Owner() != nullptr && !Owner()->GenerationInfo.LastGenProjectName.empty()) {
        return Owner()->GenerationInfo.LastGenProjectName;
    }
    return GetName();
}

bool TMainProgram::GetWasGenerated() const {
    return BeanProject().HasGeneratedCpu();
}

std::string TMainProgram::GetHint() const {
    // A project still called "Untitled", in any letter case, gets the description without a path.
    if (KindExt(ModuleKindCode).empty() || SameText(GetName(), "Untitled")) {
        return Description();
    }
    return Description() + ": " + ModuleFile();
}

// Asks the disk whenever the stored flag is on, so the answer can change without a call to
// SetEnabled, and CanRemove turns true once the file is gone. ProgramEnabled still reports the
// stored flag alone.
bool TEventProgram::IsEnabled() const {
    return TMainEventProgram::IsEnabled() && FileExists(ModuleFile());
}

bool TEventProgram::LoadFromText(const TLines& lines, int& cursor) {
    const bool result = TMainEventProgram::LoadFromText(lines, cursor);
    // The name lives in a field of this class and not in the item list, so it is loaded here; a
    // missing field keeps the present name.
    m_eventModule = ReadStrField(lines, cursor, "EventModule", m_eventModule);
    return result;
}

bool TEventProgram::SaveToText(TLines& lines) const {
    const bool result = TMainEventProgram::SaveToText(lines);
    WriteStrField(lines, "EventModule", m_eventModule);
    return result;
}

bool TEventProgram::LoadFromStorage(TAbstractStorage& storage) {
    const bool result = TMainEventProgram::LoadFromStorage(storage);
    m_eventModule = storage.ReadString("EventModule", m_eventModule);
    return result;
}

bool TEventProgram::SaveToStorage(TAbstractStorage& storage) const {
    const bool result = TMainEventProgram::SaveToStorage(storage);
    storage.WriteString("EventModule", m_eventModule);
    return result;
}

// --- factory ---------------------------------------------------------------------------------

std::unique_ptr<TProgram> CreateProgramOfType(std::string_view typeName, TKS_Sts* owner) {
    std::unique_ptr<TProgram> module;
    if (typeName == "main") {
        module = std::make_unique<TMainProgram>(owner);
    } else if (typeName == "event") {
        module = std::make_unique<TEventProgram>(owner);
    } else if (SameText(typeName, "user") || SameText(typeName, "text")) {
        // A "text" module becomes a plain user module: it reads "user.prog" and is saved again
        // with "ProgType" set to "user".
        module = std::make_unique<TUserProgram>(owner);
    } else if (SameText(typeName, "header")) {
        module = std::make_unique<THeaderProgram>(owner);
    } else if (SameText(typeName, "generated")) {
        module = std::make_unique<TGeneratedProgram>(owner, "generated");
    } else if (SameText(typeName, "external")) {
        module = std::make_unique<TExternalProgram>(owner);
    } else if (SameText(typeName, "bean_module")) {
        module = std::make_unique<TGeneratedProgram>(owner, "bean_module");
    } else {
        throw std::runtime_error("Unknown program type");
    }
    // Init relies on virtual methods such as SetName and TakesUniqueName, so it can run only on
    // the finished object and not in the base constructor.
    if (!module->Init()) {
        return nullptr;
    }
    if (auto* user = dynamic_cast<TUserProgram*>(module.get()); user != nullptr) {
        // Header modules pass this cast too. The empty argument selects the default folder, and it
        // is stored in an item that exists only after Init.
        user->SetDirectory("");
    }
    return module;
}

std::unique_ptr<TProgram> LoadProgramFromText(const TLines& lines, int& cursor, TKS_Sts* owner) {
    // Reading ahead with a copy leaves the caller's cursor at the start of the section, where the
    // module's own load begins. A missing "ProgType" gives an empty type, for which
    // CreateProgramOfType throws.
    int probe = cursor;
    const std::string type = ReadStrField(lines, probe, "ProgType", "");
    std::unique_ptr<TProgram> module = CreateProgramOfType(type, owner);
    if (module == nullptr) {
        return nullptr;
    }
    module->LoadFromText(lines, cursor);
    return module;
}

std::unique_ptr<TProgram> LoadProgramFromStorage(TAbstractStorage& storage, TKS_Sts* owner) {
    // The class has to be known before the module can read itself, so the type is read ahead, past
    // a "UserFolderName" if one stands first, and the position is then put back for the full load.
    const std::int32_t start = storage.GetPosition();
    (void)storage.ReadStringIfAt("UserFolderName", "");
    const std::string type = storage.ReadString("ProgType", "");
    storage.SetPosition(start);
    std::unique_ptr<TProgram> module = CreateProgramOfType(type, owner);
    if (module == nullptr) {
        return nullptr;
    }
    module->LoadFromStorage(storage);
    return module;
}

} // namespace ds
