#pragma once
// TProjectStd: the project the application creates, opens, saves, closes and generates; the
// shell keeps one per open project. It keeps the windows in step with the model through their
// interfaces, offers the recovery copy NAME.~ks when a project is opened, copies the project's
// own files when it is saved into another folder, keeps the event modules in step with the
// beans, and runs the checks around a generation.

#include "project/project.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IProjectTree;
class TBean;
struct TCompilerDesc;
class TDocumentation;
class TInitCodeItem;
class TMainProgram;
class TPrjNode;
class TProgram;

// The name of a project that has no name of its own yet, and of its file (NAME.ks).
inline constexpr std::string_view UntitledName = "Untitled";

// Load flags of the standard project, beside those of the project-file reader.
struct TStdLoadFlags {
    // Read the recovery copy NAME.~ks instead of NAME.ks.
    static constexpr std::uint16_t RecoveryCopy = 0x0020;
    // Ask for a generation when the code was generated into another folder.
    static constexpr std::uint16_t CheckGeneratedElsewhere = 0x0040;
};

// The shell's setting that the standard project reads beside the program's options
// (ProgramOptions).
struct TStdProjectSettings {
    // The folder of new projects, with a trailing separator; empty: the current folder.
    std::string defaultProjectDir;
};

// The registered settings, or defaults kept for the program's life.
[[nodiscard]] TStdProjectSettings& StdProjectSettings();
// Registers the shell's settings (nullptr restores the defaults); the caller keeps them.
void SetStdProjectSettings(TStdProjectSettings* settings);

// What the generated code of a method or event is found by.
struct TCodeSearch {
    std::string text;       // a line holding it matches
    std::string secondText; // searched for after a whole scan without a match
    std::string pattern;    // a declaration line pattern with "#M#" module and "#C#" name
    std::string name;       // the name the pattern must capture
    std::string module;     // the module it may capture (empty: any)
};
// The search for a generated method: its header comment, and the compiler's MethodCodeDecl
// (with showMethodCode), else the method's own declaration as the pattern.
[[nodiscard]] TCodeSearch MethodCodeSearch(const TCompilerDesc& compiler, bool showMethodCode,
                                           std::string_view deviceName, std::string_view method,
                                           std::string_view declaration);
// The search for a generated event handler in its module: the compiler's EventCodeDecl, else
// the event's own declaration as the pattern, which is followed by the handler's name as plain
// text when no line matches it.
[[nodiscard]] TCodeSearch EventCodeSearch(const TCompilerDesc& compiler, std::string_view handler,
                                          std::string_view module, std::string_view declaration);
// The 0-based index of the first matching line; -1 when none matches.
[[nodiscard]] int FindCodeLine(const std::vector<std::string>& lines, const TCodeSearch& search);

// How many times the temporary-folder question of a generation comes back before the
// generation is refused.
constexpr int MaxTempDirQuestions = 16;

class TProjectStd : public TProject {
public:
    // A project named "Untitled" in the default folder with only its main module.
    TProjectStd();
    explicit TProjectStd(TKS_Sts& status);
    ~TProjectStd() override;

    // --- windows ---------------------------------------------------------------------------
    // The project tree of the project's window; nullptr when it has none. Not owned.
    void SetProjectTree(IProjectTree* tree) { m_projectTree = tree; }
    [[nodiscard]] IProjectTree* ProjectTree() const { return m_projectTree; }
    [[nodiscard]] bool BuildState() const { return m_buildState; }
    void SetBuildState(bool value);
    [[nodiscard]] bool BuildPending() const { return m_buildPending; }
    void SetBuildPending(bool value) { m_buildPending = value; }
    [[nodiscard]] bool Clearing() const { return m_clearing; }
    // Set by the shell and the project window.
    std::function<void(TProjectStd&)> OnStateChange;
    std::function<void(TPrjNode*)> OnProgramChange;
    void NotifyStateChange();
    void NotifyProgramChange(TPrjNode* node);
    // nullptr: every program module from the last, when there is a tree.
    void NotifyProgramsChanged(TProgram* module);
    void BeginUpdate() override;
    void EndUpdate() override;
    [[nodiscard]] bool IsUpdating() const { return UpdateLock() > 0; }
    [[nodiscard]] TMainProgram* MainModule() const { return m_mainModule; }
    // The clock's time at the last RefreshAfterChange.
    [[nodiscard]] std::int64_t LastChangeTick() const { return m_lastChangeTick; }
    [[nodiscard]] bool TreeRefreshPending() const { return m_treeRefreshPending; }
    // The tree's deferred refresh is pending (full: it re-allocates); RefreshAfterChange ends it.
    void MarkTreeRefresh(bool full) {
        m_treeRefreshPending = true;
        m_treeFullRefresh = m_treeFullRefresh || full;
    }
    [[nodiscard]] bool TreeFullRefresh() const { return m_treeFullRefresh; }
    void RefreshAfterChange(bool reallocate) override;

    // --- files -----------------------------------------------------------------------------
    // Takes the folder, name and extension of the path; an empty folder is the current one.
    void SetFileName(std::string_view path);
    // Opens the project (the recovery copy when the user wants it). Throws "Untitled project"
    // for a project of that name and the reader's error for a file that cannot be read.
    void Load(std::string_view fileName, TTemplateInfo& templateInfo, std::uint16_t flags);
    bool LoadFromText(const TLines& lines, int& cursor, std::uint16_t flags,
                      TTemplateInfo& templateInfo) override;
    bool Save(bool withGenerationInfo, bool recoveryCopy);
    // Copies the project's own files into the new folder (asking for each), then saves there.
    // copy: the project is saved as a copy and stays open where it is, so the editor keeps its
    // tabs and its folder for new files.
    bool SaveAs(std::string_view fileName, bool copy);
    // Deletes NAME.~ks, retried as a write is; a copy that stays is shown as an error, since the
    // next opening offers it in place of the project file.
    void DeleteRecoveryCopy();
    [[nodiscard]] std::string RecoveryCopyName() const;
    bool Clear(bool keepBeans) override;
    // False, with the project unchanged, when the editor's save question was cancelled.
    bool Close(bool notify) override;
    // Both tell the project's listeners when the flag changes.
    void SetModifiedFlag(bool value) override;
    void SetNeedsGeneration(bool value) override;
    // The step remembers the active window and where the user was in it; undo and redo return
    // there.
    void RecordUndo(std::string_view caption) override;
    void UndoRedo(bool redo) override;

    // --- model operations that keep the windows in step -------------------------------------
    TConfiguration* CreateConfiguration() override;
    // Nothing for nullptr or the configuration that is active already.
    void SelectActiveConfiguration(TConfiguration* configuration) override;
    void SetTargetCpu(TComp* cpu) override;
    bool RecheckAll() override;
    bool ChooseTimingSpeedMode() override;
    // Nothing when the bean is in that state already.
    void EnableDisableBean(TComp& bean, bool enable) override;
    void NodeRenamed(TPrjNode* node, std::string_view oldName, std::string_view newName) override;
    // With a tree, the bean's item is refreshed at the next ProcessTreeRefreshes.
    void RequestNodeRefresh(TComp& bean) override;
    // Refreshes the tree items of the beans that asked for it, last first, and the bean table.
    void ProcessTreeRefreshes();
    [[nodiscard]] const std::vector<std::int32_t>& TreeRefreshBeans() const {
        return m_treeRefreshBeans;
    }
    // True when the component was generated and the linker map of the last generation exists.
    [[nodiscard]] bool GeneratedFileExists(const TComp& component) const;

    // --- overrides that keep the tree, the inspector and the editor in step ----------------------
    TPrjNode* AddNode(std::unique_ptr<TPrjNode> node) override;
    // The base's answer; a module added or enabled again is announced to the project window.
    int AddUserModuleFile(std::string_view fileName, bool disableInOtherConfigurations,
                          std::int32_t& id) override;
    std::unique_ptr<TPrjNode> DeleteItem(TPrjNode* node) override;
    bool DeleteAndFree(TPrjNode* node) override;
    // Nothing when the bean is enabled already.
    void SelectTargetCpu(TComp* cpu) override;
    int AssignPeripheralsToBean(TComp& bean, std::string_view devices,
                                std::optional<std::string_view> oldDevices) override;
    using TProject::AssignPeripheralsToBean;
    bool RestoreTemplateSettings(TComp& bean) override;
    // A pending edit of the inspector counts.
    [[nodiscard]] bool GetNeedsGeneration() const override;
    // The active configuration records the enabled CPU bean first.
    void WriteProjectTextFlushed(TLines& lines, const TTemplateInfo* templateInfo,
                                 const TLinesFlush* flush) const override;
    bool LoadGenerationInfo() override;
    void SyncExternalProject() override;

    // --- beans -----------------------------------------------------------------------------
    // The standard project's own meaning of the two further flags: showCpuOptions (a new CPU
    // bean without a destination compiler gets the CPU options dialog) and ask (the questions
    // of adding, and of the configurations that enable the new bean).
    TComp* AddBean(std::string_view typeName, std::string_view argument, bool assignPeripherals,
                   bool showCpuOptions, bool ask) override;
    // A new bean in a project of several configurations is enabled in all of them or in the
    // current one only, as "NewBeanInCnfgrtns" says (2: ask when ask is set). Throws
    // "Internal error: unknown Value" for another setting.
    void BeanPasted(TComp& bean, bool ask) override;

    // --- generation ------------------------------------------------------------------------
    // The checks before a generation, the driver's among them; false refuses it.
    [[nodiscard]] bool prepareGeneration();
    // True when the generation did not fail.
    bool generateCode();
    void undoGeneration();

    // The lines of a new document from "Config\KS\doc." + ext + ".tmplt" of the data roots
    // (ext without its dot, named as the page templates are: "doc.html.tmplt"); "ModuleName" is the
    // file's full name. Empty without that template; nullopt when its run failed (its errors are
    // reported), so that no document is written.
    [[nodiscard]] std::optional<std::vector<std::string>>
    ExpandDocumentTemplate(std::string_view ext, std::string_view file);

protected:
    // The idle step's generation: prepareGeneration, then generateCode.
    void StartGeneration() override;

public:
    // --- modules and documentation ---------------------------------------------------------
    // Event modules follow the enabled beans that use events.
    void SyncEventModules() override;
    // fileKind 1 a user module, 0 a header module. nullptr when nothing was added.
    TProgram* AddUserModule(int fileKind, bool create);
    // docType 0 text, 1 HTML, 2 any documentation file. nullptr when nothing was added.
    TDocumentation* AddDocumentation(bool create, int docType);
    // Opens the generated sources of the file kind (1 code) after a generation; asks for a
    // generation first when there is none for this folder. True when a file was opened.
    bool OpenGeneratedFiles(int kind);
    // Opens the main and event modules of the file kind; editorFlag brings the editor up. True
    // when a file was opened.
    bool OpenMainAndEventModules(int kind, bool editorFlag);
    // The saved templates of the type (cpuTemplates: CPU templates), the product's own first,
    // as "name - description"; withLocalTemplates adds the local templates of the interfaces of
    // the bean's interface items.
    [[nodiscard]] std::vector<std::string> GetBeanTemplateList(const TComp* bean,
                                                               std::string_view typeName,
                                                               bool cpuTemplates,
                                                               bool withLocalTemplates) const;
    // Opens the generated code of the bean's method, event or init code with the symbol in the
    // editor.
    void ShowItemCode(TComp& bean, std::string_view symbol) override;
    // Adds the program's bitmap resource to the shell's named image list; false when that fails.
    static bool AddBitmapResource(std::string_view imageList, std::string_view resourceName);
    // Copies the project's own files for a save into the folder of newFileName. A copy that
    // fails is reported and its node keeps pointing at the old place.
    void CopyToDirectory(std::string_view newFileName);

private:
    void CreateStd();
    // Brings up the window of an undo step's hint and selects its node, tab, level and item.
    void ReturnToHint(std::string_view hint);
    void ReadProjectFile(std::uint16_t flags, TTemplateInfo& templateInfo);
    void AfterLoad(std::uint16_t flags);
    // After a successful generation, the sources the settings ask for.
    void ShowGeneratedSources();
    void SelectConfigurationWithCpu();
    void RestrictToActiveConfiguration(const TComp& bean);
    [[nodiscard]] bool TempDirClashes() const;
    [[nodiscard]] std::vector<std::string> CollectEventModuleNames() const;
    // Opens the init code's module at the line that names its code id: the module the item
    // names (its header as the alternative), else the bean's own module.
    void ShowInitCode(TBean& bean, const TInitCodeItem& code, const TCompilerDesc& compiler);
    // The lines of a new user module from the compiler's module description of the extension
    // (or the default one), after the main module's symbols were made; header gets the header's
    // lines when withHeader and the compiler has a header extension. Empty without a description.
    [[nodiscard]] std::vector<std::string>
    ExpandModuleDescription(std::string_view ext, std::string_view moduleName, bool withHeader,
                            std::vector<std::string>& header);
    // Each copies the project's own files of its kind into the new folder; true when anything
    // was copied.
    bool CopyUserModules(const std::string& newDir);
    bool CopyDocumentation(const std::string& newDir);
    // The main and event modules of the last generation, into the new code folder.
    bool CopyGeneratedModules(const std::string& newDir, const std::string& newName);
    void MoveGenerationInfo(const std::string& newDir, std::string_view newFileName);
    // Tells the editor that a file of the project now lives at its copy, unless the project is
    // saved as a copy.
    void FollowCopiedFile(const std::string& source, const std::string& target);
    // The absolute folders that lay inside the old project folder move with the project.
    void MoveAbsoluteDirectories(const std::string& oldDir);

    // The record dies with the project (it was not lent by a caller).
    bool m_ownsStatus = true;
    IProjectTree* m_projectTree = nullptr;
    bool m_buildState = false;
    bool m_clearing = false;
    bool m_buildPending = false;
    bool m_savingCopy = false;
    bool m_treeFullRefresh = false;
    bool m_treeRefreshPending = false;
    std::int64_t m_lastChangeTick = 0;
    TMainProgram* m_mainModule = nullptr;
    std::vector<std::int32_t> m_treeRefreshBeans;
};

// Makes the project the one beans and the status record's users reach (nullptr: none, the global
// record again). The shell does this when a project becomes the current one.
void MakeProjectCurrent(TProjectStd* project) noexcept;

} // namespace ds
