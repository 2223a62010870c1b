#pragma once
// TProject: the in-memory project. It owns its status record (or is bound to one) and member
// objects for its jobs: nodes (TProjectNodes), generation order (TGenerationOrder), automation
// clients (TProjectClients), file state (TProjectFile), configurations (TProjectConfigurations)
// and target CPU (TProjectTargetCpu). It adds, deletes and renames nodes, tracks modification and
// out-of-date code, records and undoes steps, runs its idle step, re-checks, and reads and writes
// the project file. The beans see it as their project, configurations as their node lists.

#include "project/change_dependencies.h"
#include "project/configuration.h"
#include "project/generation_order.h"
#include "project/i_bean_project.h"
#include "project/i_ks_project_events.h"
#include "project/project_clients.h"
#include "project/project_configurations.h"
#include "project/project_file.h"
#include "project/project_nodes.h"
#include "project/project_target_cpu.h"

#include "foundation/data_files.h"
#include "foundation/sectioned_text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ds {

class ICpuBean;
class TAbstractStorage;
class TBean;
class TComp;
class TInspItem;
class TPrjNode;
class TProgram;
class TProjectTemplateHost;
struct TKS_Sts;
struct TCompilerDesc;
class TExternalChangeQuestion;

// Flags of the project-file readers.
struct TLoadFlags {
    static constexpr std::uint16_t CpuBeansOnly = 0x0001;
    static constexpr std::uint16_t BeansOnly = 0x0002;
    // Reads the template block; no offer to create missing destination directories.
    static constexpr std::uint16_t Template = 0x0004;
    static constexpr std::uint16_t Paste = 0x0010;
    static constexpr std::uint16_t Merge = 0x0200;
};

// What the last generation recorded beyond the record's folders and names (the generation
// information's lists, which the level above keeps).
struct TLastGenerationLists {
    // nullopt when the generation information had no such list.
    std::optional<std::vector<std::string>> beanModules;
    std::vector<std::string> sharedModules;
    // Each extra file with the template kind it came from.
    std::vector<std::pair<std::string, int>> extraFiles;
};

// The selection flags of TProject::getGeneratedFiles.
struct TGeneratedFileFlags {
    static constexpr std::uint16_t GeneratedBeans = 0x0001;
    static constexpr std::uint16_t BeanModules = 0x0002;
    static constexpr std::uint16_t CpuModule = 0x0004;
    static constexpr std::uint16_t LinkerFile = 0x0008;
    static constexpr std::uint16_t Makefile = 0x0010;
    static constexpr std::uint16_t GeneratedLinkerFile = 0x0020;
    static constexpr std::uint16_t GeneratedMakefile = 0x0040;
    static constexpr std::uint16_t MainModule = 0x0080;
    static constexpr std::uint16_t EventModules = 0x0100;
    static constexpr std::uint16_t UserModules = 0x0200;
    static constexpr std::uint16_t ProjectDocuments = 0x0400;
    static constexpr std::uint16_t Documentation = 0x0800;
    static constexpr std::uint16_t SharedModules = 0x1000;
    static constexpr std::uint16_t ExtraFiles34 = 0x2000;
    static constexpr std::uint16_t ExtraFiles5 = 0x4000;
    static constexpr std::uint16_t ExtraFiles2 = 0x8000;
};

// The description and hint of a project template.
struct TTemplateInfo {
    std::string description;
    std::string hint;
};

// The project's own values of the generation options that a test of all projects overrides for
// its run (no deleting or renaming of earlier files, existing modules used).
struct TTestOverriddenOptions {
    bool useExistingModules = false;
    bool renamePeripheries = true;
    bool delUnusedPreviouslyGenFiles = true;
};

// The header of the text form and the project-format version written into it.
constexpr std::string_view ProjectHeaderPrefix = "Dadarev Studio Version ";
constexpr std::uint16_t ProjectFormatVersion = 855;
// Where project templates that may run their creation script live (below a data root).
constexpr std::string_view ProjectTemplateFolder = "Config\\KS\\PrjTempl\\";
// The main module's template: the generation, the CPU bean's test run and the creation of a user
// module expand this one data file, so its errors name it alike wherever they come from.
constexpr std::string_view MainModuleTemplate = "Drivers\\Main.src";
// The type name that tells AddBean that its argument names a template file of the data roots.
constexpr std::string_view LocalTemplateType = "% local @ template %";

class TProject : public IBeanProject, public IProjectNodeLists {
public:
    // A project with a status record of its own.
    TProject();
    // A project bound to an existing status record, which the caller keeps.
    explicit TProject(TKS_Sts& status);
    ~TProject() override;
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    [[nodiscard]] TKS_Sts& Status() const { return *m_status; }

    // --- node lists -------------------------------------------------------------------------
    // The nodes in one list per kind (see TProjectNodes); the calls below answer from it.
    [[nodiscard]] const TProjectNodes& Nodes() const { return m_nodes; }
    [[nodiscard]] const std::vector<std::unique_ptr<TPrjNode>>& NodeList(int kind) const {
        return m_nodes.NodeList(kind);
    }
    [[nodiscard]] std::vector<TPrjNode*> NodesOfList(int index) const override {
        return m_nodes.NodesOfList(index);
    }
    [[nodiscard]] TPrjNode* FindNodeById(int kind, std::int32_t id) const {
        return m_nodes.FindNodeById(kind, id);
    }
    [[nodiscard]] TComp* FindBeanById(std::int32_t id) const { return m_nodes.FindBeanById(id); }
    [[nodiscard]] TPrjNode* FindNodeByName(std::string_view name, std::uint32_t mask,
                                           unsigned flags) const {
        return m_nodes.FindNodeByName(name, mask, flags);
    }
    [[nodiscard]] int GetBeanCount() const { return m_nodes.ListCount(4); }
    [[nodiscard]] int GetCpuCount() const { return m_nodes.ListCount(2); }
    [[nodiscard]] int GetModuleCount() const { return m_nodes.ListCount(11); }
    [[nodiscard]] int GetDocumentationCount() const { return m_nodes.ListCount(15); }
    [[nodiscard]] int GetConfigurationCount() const { return m_nodes.ListCount(1); }
    [[nodiscard]] int GetUserFolderCount() const { return m_nodes.ListCount(0); }
    [[nodiscard]] TComp* GetBean(int index) const { return m_nodes.GetBean(index); }
    [[nodiscard]] TComp* GetCpu(int index) const { return m_nodes.GetCpu(index); }
    [[nodiscard]] TProgram* GetModule(int index) const { return m_nodes.GetModule(index); }
    [[nodiscard]] TPrjNode* GetDocumentation(int index) const {
        return m_nodes.GetDocumentation(index);
    }
    [[nodiscard]] TConfiguration* GetConfiguration(int index) const {
        return m_nodes.GetConfiguration(index);
    }
    [[nodiscard]] bool NextBean(TComp*& comp) const { return m_nodes.NextBean(comp); }
    [[nodiscard]] bool NextEnabledBean(TComp*& comp) const { return m_nodes.NextEnabledBean(comp); }
    [[nodiscard]] std::vector<TComp*> BeanWalk(bool activeOnly) const {
        return m_nodes.BeanWalk(activeOnly);
    }
    [[nodiscard]] int CountEnabledBeansOfType(std::string_view typeName) const override {
        return m_nodes.CountEnabledBeansOfType(typeName);
    }
    [[nodiscard]] TComp* FindOperatingSystemBean() const override {
        return m_nodes.FindOperatingSystemBean();
    }
    [[nodiscard]] std::vector<TComp*> GetDependentBeans(const TComp& bean) const override {
        return m_nodes.GetDependentBeans(bean);
    }
    // The project file's name and folder and the state of reading it (see TProjectFile).
    [[nodiscard]] const TProjectFile& File() const { return m_file; }
    [[nodiscard]] std::string GetName() const { return m_file.Name(); }
    [[nodiscard]] std::string GetProjectDir() const { return m_file.Dir(); }
    [[nodiscard]] std::string GetBasePath() const { return m_file.BasePath(); }
    [[nodiscard]] std::string GetFileName() const { return m_file.FileName(); }

    // --- adding, deleting, naming --------------------------------------------------------------
    // Takes the node; throws "Error in folder node" and "Unknown node type". Answers the node.
    virtual TPrjNode* AddNode(std::unique_ptr<TPrjNode> node);
    // Removes the node from its list and hands it back; nullptr when it is in none. Throws
    // "Cannot delete from project" for a kind without a list.
    virtual std::unique_ptr<TPrjNode> DeleteItem(TPrjNode* node);
    virtual bool DeleteAndFree(TPrjNode* node);
    // Moves the node to the position in its list (clamped to the list); nothing when it is in
    // none. The project tree's drag and drop orders the lists so.
    void MoveNode(const TPrjNode& node, int position);
    // The user module of the id is deleted and freed (through DeleteAndFree, so its tree item
    // goes too); false when no user module has that id.
    bool DeleteUserModule(std::int32_t id);
    TProgram* AddExternalModule(std::string_view typeName);
    // Marks (or adds) the documentation node of a generated file, named relative to the
    // documentation directory.
    void MarkGeneratedDocumentation(std::string_view fileName);
    void RenameInheritedBeans(TComp* comp);
    // The active configuration and the configurations' operations (see TProjectConfigurations).
    [[nodiscard]] TConfiguration* ActiveConfiguration() const { return m_configurations.Active(); }
    // Names the configuration "Configuration" + the first free number and fills its lists from
    // the nodes; the first one becomes the active configuration.
    virtual TConfiguration* CreateConfiguration() { return m_configurations.Create(); }
    // Stores the current state into the leaving configuration, then applies the new one (nullptr
    // leaves none active); the project is re-checked afterwards, also when a step fails.
    virtual void SelectActiveConfiguration(TConfiguration* configuration) {
        m_configurations.Select(configuration);
    }
    // Stores the target CPU and the enabled beans and user modules into the active
    // configuration; nothing without one.
    void UpdateConfigurationTargetCpu() { m_configurations.StoreState(); }
    // Only the enabled CPU bean into the active configuration (saving records it so); the
    // configuration changes, the project does not.
    void RecordConfigurationTargetCpu() const { m_configurations.RecordTargetCpu(); }
    // The target CPU bean; nullptr without one. The status record's Cpu follows it.
    [[nodiscard]] TComp* TargetCpuBean() const override { return m_targetCpu.Bean(); }
    // See TProjectTargetCpu: it chooses, previews and replaces the target CPU.
    [[nodiscard]] const TProjectTargetCpu& TargetCpuState() const { return m_targetCpu; }
    virtual void SetTargetCpu(TComp* cpu) { m_targetCpu.Set(cpu); }
    // The CPU model of a CPU bean; nullptr when it offers none.
    [[nodiscard]] virtual ICpuBean* CpuModelOf(TComp& cpu) const;
    // The project shows a CPU for preview only: the CPU window's clicks do nothing and its
    // turns are not stored in the CPU bean.
    [[nodiscard]] bool IsCpuPreview() const { return m_targetCpu.IsPreview(); }
    // Another CPU bean stands in for the target CPU for a while: a temporary CPU or a preview.
    [[nodiscard]] bool IsTargetCpuStandIn() const {
        return m_targetCpu.Temporary() != nullptr || m_targetCpu.IsPreview();
    }
    // Shows a CPU bean that is not the project's (nullptr: no CPU) as the target CPU while the
    // user browses CPUs: the project's own CPU is remembered the first time, its beans keep their
    // resources and are not re-checked, nothing is generated, and a save writes the own CPU.
    void PreviewCpu(TComp* cpu) { m_targetCpu.Preview(cpu); }
    // The project's own CPU becomes the target CPU again, its resources released and allocated
    // anew; nothing when no preview runs.
    void EndCpuPreview() { m_targetCpu.EndPreview(); }

    // --- target CPU and re-evaluation (project_recheck.cpp) ------------------------------------
    // The user's choice: every other CPU bean is disabled; a CPU whose model cannot be loaded
    // ("Cannot init CPU model: ") leaves the project without a target CPU.
    virtual void SelectTargetCpu(TComp* cpu) { m_targetCpu.Select(cpu); }
    // A CPU that stands in for the target until ApplyPendingTargetCpu; meanwhile the project is
    // not re-checked.
    void SelectTemporaryCpu(TComp* cpu) { m_targetCpu.SelectTemporary(cpu); }
    void ApplyPendingTargetCpu() { m_targetCpu.ApplyPending(); }
    [[nodiscard]] TComp* TemporaryCpu() const { return m_targetCpu.Temporary(); }
    [[nodiscard]] TComp* PendingCpu() const { return m_targetCpu.Pending(); }
    void ReleaseAllResources();
    void AllocateAllResources();
    virtual void RefreshAfterChange(bool reallocate);
    void RefreshOtherConnections(bool reallocate);
    // Lets the beans react to changed devices; at most 128 passes, then what is left is dropped.
    void ProcessChangedItems() override;
    void AddChangedResources(const std::vector<std::string>& names);
    void UpdateBeansForCpuResource(std::string_view name);
    // The component whose peripheral item uses one of the names (item gets the item); nullptr.
    [[nodiscard]] TComp* FindResourceUser(const std::vector<std::string>& names,
                                          TInspItem*& item) const override;
    [[nodiscard]] std::vector<TComp*> FindResourceUsers(const std::vector<std::string>& names,
                                                        std::size_t enoughNames) const override;
    [[nodiscard]] TComp* FindUserOfResource(std::string_view name) const;
    // The device names of the users, sorted without duplicates, each with the item it uses.
    [[nodiscard]] std::vector<std::pair<std::string, TInspItem*>>
    FindUsersOfResources(const std::vector<std::string>& names) const;
    [[nodiscard]] std::vector<std::pair<std::string, TInspItem*>>
    FindUsersOfResource(std::string_view name) const;
    // Replaces each bean made for another CPU variant by the target CPU's variant of its type.
    void AdaptBeansToTargetCpu(bool enabledOnly);
    void SwitchBeansToCpuVariant();
    // SwitchBeansToCpuVariant is at work: beans may be half replaced.
    [[nodiscard]] bool AdaptingBeans() const { return m_adaptingBeans; }
    // Moves the bean to the devices (comma-separated; from oldDevices when given). 2: no bean
    // or no target CPU; 1: the bean's settings changed; 0: nothing changed (a bean that ended
    // with more peripheral items in error gets its settings back).
    virtual int AssignPeripheralsToBean(TComp& bean, std::string_view devices,
                                        std::optional<std::string_view> oldDevices);
    void ApplyBeanTimings();
    // Every enabled bean sends its timing requests again, the last first, before a single
    // request is tried against all the others.
    void ResubmitBeanTimings();
    void SetImageOfEnabledComps(std::uint8_t image);
    // The target CPU's own timing check; count gets the failing components.
    bool CountTimingFailures(bool flag, int& count);
    void RecheckMarkedBeans(bool all);
    // The devices an assignment hands the bean's hardware items (extended: with their feed
    // sources and members); empty outside AssignPeripheralsToBean.
    [[nodiscard]] const std::vector<std::string>& AssignedDevices(bool extended) const;
    // --- adding beans and bean templates ---------------------------------------------------------
    // Adds a bean or CPU bean of a catalogue type or template; nullptr when none was made or the
    // user declined a further instance. argument: for a CPU bean the variant to select, for a
    // bean the comma-separated devices to assign, for LocalTemplateType the template's file name
    // below the data roots. ask and further belong to the standard project; they are not used
    // here. Throws "Unknown component: " and the type in quotation marks.
    virtual TComp* AddBean(std::string_view typeName, std::string_view argument,
                           bool assignPeripherals, bool ask, bool further);
    // A bean of a template file of the data roots, not yet in the project; nullptr when the file
    // does not exist or no bean could be made of it.
    [[nodiscard]] std::unique_ptr<TComp> AddBeanFromTemplate(std::string_view templateName,
                                                             std::string_view fileName, bool rename,
                                                             bool isCpu);
    // rename: the bean gets a unique device name formed from name; otherwise name becomes its
    // template name. Throws for a broken template header.
    [[nodiscard]] std::unique_ptr<TComp>
    AddBeanFromTemplateLines(const TLines& lines, bool rename, bool isCpu, std::string_view name);
    // Writes the bean as Templts\NAME.dev (a CPU bean: NAME.cpu) under the user data root after
    // the template dialog named it; fileName gets NAME, empty when nothing was written.
    void SaveBeanAsTemplate(std::string_view templateName, std::string_view description,
                            std::string& fileName, TComp* bean);
    // The bean takes its template's settings again; false (with the item beep) when its template
    // is not in the catalogue, its file is missing or it is of another bean type.
    virtual bool RestoreTemplateSettings(TComp& bean);

    // --- modification, undo, notification -------------------------------------------------------
    virtual void SetModifiedFlag(bool value);
    [[nodiscard]] bool Modified() const { return m_modified; }
    [[nodiscard]] virtual bool GetNeedsGeneration() const { return m_needsGeneration; }
    virtual void SetNeedsGeneration(bool value) { m_needsGeneration = value; }
    [[nodiscard]] std::int64_t ModificationStamp() const { return m_modificationStamp; }
    void SetModificationStamp(std::int64_t stamp) { m_modificationStamp = stamp; }
    // While a test of all projects overrides them, the values the project's file and its
    // recovery copy are written with: a copy left by a test that was killed is then the user's
    // project, not the test's. None outside a test.
    void SetOwnOptionsUnderTest(std::optional<TTestOverriddenOptions> own) {
        m_ownOptionsUnderTest = own;
    }
    [[nodiscard]] std::int64_t GeneratedStamp() const { return m_generatedStamp; }
    void SetGeneratedStamp(std::int64_t stamp) { m_generatedStamp = stamp; }
    // A generation runs (the generation driver sets it from start to clean-up).
    [[nodiscard]] bool Generating() const { return m_generating; }
    void SetGenerating(bool on) { m_generating = on; }
    [[nodiscard]] bool LastGenerationFailed() const { return m_lastGenerationFailed; }
    void SetLastGenerationFailed(bool failed) { m_lastGenerationFailed = failed; }
    [[nodiscard]] TComp* GeneratedCpu() const { return m_generatedCpu; }
    void SetGeneratedCpu(TComp* cpu) { m_generatedCpu = cpu; }
    void Changed(std::string_view caption);
    void SetModified(std::string_view caption);
    void ProjectChanged(std::string_view caption);
    void TakeUndoSnapshot();
    virtual void RecordUndo(std::string_view caption);
    // Undo (redo false) or redo one step; the warning beep and nothing more without a step.
    virtual void UndoRedo(bool redo);
    [[nodiscard]] const std::string& UndoHint() const { return m_undoHint; }
    [[nodiscard]] bool SnapshotValid() const { return m_snapshotValid; }
    [[nodiscard]] bool Loading() const override { return m_file.Loading(); }
    [[nodiscard]] bool Pasting() const { return m_file.Pasting(); }
    void SetUndoHint(std::string_view hint) { m_undoHint = hint; }

    // The automation clients (see TProjectClients); the sink stays until Close (with
    // notification) or the project's end.
    THResult SetEventHandler(std::shared_ptr<IKSProjectEvents> sink) {
        return m_clients.SetEventHandler(std::move(sink));
    }
    [[nodiscard]] std::size_t EventSinkCount() const { return m_clients.EventSinkCount(); }
    void NotifyActivated() { m_clients.NotifySinks(&IKSProjectEvents::activated); }
    [[nodiscard]] bool QueryClosing() { return m_clients.QueryClosing(); }
    void NotifyGenerated(THResult success) { m_clients.NotifyGenerated(success); }

    // --- idle step and deferred work ------------------------------------------------------------
    // The CPU bean's priority users changed: the next pending step re-checks them and their
    // beans and refreshes the windows.
    void RequestCpuRefresh() { m_cpuRefreshRequested = true; }
    [[nodiscard]] bool CpuRefreshRequested() const { return m_cpuRefreshRequested; }
    void RequestUndoSnapshot() { m_snapshotRequested = true; }
    void requestCheck() override { m_recheckRequested = true; }
    [[nodiscard]] bool CheckRequested() const { return m_recheckRequested; }
    [[nodiscard]] bool RecheckDone() const { return m_recheckDone; }
    // The idle step's part of the re-check: RecheckBeans when one was requested.
    void CheckIfRequested();
    // Runs the beans' dependency scans and second test scripts in generation order and refreshes
    // their status images. Nothing (the request stays) while the project or its beans load, a
    // bean script runs, or there is no target compiler or target CPU.
    void RecheckBeans();
    // Sets the flags of an automation request; the idle step generates.
    void RequestGeneration(bool force);
    // An automation client's request, recorded for the idle step in every case (a pending one
    // stays one; the last force decides): S_OK, or E_FAIL when one is pending already, the
    // project is not the current one or is frozen, or the idle step cannot be asked for.
    virtual THResult GenerateRequest(std::int32_t forceGen);
    [[nodiscard]] bool GenerationRequested() const { return m_generationRequested; }
    // True while the generation an automation client asked for runs.
    [[nodiscard]] bool ServingGenerationRequest() const { return m_servingRequest; }
    [[nodiscard]] std::shared_ptr<IKSProject> Automation() { return m_clients.Automation(); }
    // The idle step: the deferred refreshes, checks and snapshots, then a requested generation
    // (StartGeneration) when one is due.
    void ProcessPendingRequests();
    // The full re-evaluation; true when every component and module checked without error.
    virtual bool RecheckAll();
    // Whether RecheckAll would evaluate anything: not while one runs, the project loads, the
    // program ends or a temporary or previewed CPU stands in, nor for a project without a target
    // CPU, beans and CPU beans, which it only clears.
    [[nodiscard]] bool RecheckEvaluates() const;
    // RecheckAll, unless the project is as the last clean full re-check left it (the same
    // project text, the same components, CPU and Errors window counts): then it does nothing
    // and answers true, as that re-check did. For the checks a step asks for right after one
    // that nothing can have changed since (a generation's start, the automatic test's check).
    bool RecheckAllIfChanged();
    // Marks the symbol tables of the components and the target CPU out of date: each is built
    // afresh from its items when next made current. With keepCopies (a generation's end, which
    // changed no input) the beans keep the copies of their own symbols that the next
    // generation's driver runs take again (see TBean::DefineSymbols).
    void InvalidateComponentSymbols(bool keepCopies = false);
    // How many re-checks did their work, for the benchmarks and tests.
    [[nodiscard]] std::uint64_t FullRecheckCount() const { return m_fullRechecks; }
    // How many re-checks of the beans (RecheckBeans) did their work.
    [[nodiscard]] std::uint64_t BeanRecheckCount() const { return m_beanRechecks; }
    // Frees the nodes (external modules and, with keepBeans, beans and CPU beans stay).
    virtual bool Clear(bool keepBeans);
    virtual bool Close(bool notify);
    [[nodiscard]] bool Closing() const { return m_closing; }

    // --- change dependencies --------------------------------------------------------------------
    void AddDependency(std::unique_ptr<TChgDependency> dependency);
    // byReference false: the records the component made; true: every record that refers to it.
    void RemoveDependencies(const TComp& comp, bool byReference) override;
    [[nodiscard]] const std::vector<std::unique_ptr<TChgDependency>>& Dependencies() const {
        return m_dependencies;
    }
    // Runs the change scripts of the owners of the records that match the component.
    void ReevaluateDependents(const TComp& comp);
    void InspectorItemChanged(TComp* editedBean, TInspItem* importItem, TInspItem* changedItem);

    // --- project file (text and structured forms) -----------------------------------------------
    // True on completion; a section that cannot be read is counted, listed and skipped.
    virtual bool LoadFromText(const TLines& lines, int& cursor, std::uint16_t flags,
                              TTemplateInfo& templateInfo);
    // Throws "Missing or incorrect KS project header".
    bool LoadFromStorage(TAbstractStorage& storage, TTemplateInfo& templateInfo,
                         std::uint16_t flags);
    bool ReadSection(std::string_view sectionName, const TLines& lines, std::uint16_t flags,
                     int& errorCount, int& cursor);
    // Gives a component back the state its WriteStateText wrote, read in place as an undo step
    // reads it (nothing is recorded, the project's modified flag stays), then re-checks the beans.
    // False when the text cannot be read; what was read stays.
    bool RestoreComponentState(TComp& comp, const TLines& state);
    bool ReadSectionFromStorage(std::string_view sectionName, TAbstractStorage& storage,
                                std::uint16_t flags, int& errorCount);
    // Takes the lines written so far and empties the list: a whole project's text is handed on
    // a section at a time, so that the lines of all its beans never stand at once.
    using TLinesFlush = std::function<void(TLines&)>;
    void WriteProjectText(TLines& lines, const TTemplateInfo* templateInfo) const {
        WriteProjectTextFlushed(lines, templateInfo, nullptr);
    }
    // The project file's lines, flushed (where given) after each section.
    virtual void WriteProjectTextFlushed(TLines& lines, const TTemplateInfo* templateInfo,
                                         const TLinesFlush* flush) const;
    // The project file's bytes, JoinLines of WriteProjectText, joined a section at a time.
    [[nodiscard]] std::string ProjectFileText(const TTemplateInfo* templateInfo) const;
    void WriteStorage(TAbstractStorage& storage, const TTemplateInfo* templateInfo) const;
    void WriteSections(std::uint32_t mask, TLines& lines, const TLinesFlush* flush = nullptr) const;
    void WriteSectionsToStorage(TAbstractStorage& storage, std::uint32_t mask) const;
    void WriteAllSectionsToStorage(TAbstractStorage& storage) const {
        WriteSectionsToStorage(storage, AllNodeListsMask);
    }
    void WriteSettingsDocumentation(TAbstractStorage& storage) const;
    void WriteBeanListXml(TAbstractStorage& storage) const;
    // Reads NAME.ks (a native path): the record takes its name and folder. False with the
    // reason in the Errors window when the file cannot be read.
    bool OpenProjectFile(std::string_view fileName, std::uint16_t flags);
    // Opens a project template of the data roots as a new project: its creation script runs.
    bool OpenProjectTemplate(std::string_view templateName, TTemplateInfo& templateInfo);
    // Writes NAME.ks (recovery: NAME.~ks) whole or not at all. True when written.
    bool SaveProject(bool withGenerationInfo, bool recovery);
    // The text of the project file, with the project's own options during a test.
    [[nodiscard]] std::string SavedFileText();
    bool SaveAsProjectTemplate(std::string_view fileName, std::string_view description,
                               std::string_view hint);
    // True when the generated code is out of date; never throws.
    virtual bool LoadGenerationInfo();
    // Throws "Destination compiler not selected".
    void SaveGenerationInfo(bool write);
    // The generation-information file name; empty without a compiler description.
    [[nodiscard]] std::string GenerationInfoFileName() const;
    [[nodiscard]] const std::vector<TSkippedSection>& SkippedSections() const {
        return m_file.Skipped();
    }
    [[nodiscard]] const std::string& Version() const { return m_file.Version(); }
    [[nodiscard]] std::vector<std::string>& UsedSourceFiles() { return m_file.UsedSourceFiles(); }
    // Rebuilds the generated, bean and external module nodes from the files of the last
    // generation: nodes of files no longer listed go, listed files without a node get one.
    virtual void AddGeneratedModules();
    // Cuts the destination directory off each entry and drops a header whose code file is
    // listed too.
    void FilterGeneratedFileList(std::vector<std::string>& files) const;

    // --- generation order (see TGenerationOrder) and the files of the last generation ----------
    [[nodiscard]] const TGenerationOrder& GenerationOrder() const { return m_generationOrder; }
    void OrderBeansByDependency(std::vector<TComp*>& list, std::optional<std::string_view> message,
                                bool allEnabled) {
        m_generationOrder.OrderBeansByDependency(list, message, allEnabled);
    }
    [[nodiscard]] bool MustFollow(const TComp& a, const TComp& b, bool allEnabled) const {
        return m_generationOrder.MustFollow(a, b, allEnabled);
    }
    [[nodiscard]] bool IsSharedDeviceOf(const TComp& a, const TComp& b) const {
        return m_generationOrder.IsSharedDeviceOf(a, b);
    }
    [[nodiscard]] std::vector<std::string> getModuleNames() const {
        return m_generationOrder.getModuleNames();
    }
    // The files of the last generation that the flags select (see TGeneratedFileFlags), taken
    // from the record's last-generation folders and names and the lists given; nullopt without a
    // target CPU generated by the last generation, or after a failed generation.
    [[nodiscard]] std::optional<std::vector<std::string>>
    getGeneratedFiles(std::uint16_t flags, const TLastGenerationLists& lists) const;
    // An extra file of the last generation names the same file; without exact an empty part of
    // either name (folder, name, extension) matches anything.
    [[nodiscard]] static bool IsGeneratedExtraFile(std::string_view path, bool exact,
                                                   const TLastGenerationLists& lists);
    // Stores the mode byte; when that changes the component's effective mode, its plain status
    // image is chosen anew and the change recorded. Nothing for no component.
    void setBeanGenerationMode(TComp* comp, std::uint8_t mode);

    // --- the compiler's build project -----------------------------------------------------------
    // After loading: finds the build project next to the project (or where the last generation
    // put it) and synchronises when it is newer than the project file.
    void CheckExternalProjectFile();
    // The periodic check: synchronises when the known build project changed on disk.
    void CheckFileChangedOnDisk();
    // Enables and disables beans and user modules as the build project lists their files and
    // adds its other source files as user modules, after one question.
    virtual void SyncExternalProject();
    // 0 a user module was added for the source file, 1 its module exists and is enabled again,
    // 2 it is no source file of the project. id receives the module's id.
    virtual int AddUserModuleFile(std::string_view fileName, bool disableInOtherConfigurations,
                                  std::int32_t& id);

    // --- IBeanProject ----------------------------------------------------------------------------
    [[nodiscard]] ICpuBean* TargetCpu() const override;
    [[nodiscard]] std::string TargetCpuType() const override;
    void RemoveSharedInterfaceLinks(TComp& comp) override;
    void ApplySharedBeanInterfaces(TComp* comp) override;
    void RecheckLinkItems() override;
    // Every item of the target CPU bean's properties, through all groups, that other beans may
    // show and whose symbol is listed; a listed group brings its children along.
    void AddImportedCpuItems(const std::vector<std::string>& symbols, int level,
                             std::vector<TInspItem*>& rows, std::vector<int>& depths, int depth,
                             bool mirrored, unsigned flags, IInspectorBox* box) override;
    [[nodiscard]] bool AssignBeanNameToPrph() const override;
    // The environment's rules for the kind against the target compiler of the record.
    [[nodiscard]] TIdentifierCheck CheckIdentifier(std::string_view name, int kind,
                                                   std::string& text) const override;
    void NodeRenamed(TPrjNode* node, std::string_view oldName, std::string_view newName) override;
    // The CPU beans and the active beans follow a renamed node in their link items, and the
    // Errors window its message group.
    void RenameLinks(TPrjNode* node, std::string_view oldName, std::string_view newName);
    // The language or the compiler changed: every bean met by NextBean, then the target CPU
    // bean, reads its method and event declarations again, which the language shapes.
    virtual void ReloadBeanDescriptions();
    [[nodiscard]] bool HasGeneratedCpu() const override { return m_generatedCpu != nullptr; }
    // Showing code needs the editor: the standard project does it.
    void ShowItemCode(TComp&, std::string_view) override {}
    [[nodiscard]] bool IsUserModuleName(std::string_view name) const override;
    [[nodiscard]] bool EventFromSharedBeansEnabled() const override;
    [[nodiscard]] bool AutoConnectBean() const override;
    [[nodiscard]] std::string TemplateBeanType(const TLines& templateLines) const override;
    [[nodiscard]] std::optional<TCatalogueTemplate>
    FindCatalogueTemplate(std::string_view name) const override;
    [[nodiscard]] std::optional<TCatalogueBean>
    FindCatalogueBean(std::string_view type) const override;
    [[nodiscard]] bool OneInstanceHeld(std::string_view key) const override;
    [[nodiscard]] std::vector<TComp*> ProjectBeans() const override;
    // The enabled beans other than the owner that serve an interface of the folder whose
    // registered templates and types are the names: made from one of its templates, or of one of
    // its types when the interface has no local template of that name.
    [[nodiscard]] std::vector<std::string>
    ListBeansForInterface(std::string_view folder, const std::vector<std::string>& names,
                          const TComp* owner) const override;
    [[nodiscard]] std::unique_ptr<TComp>
    AddBeanFromTemplateLines(const TLines& lines, std::string_view nameBase) override;
    [[nodiscard]] std::unique_ptr<TComp> CreateInheritedBean(std::string_view, TInspItem&) override;
    // AddBean of the local template when one is named, else of the type or catalogue template.
    TComp* AddSharedBean(std::string_view templateName, std::string_view localTemplate,
                         bool flag) override;
    void EnableDisableBean(TComp& bean, bool enable) override;
    // The tree's refresh of a node: the standard project queues it.
    void RequestNodeRefresh(TComp&) override {}
    void AssignPeripheralsToBean(TComp& bean) override;
    void RegisterLinkItem(TInspItem& item) override;
    void UnregisterLinkItem(TInspItem& item) override;
    bool ChooseSharedBean(TInspItem& item, bool chooseFurther) override;
    // 0x40 of every bean, inherited beans included.
    void ClearTimingErrors() override;
    // Tries the CPU's timing configurations in turn; true when one passes in every speed mode,
    // else the one with the fewest failures stays and the CPU carries its timing-error flag.
    bool ChooseTimingSpeedMode() override;
    void UpdateBeanErrorStates(TComp* except, bool report, bool clearNeedsCheck) override;
    // Resets the macro processor's global symbols (all of them, or those this project defined
    // last time), then the target CPU defines its symbols, or without one the environment
    // defines the predefined ones.
    void UpdateGlobalSymbols(bool resetAll) override;
    void TargetCompilerChanged() override;
    // Event modules follow with the standard project.
    void SyncEventModules() override {}
    [[nodiscard]] TComp* OneInstanceBean(std::string_view key) const override;
    [[nodiscard]] bool Evaluating() const override { return m_evaluating; }
    void BeginUpdate() override { ++m_updateLock; }
    void EndUpdate() override {
        if (m_updateLock > 0) {
            --m_updateLock;
        }
    }
    [[nodiscard]] int UpdateLock() const { return m_updateLock; }

protected:
    // True while a clear or the project's end frees every bean: what a leaving bean tells of
    // itself concerns no other bean, and the project tree is rebuilt afterwards.
    [[nodiscard]] bool DroppingAllBeans() const { return m_droppingAllBeans; }
    // The generation the idle step runs: the driver's checks, then its generation. The standard
    // project wraps them with its own checks and what follows a generation.
    virtual void StartGeneration();
    // Creates a bean of the type from its section; nullptr (with a message) when the type gives
    // none. A failure while its state is read is shown and the bean is returned as far as built.
    [[nodiscard]] virtual std::unique_ptr<TComp>
    LoadBean(std::string_view name, std::string_view kind, int& cursor, const TLines& lines);
    [[nodiscard]] virtual std::unique_ptr<TComp>
    LoadBeanFromStorage(std::string_view name, std::string_view kind, TAbstractStorage& storage);
    // The same for a CPU bean or, fromTemplate, for the bean section of a template. Throws
    // "Internal error, cannot create object named " and "Internal error, cannot create bean "
    // with the type in quotation marks for a type that is not installed or cannot be made.
    [[nodiscard]] std::unique_ptr<TComp>
    CreateBeanForLoad(std::string_view deviceName, std::string_view shortcut, bool fromTemplate,
                      int& cursor, const TLines& lines, std::string_view typeName);
    [[nodiscard]] std::unique_ptr<TComp> CreateBeanForLoadFromStorage(std::string_view deviceName,
                                                                      TAbstractStorage& storage,
                                                                      std::string_view typeName);
    // Called for every pasted bean before it is added.
    virtual void BeanPasted(TComp&, bool) {}
    // Lists the sections the last read skipped in the Errors window, naming the file (source)
    // their lines are in. A read lists them itself unless its caller holds the listing back: a
    // caller that checks the project after the read lists them after its check, which clears the
    // messages of earlier checks.
    void ReportSkippedSections(std::string_view source) { m_file.ReportSkipped(source); }
    void HoldSkippedSectionsReport(bool hold) noexcept { m_file.HoldReport(hold); }
    // While set, the text being read is a project template of the data roots: with the template
    // flag its creation script runs.
    void SetTrustedTemplate(bool trusted) noexcept { m_file.SetTrustedTemplate(trusted); }

private:
    [[nodiscard]] bool RecheckRefused() const;
    friend class TProjectTemplateHost;
    struct TLoadFrame;

    void InitProject();
    // The pending step's part for the CPU bean's request (RequestCpuRefresh).
    void RefreshCpuIfRequested();
    [[nodiscard]] bool EvaluateSpeedModes();
    void ReportClockFailure();
    [[nodiscard]] bool RunRecheckPasses(TComp& comp);
    void AllocateBeans(std::vector<TComp*>& evaluated);
    [[nodiscard]] bool FinalEvaluation();
    void FinishRecheck();
    [[nodiscard]] bool ReplaceBeanVariant(std::size_t index);
    void MoveOldPeripheral(TBean& bean, const std::vector<std::string>& devices,
                           const std::vector<std::string>& oldDevices, bool& moved);
    static void RestoreBean(TBean& bean, const TLines& backup);
    void RegisterInConfigurations(const TPrjNode& node);
    void AddGeneratedModule(std::string_view typeName, int fileKind, std::string_view file);
    void NotifySinks(void (IKSProjectEvents::*event)(IKSProject&)) { m_clients.NotifySinks(event); }
    void ApplyExternalProjectLines(const TCompilerDesc& compiler, const TLines& lines,
                                   TExternalChangeQuestion& question);
    void FreeList(int kind, bool fromLast);
    // Steps of getGeneratedFiles after the header counterparts.
    void AddLastGenerationDocuments(std::uint16_t flags, std::vector<std::string>& files) const;
    void AddLastGenerationBuildFiles(std::uint16_t flags, std::vector<std::string>& files) const;
    void AddLastGenerationExtraFiles(std::uint16_t flags, const TLastGenerationLists& lists,
                                     std::vector<std::string>& files) const;
    void RunCreationScript(const TLines& lines, int& cursor, int headerLine, std::uint16_t flags);
    bool ReadComponentStorage(std::string_view sectionName, TAbstractStorage& storage,
                              std::uint16_t flags, int& errorCount);
    void ReadComponentSection(std::string_view sectionName, const TLines& lines,
                              std::uint16_t flags, int& errorCount, int& cursor, bool& changed);
    [[nodiscard]] std::string ResolveComponentKind(std::string_view kind, int& compClass) const;
    // Adds a bean read from a project section, whichever form it was read from; gives the node
    // added, or null when the load's flags keep the bean out.
    TComp* AdmitLoadedBean(std::unique_ptr<TComp> comp, std::string_view sectionName,
                           int headerLine, std::uint16_t flags, int& errorCount);
    void SkipSection(std::string_view name, int line, std::string_view reason, int& errorCount);
    // The name of the next section header of the text; a header whose name is past the bound is
    // skipped with the sections it holds, and reported, without its name being copied.
    [[nodiscard]] std::string NextReadableSection(const TLines& lines, int& cursor,
                                                  int& errorCount);
    void FinishLoad(std::uint16_t flags, int errorCount, int cpuCountBefore);
    // Checks the beans the renames of a read asked for (m_renameChecks), each once.
    void CheckRenamedBeans();
    // After the read's frame is undone: inherited beans get their names, a whole project read
    // looks at its build project, the skipped sections are listed.
    void EndRead(std::uint16_t flags);
    void WriteNodeSection(const TPrjNode& node, TLines& lines) const;
    [[nodiscard]] bool WriteFileWhole(std::string_view text, std::string_view fileName) const;
    // Adding beans: the variant of a bean type for the target CPU, the one-instance question, the
    // set-up of a new CPU bean and of a new bean.
    [[nodiscard]] std::string VariantTypeForTargetCpu(std::string_view type) const;
    // The variant named by the target CPU's name or family; empty when none is.
    [[nodiscard]] std::string TargetCpuVariant(const std::vector<std::string>& variants) const;
    [[nodiscard]] std::unique_ptr<TComp> CreateCatalogueBean(std::string_view typeName,
                                                             bool& fromCatalogue);
    [[nodiscard]] std::string ResolveTemplateBeanType(std::string_view type, bool isCpu) const;
    [[nodiscard]] std::unique_ptr<TComp> MakeComponentForLoad(std::string_view typeName,
                                                              bool fromTemplate);
    [[nodiscard]] std::unique_ptr<TComp> LoadBeanWith(std::string_view name, std::string_view kind,
                                                      const std::function<bool(TComp&)>& readState);
    [[nodiscard]] bool AcceptFurtherInstance(TComp& bean) const;
    void SetUpAddedCpuBean(TComp& cpu, std::string_view variant, bool fromCatalogue);
    void InitialiseAddedBean(TComp& bean, std::string_view devices, bool assignPeripherals);

    std::unique_ptr<TKS_Sts> m_ownedStatus;
    TKS_Sts* m_status = nullptr;
    TProjectClients m_clients{*this};
    bool m_syncingExternal = false;
    TProjectNodes m_nodes;
    TGenerationOrder m_generationOrder{*this};
    // One entry per enabled bean of a one-instance group: the group key and the bean.
    std::vector<std::pair<std::string, TComp*>> m_oneInstanceBeans;
    bool m_evaluating = false;
    // The global symbols the last UpdateGlobalSymbols defined: a partial reset removes these.
    std::vector<std::string> m_ownGlobalSymbols;
    int m_updateLock = 0;
    std::vector<TInspItem*> m_linkItems;
    TProjectConfigurations m_configurations{*this};
    TProjectFile m_file{*this};
    TProjectTargetCpu m_targetCpu{*this};
    std::vector<std::string> m_changedResources;
    std::vector<std::string> m_nextChangedResources;
    bool m_propagatingResources = false;
    bool m_adaptingBeans = false;
    bool m_recheckRunning = false;
    bool m_recheckingMarked = false;
    // What the last clean full re-check saw when it ended; no text when none is known.
    struct TRecheckStamp {
        // Shared, not copied: the re-check of the beans and the full re-check that ends with it
        // may stand on one text, a project's worth of lines.
        std::shared_ptr<const TLines> text;
        const TComp* cpu = nullptr;
        // The error flags of the components and CPU beans: a generation marks the ones it
        // refused, and only a check clears them.
        std::vector<std::uint8_t> flags;
        std::uint64_t clears = 0;
        int errors = 0;
        int warnings = 0;
        int hints = 0;
        // The data files the check read, each with the version it read.
        std::vector<std::pair<std::string, TDataFileVersion>> files;
    };
    TRecheckStamp m_recheckStamp;
    std::uint64_t m_fullRechecks = 0;
    // Clears of the project: a cleared project has new components that no re-check saw.
    std::uint64_t m_clears = 0;
    // All a stamp holds but its text, which costs a write of the whole project: enough to tell
    // that a check did not settle, and whether anything but the text changed.
    [[nodiscard]] TRecheckStamp CurrentRecheckMarks() const;
    [[nodiscard]] std::shared_ptr<const TLines> CurrentCheckedText() const;
    void RememberRecheck(bool clean, const TDataFileReads& reads) noexcept;
    // What the last re-check of the beans saw when it ended without an error or warning entry
    // and without a marked component: what it read (the project's text, its CPU, the data files)
    // and what it sets (each walked bean's flags and image). valid false when none is known.
    struct TBeansCheckStamp {
        TRecheckStamp state;
        struct TBeanState {
            const TComp* bean = nullptr;
            std::uint8_t flags = 0;
            std::uint8_t image = 0;
            bool active = false;
            friend bool operator==(const TBeanState&, const TBeanState&) = default;
        };
        std::vector<TBeanState> beans;
        std::uint8_t speedMode = 0;
        const void* compiler = nullptr;
        // The second test scripts then define KS_GENERATING.
        bool generating = false;
        bool valid = false;
    };
    TBeansCheckStamp m_beansStamp;
    std::uint64_t m_beanRechecks = 0;
    [[nodiscard]] bool RecheckBeansRefused() const;
    // Without the state's text.
    [[nodiscard]] TBeansCheckStamp CurrentBeansMarks() const;
    void RememberBeansCheck(const TDataFileReads& reads) noexcept;
    // True when a re-check of the beans would start from the state the last one left.
    [[nodiscard]] bool BeansAsLastChecked() const;
    // The failures of the last timing configuration evaluated.
    std::int64_t m_lastTimingFailures = 0;
    std::vector<std::string> m_assignedDevices;
    std::vector<std::string> m_assignedExtended;
    TComp* m_generatedCpu = nullptr;
    bool m_lastGenerationFailed = false;
    bool m_generating = false;
    bool m_generationRequested = false;
    bool m_forceGeneration = false;
    bool m_servingRequest = false;
    std::vector<std::unique_ptr<TChgDependency>> m_dependencies;
    bool m_modified = false;
    bool m_needsGeneration = false;
    std::int64_t m_modificationStamp = 0;
    std::int64_t m_generatedStamp = 0;
    std::optional<TTestOverriddenOptions> m_ownOptionsUnderTest;
    TLines m_undoSnapshot;
    bool m_snapshotValid = false;
    bool m_closing = false;
    // Every bean of the project goes (the project ends, or a clear drops the beans): a bean
    // that leaves marks no other bean's symbols stale.
    bool m_droppingAllBeans = false;
    bool m_cpuRefreshRequested = false;
    // ReleaseAllResources runs: the beans are not re-checked for each device given back.
    bool m_releasingAll = false;
    bool m_snapshotRequested = false;
    bool m_recheckRequested = false;
    // A re-check ran since RecheckAll began its own; only then do test-script errors run again.
    bool m_recheckDone = false;
    std::string m_undoHint;
    // The components a merge met, while a read runs.
    std::set<const TComp*>* m_seen = nullptr;
    // While a project text is read: the beans a rename there asks to check again,
    // checked once when the sections are read (a text with many beans of one name would
    // otherwise check each of them again at every rename).
    struct TRenameChecks {
        std::vector<TBean*> order;
        std::unordered_set<const TBean*> known;
        // How many of the known beans carry each name now: while every entry of a name in the
        // record's registry is a known bean's, a rename's walk finds no bean to add.
        std::unordered_map<std::string, int> knownByName;
        // The beans of the read's last renames, two different ones, the latest first: while one
        // of them is the one bean of either name that is not known, a rename's walk would find
        // it alone (copies of one bean, each renamed more than once, each find the copy read
        // before them).
        std::array<const TBean*, 2> lastRenamed{};
        // The names, in lower case, whose other holders' symbols go stale at the read's end
        // (RenameLinks): copies of one bean all carry one name, and a walk marking all of them
        // at each copy's rename made the read quadratic.
        std::set<std::string> staleNames;
    };
    TRenameChecks* m_renameChecks = nullptr;
    // The bean a rename's walk over the lists would find alone, known by m_renameChecks; null
    // when the walk must look.
    [[nodiscard]] TBean* SoleUnknownCarrier(const TPrjNode* node, std::string_view oldName,
                                            std::string_view newName, bool ownEntry) const;
    std::unique_ptr<TProjectTemplateHost> m_templateHost;
};

} // namespace ds
