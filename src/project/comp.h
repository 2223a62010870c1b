#pragma once
// TComp: the project node of a configurable device (a bean, a CPU bean or one of the CPU's other
// connections): its kind from the fixed component kind table, enabled state, generation mode and
// its images, device name kept unique through the record's name registries, comment lines and
// family variants in its project state, its own symbol tables for the macro processor, and the
// record of its last generation. Beans and connection nodes fill the abstract operations.

#include "project/prj_node.h"

#include "items/hw_item_stand_ins.h"

#include "template/i_template_component.h"
#include "template/macro_records.h"
#include "template/symbol_list.h"

#include "foundation/ascii.h"
#include "foundation/i_error_report.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TAbstractStorage;
class TBean;
class TListTable;
struct TDriverRunRecord;

// One row of the component kind table. hasClass is false only for the unsupported-bean row.
struct TCompIdInfo {
    std::string_view name;
    std::int16_t icon;
    std::string_view description;
    bool hasClass;
};

constexpr int CompKindCount = 24;
constexpr int CompKindFirstBean = 12;
constexpr int CompKindFirstConnection = 13;
constexpr int CompKindOther = 22;
constexpr int CompKindUnsupported = 23;

// Throws "List index out of bounds (N)" for a row outside the table.
[[nodiscard]] const TCompIdInfo& CompKind(int row);
// The built-in CPU model row 0..11 whose name equals name exactly; 22 when none does.
[[nodiscard]] int FindCpuModelIndex(std::string_view name);
[[nodiscard]] std::string GetCompTypeName(int row);
[[nodiscard]] std::string GetCompTypeDescr(int row);

// Catalogue classes of a type name, as FindCompType answers them; every caller compares with
// these names.
constexpr int CompClassCpu = 0;
constexpr int CompClassBean = 1;
constexpr int CompClassCpuTemplate = 2;
constexpr int CompClassBeanTemplate = 3;
constexpr int CompClassNone = 4;
constexpr std::array<std::string_view, 4> CompClassTexts = {"CPU Bean", "Bean", "CPU Template",
                                                            "Bean Template"};

enum class TGenCodeMode : std::uint8_t { CheckAndWrite = 0, AlwaysWrite = 1, DontWrite = 2 };
constexpr std::array<std::string_view, 3> GenCodeModeTexts = {"CHECK_n_WRITE", "ALWAYS_WRITE",
                                                              "DONT_WRITE"};

// Images of components beyond the common node images.
struct TCompImage {
    static constexpr std::uint8_t DontWrite = 36;
    static constexpr std::uint8_t CheckAndWrite = 37;
    static constexpr std::uint8_t UserChanged = 38;
    static constexpr std::uint8_t AlwaysWrite = 39;
    static constexpr std::uint8_t Unsupported = 76;
};

// Event and method selection, in the order the items map it.
enum class TSelection : std::uint8_t { Never = 0, No = 1, Always = 2, Yes = 3 };

// Module kinds a component generates, as the compiler description's extension table counts them.
constexpr int ModuleKindHeader = 0;
constexpr int ModuleKindCode = 1;
constexpr int ModuleKindAsembl = 2;
constexpr int ModuleKindJava = 6;

// What the bean catalogue knows of a type name.
struct TCompTypeInfo {
    std::string description;
    std::string baseDevice; // the bean a template was made from
    std::string iconName;
};

class ICompCatalogue {
public:
    virtual ~ICompCatalogue();
    // Class 0..4 of the name (see CompClassTexts; 4 none); index is its place in the catalogue
    // list (-1 when absent), descr its saved description when there is one.
    [[nodiscard]] virtual int FindCompType(std::string_view name, int& index,
                                           std::optional<TCompTypeInfo>& descr) const = 0;
};

// The catalogue the environment registers at start-up; until then (and in tests) one that
// knows no name.
[[nodiscard]] const ICompCatalogue& CompCatalogue();
// nullptr restores the empty one; the caller keeps ownership.
void SetCompCatalogue(const ICompCatalogue* catalogue);

// Text of a catalogue entry for hints: "Bean Template \"T\": description(from Bean: B)".
// Throws "Unknown component type" for a name the catalogue does not know.
int GetCompTypeText(const ICompCatalogue& catalogue, std::string_view name, int& imageIndex,
                    std::string& text, bool withName);
// The same through the registered catalogue.
int GetCompTypeText(std::string_view name, int& imageIndex, std::string& text, bool withName);

// Files of a generation: a name (or "temporary=destination") with its write mode or file kind.
using TWrittenFiles = std::vector<std::pair<std::string, int>>;

// A driver template's name part made of a type name: every character other than an ASCII letter,
// a digit or "_" becomes "_". Unlike the general MakeIdentifier no "_" goes before a leading
// digit, so a type such as "8bitTimer" keeps the template file name it is installed under.
[[nodiscard]] std::string MakeCompIdentifier(std::string_view text);

// Sections of a run that collect lines for the CPU module: every bean's driver adds to them and
// the CPU bean's driver places them in its own modules.
constexpr std::array<std::string_view, 3> CollectionSectionNames = {"InitSection", "EnableSection",
                                                                    "InitAsmSection"};

// The event modules of a generation, in order, each with the lines that beans contribute to it.
using TEventModules = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Write mode of an extra file of kind 0..7 (the generation driver knows what the modes mean).
[[nodiscard]] int ExtraFileWriteMode(int kind);

// Lines of one family variant of a bean's state, kept by variant name (letter case ignored).
using TFamilyVariants = std::map<std::string, TLines, TextLess>;

class TComp : public TPrjNode, public ITemplateComponent, public ITemplateBean, public IErrorOwner {
public:
    // A component of the kind-table row; bare runs only the node set-up (the CPU bean reads the
    // rest from its own description).
    TComp(int kindIndex, TKS_Sts* owner, bool bare = false);
    ~TComp() override;

    [[nodiscard]] TComp* AsComp() override { return this; }
    // The component as a bean, nullptr for another kind (cheaper than a cast, for the same
    // walks).
    [[nodiscard]] virtual TBean* AsBean() { return nullptr; }

    // --- identity and kind ---------------------------------------------------------------------
    [[nodiscard]] std::int32_t GetId() const override {
        return static_cast<std::int32_t>(m_compNumb);
    }
    void AssignNewId() override;
    [[nodiscard]] std::uint32_t CompNumb() const { return m_compNumb; }
    // Takes a number stored in the project (an inherited bean's, kept by its inheritance item):
    // the number drawn at construction goes back when it was the last, and the record's counter
    // stays above the stored one. 0 keeps the current number.
    void SetStoredCompNumb(std::uint32_t number);
    [[nodiscard]] int KindIndex() const { return m_kindIndex; }
    [[nodiscard]] bool IsCpuBean() const { return m_kindIndex < CompKindFirstBean; }
    [[nodiscard]] bool IsConnection() const { return m_kindIndex >= CompKindFirstConnection; }
    [[nodiscard]] virtual std::string GetTypeName() const { return m_typeName; }
    [[nodiscard]] virtual std::string GetBaseTypeName() const { return GetTypeName(); }
    void SetTypeName(std::string_view name) { m_typeName = name; }
    [[nodiscard]] const std::string& FamilySuffix() const { return m_familySuffix; }
    void SetFamilySuffix(std::string_view suffix) { m_familySuffix = suffix; }
    [[nodiscard]] const std::string& Description() const { return m_description; }
    [[nodiscard]] std::string GetTypeDescription() const { return m_description; }
    void SetDescription(std::string_view text) { m_description = text; }

    // --- names ---------------------------------------------------------------------------------
    [[nodiscard]] virtual std::string GetDeviceName() const = 0;
    virtual bool SetDeviceName(std::string_view name);
    [[nodiscard]] std::string GetName() const override { return GetDeviceName(); }
    void SetName(std::string_view name) override { SetDeviceName(name); }
    [[nodiscard]] std::string GetDisplayName() const override;
    void Rename(std::string_view newName) override;
    [[nodiscard]] virtual std::string GetShortcut() const { return {}; }
    // A unique device name from base and the first number that neither the name registry nor
    // the target CPU's devices hold; connection nodes take their type name. An inherited bean
    // ("Inhr") met while beans are loaded or pasted is named "$_Inhr" for the project to rename.
    void AssignUniqueName(std::string_view base);
    // Set-up of a newly added component: event module, speed mode, name, event handlers.
    // keepDeviceName keeps a current name that is a device of the target CPU.
    virtual void InitNew(bool keepDeviceName);

    // --- methods and events (beans fill these) -------------------------------------------------
    [[nodiscard]] virtual int GetMethodCount() const { return 0; }
    [[nodiscard]] virtual int GetAllMethodCount() const { return GetMethodCount(); }
    [[nodiscard]] virtual std::string GetUserMethodName(int) const { return {}; }
    [[nodiscard]] virtual std::string GetAllUserMethodName(int i) const {
        return GetUserMethodName(i);
    }
    [[nodiscard]] virtual TSelection GetMethodSelected(int) const { return TSelection::Never; }
    [[nodiscard]] virtual int GetEventCount() const { return 0; }
    [[nodiscard]] virtual int GetAllEventCount() const { return GetEventCount(); }
    [[nodiscard]] virtual std::string GetEventName(int) const { return {}; }
    [[nodiscard]] virtual std::string GetAllEventName(int i) const { return GetEventName(i); }
    [[nodiscard]] virtual TSelection GetEventSelected(int) const { return TSelection::Never; }
    [[nodiscard]] virtual std::string GetEventHandlerName(int) const { return {}; }
    [[nodiscard]] virtual std::string GetAllEventHandlerName(int i) const {
        return GetEventHandlerName(i);
    }
    // Throws "Event index out of range", then as SetEventHandlerNameChecked.
    bool SetEventHandlerName(int i, std::string_view name);
    // True for the current name; any other name throws "Abstract error" here.
    virtual bool SetEventHandlerNameChecked(int i, std::string_view name);
    // Throws "Abstract error" here.
    virtual void SetAllEventHandlerName(int i, std::string_view name);
    [[nodiscard]] virtual std::string GetEventPriority(int) const { return {}; }
    virtual void ResetEventPriority(int) {}
    // Selected above "no" (a bean also asks whether the event needs a handler of its own).
    [[nodiscard]] virtual bool IsEventUsed(int i) const {
        return GetEventSelected(i) > TSelection::No;
    }
    [[nodiscard]] virtual std::string GetEventModuleName() const { return {}; }
    virtual void SetEventModuleName(std::string_view) {}
    [[nodiscard]] virtual bool IsSpeedModeEnabled(int) const { return true; }
    virtual void SetSpeedModeEnabled(int, bool) {}
    // Enabled, enabled in the mode, and the target CPU (when there is one) runs in the mode.
    [[nodiscard]] bool IsActiveInSpeedMode(int mode) const;
    // Enabled and active in at least one of the three speed modes.
    [[nodiscard]] bool IsActive() const;
    // Which speed modes the target CPU runs in (all where there is none): a walk over many
    // beans asks the CPU once, then each bean IsActiveUnder them, which is IsActive.
    [[nodiscard]] static std::array<bool, 3> TargetSpeedModes();
    [[nodiscard]] bool IsActiveUnder(const std::array<bool, 3>& cpuModes) const;
    // Declarations of methods and events (beans expand them from their descriptions).
    [[nodiscard]] virtual std::string GetMethodDeclaration(int) const { return {}; }
    [[nodiscard]] virtual std::string GetEventDeclaration(int) const { return {}; }
    // The declaration with "#M#" the user method (event: handler) name, "#C#" the device name.
    [[nodiscard]] virtual std::string GetMethodHint(int i) const;
    [[nodiscard]] virtual std::string GetMethodHintText(int i) const { return GetMethodHint(i); }
    [[nodiscard]] virtual std::string GetEventHint(int i) const;
    [[nodiscard]] virtual std::string GetEventHintText(int i) const { return GetEventHint(i); }

    // --- state ---------------------------------------------------------------------------------
    [[nodiscard]] virtual bool GetEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool value);
    [[nodiscard]] bool IsEnabled() const override { return GetEnabled(); }
    [[nodiscard]] std::uint8_t StoredGenCodeMode() const { return m_genCodeMode; }
    void SetGenCodeMode(TGenCodeMode mode);
    // The mode in force: "CHECK_n_WRITE" writes always unless the project checks bean drivers
    // (OverwriteBeanDrv 2).
    [[nodiscard]] TGenCodeMode GetGenCodeMode() const;
    // Stores the mode byte as it is, leaving the status image alone.
    void StoreGenCodeMode(std::uint8_t mode) { m_genCodeMode = mode; }
    // The bean type names the component's script names as those it depends on, made by the
    // dependency scan; a plain component depends on no type.
    virtual void ScanDependencyTypes() {}
    [[nodiscard]] virtual const std::vector<std::string>& DependencyTypes() const;
    [[nodiscard]] bool GetSmartChange(int kind) const;
    void SetSmartChange(int kind, bool value);
    [[nodiscard]] virtual std::int16_t GetIconIndex() const { return m_iconIndex; }
    virtual void SetIconIndex(std::int16_t index);
    [[nodiscard]] const std::string& IconName() const { return m_iconName; }
    // The icon named by a description or a template: the main window's image of that name under
    // the files folder of the type becomes the icon; an image the shell does not know keeps the
    // old one.
    void SetIconName(std::string_view name);
    [[nodiscard]] std::uint8_t GetImageIndex() const override;
    void SetImageIndex(std::uint8_t index) override;
    [[nodiscard]] std::uint8_t GetShownImageIndex() const override;
    [[nodiscard]] TLines& Comment() { return m_comment; }
    [[nodiscard]] const TLines& Comment() const { return m_comment; }
    [[nodiscard]] TFamilyVariants& FamilyVariants() { return m_familyVariants; }
    [[nodiscard]] std::uint8_t ErrorFlags() const { return m_errorFlags; }
    // ErrorFlags without the warning bit.
    [[nodiscard]] std::uint8_t GetErrorFlags() const { return m_errorFlags & ~0x10u; }
    // The project clears the timing bit of every bean before timing is solved again.
    void ClearErrorFlags(std::uint8_t bits) { m_errorFlags &= static_cast<std::uint8_t>(~bits); }
    // The project marks the target CPU bean's failed timing choice (0x80).
    void AddErrorFlags(std::uint8_t bits) { m_errorFlags |= bits; }
    bool m_notGenerateBeanModule = false;
    std::string m_operatingSystemId;
    bool m_messagesOff = false;
    // Takes part in no change script and no evaluation (an inspected CPU bean, a bean being
    // destroyed).
    bool m_noEvaluation = false;
    // Set while the project's re-check has the bean take its devices; the end of every re-check
    // clears it on all beans and the CPU bean, so no mark outlives the re-check that set it.
    bool m_beingEvaluated = false;

    // --- hooks that beans fill --------------------------------------------------------------
    virtual void ResetItems() {}
    [[nodiscard]] virtual bool CheckRules() { return true; }
    virtual void RequestTimings() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void DefineOwnSymbols() { DefineComponentSymbols(); }
    virtual void RenamePeripheral(std::string_view, std::string_view) {}
    // The names of the bean's shared item; nullptr without one.
    [[nodiscard]] virtual const std::vector<std::string>* GetSharedNames() const { return nullptr; }
    virtual void EnumAllocatedPins(int, const TResourceCallback&) {}
    virtual void EnumAllocatedPeripherals(int, const TResourceCallback&) {}
    // Pins and, for kinds 0 and 3, peripherals the component uses; nothing while disabled.
    void EnumResources(int kind, const TResourceCallback& callback);
    // A message of the CPU model about a resource; extra is the caller's text, which a CPU bean
    // may fill with the names of the beans it marked. A plain component reports text as an
    // error of its own and answers true.
    virtual bool ReportResourceMessage(int kind, std::string_view resource, std::string& extra,
                                       std::string_view text);

    // --- project file --------------------------------------------------------------------------
    // The state as a template stores it, read with the record's LoadingComponent set.
    virtual bool LoadFromTemplate(std::string_view templateName, const TLines& lines, int& cursor);
    virtual bool LoadFromTemplateStorage(std::string_view templateName, TAbstractStorage& storage);
    // A section named by the type (after an empty line) holding the component's keys.
    void SaveSection(TLines& lines) const;
    // The compact state: node keys, "Enabled", and "Comment" when there are comment lines.
    void SaveSimpleState(TAbstractStorage& storage) const override;
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool SaveToText(TLines& lines) const override;
    bool ReadStateText(const TLines& lines, int& cursor);
    bool WriteStateText(TLines& lines) const;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToStorage(TAbstractStorage& storage) const override;
    // The component state in the structured form; a text storage keeps the family variants'
    // lines as they are, any other storage as the lines value "FamilyVariantSettings".
    bool ReadStateStorage(TAbstractStorage& storage);
    bool WriteStateStorage(TAbstractStorage& storage) const;

    // --- symbols and messages ------------------------------------------------------------------
    [[nodiscard]] TSymbolList& Symbols() { return m_symbols; }
    // Makes this component's tables the macro processor's current lists.
    void SelectSymbolLists();
    void DefineComponentSymbols();
    virtual void ReportGenerationMessage(int kind, std::string_view text);
    ITemplateItem* FindItemBySymbol(std::string_view) const override { return nullptr; }
    // ITemplateBean: the component's own tables as templates of the beans linked to it see them.
    [[nodiscard]] const TSymbolList* OwnSymbols() const override { return &m_symbols; }
    [[nodiscard]] const TListTable* OwnLists() const override { return m_symbolLists.get(); }
    [[nodiscard]] std::optional<std::string>
    EventHandlerName(std::string_view, const ITemplateComponent&) const override {
        return std::nullopt;
    }
    void ReportGenerationError(int kind, std::string_view text) override;

    // IErrorOwner: the component's entries are grouped under its device name.
    [[nodiscard]] std::string ErrorOwnerName() const override { return GetDeviceName(); }
    [[nodiscard]] bool ErrorOwnerIsComponent() const override { return true; }
    [[nodiscard]] bool ErrorOwnerEnabled() const override { return GetEnabled(); }
    void SetErrorStatusImage(int image) override {
        SetImageIndex(static_cast<std::uint8_t>(image));
    }
    void ReportMessage(int kind, std::string_view text) override {
        ReportGenerationMessage(kind, text);
    }

    // --- generation (driver modules and generation information) --------------------------------
    // The module file name of kind: current (device name, no folder) or that of the last
    // generation (its temporary folder when fromTemp, else its drivers or project folder).
    [[nodiscard]] std::string GetModuleFileName(int kind, bool current, bool fromTemp) const;
    // Expands the driver template "Drivers\TYPE.src" into the header, code, assembler and Java
    // modules, each written to a temporary file and listed in writtenFiles as "temporary=
    // destination" with its write mode; extra files of the run are listed the same way and, by
    // kind, added to projectFiles or handed to extraObjects (which may be nullptr). A device name
    // that would place a module outside the code folder writes no module and is reported.
    // A CPU bean places the lines that the beans' runs collected in param's collection sections
    // (CollectionSectionNames) in its code and assembler modules. eventModules and handlerNames
    // (either may be nullptr) are filled by beans with their event modules and interrupt
    // handlers; a plain component adds nothing to them. A run whose settings, tables, data files
    // and answers are those of the component's last one (with nothing it could not do again) is
    // left out: its modules, section and event lines, method positions and temporary tables are
    // taken from that run, and its messages and line counts reported again.
    virtual void generateDriver(TMacroProcParam& param, TWrittenFiles& writtenFiles,
                                TWrittenFiles& projectFiles,
                                std::vector<TExtraFileEntry>* extraObjects,
                                TEventModules* eventModules,
                                std::vector<std::string>* handlerNames);
    // How many of the component's driver runs were left out for their last run's results.
    [[nodiscard]] std::uint64_t DriverRunsLeftOut() const noexcept { return m_driverRunsLeftOut; }
    // Opens the module of kind (the code module when asCode) of the last generation in the
    // source editor; false with an information box when it is missing, false at once when the
    // component was never generated. withInherited is for beans, which open their inherited
    // beans' modules too.
    virtual bool OpenGeneratedModule(bool fromTemp, bool asCode, int kind, bool editorFlag,
                                     bool withInherited);
    // Opens the component's event module (or that of the last generation); false with an error
    // box when neither exists, false at once for a disabled component or one without selected
    // events.
    bool OpenEventModule();
    virtual bool LoadGenerationInfo(const TLines& lines, int& cursor);
    virtual void SaveGenerationInfo(TLines& lines);
    [[nodiscard]] bool Generated() const { return m_generated; }
    virtual void SetGenerated(bool value) { m_generated = value; }
    [[nodiscard]] const std::string& GenCompName() const { return m_genCompName; }
    // The name of the component's event module at the last generation.
    [[nodiscard]] const std::string& GenEventModule() const { return m_genEventModule; }
    [[nodiscard]] const std::vector<std::string>& GenEvents() const { return m_genEvents; }
    [[nodiscard]] const std::vector<std::string>& GenMethods() const { return m_genMethods; }
    [[nodiscard]] bool IsMethodGenerated(int i) const;
    // The method positions of this run become those of the last generation.
    void CopyMethodPositions();
    // Where the templates put each method in this run and at the last generation; the review
    // of a user-edited module places the generator's changes in whole methods by them.
    [[nodiscard]] std::vector<std::pair<std::string, TMethodPos>>& MethodPositions() {
        return m_methodPositions;
    }
    [[nodiscard]] std::vector<std::pair<std::string, TMethodPos>>& GenMethodPositions() {
        return m_genMethodPositions;
    }
    // Throws "Event index out of range".
    [[nodiscard]] std::string GetGeneratedEventHandlerName(int i) const;
    [[nodiscard]] bool GetGeneratedEventFlag(int i) const;
    [[nodiscard]] bool HasSelectedEvents() const;
    // The marker of this component's event code in generated event modules.
    [[nodiscard]] std::string EventMarker(std::string_view name) const;
    [[nodiscard]] std::vector<std::pair<std::string, std::size_t>>& TimeStampLines() {
        return m_timeStampLines;
    }

protected:
    // Beans set their error bits as their re-check decides.
    void SetErrorFlags(std::uint8_t bits) { m_errorFlags = bits; }

private:
    void ReadModeKeys(const TLines& lines, int& cursor);
    void ReadFamilyVariants(const TLines& lines, int& cursor);
    void ReadFamilyVariantsStorage(TAbstractStorage& storage);
    // A variant's lines from the cursor up to its matching end header; the cursor moves past it.
    [[nodiscard]] static TLines VariantLinesUntilEnd(const TLines& lines, int& cursor);
    void ApplyModeText(std::string_view mode);
    void ApplyIconName();
    [[nodiscard]] bool NameTaken(std::string_view candidate) const;
    [[nodiscard]] bool KeepsDeviceName(bool keepDeviceName) const;
    [[nodiscard]] std::string EventEntry(int i) const;
    void WriteModule(int kind, const TTextLines& output, int writeMode, TWrittenFiles& writtenFiles,
                     TWrittenFiles& projectFiles);
    void RegisterExtraFiles(std::vector<TExtraFileEntry>& extraFiles, TWrittenFiles& writtenFiles,
                            TWrittenFiles& projectFiles,
                            std::vector<TExtraFileEntry>* extraObjects);
    // The driver run of generateDriver into modules (header, code, assembler, Java) and the
    // caller's collections, or its replay from the last run's record when that still holds.
    void RunOrReplayDriver(TMacroProcParam& param, const std::array<TTextLines*, 4>& modules,
                           const std::array<TTextLines*, 3>& collections,
                           const std::vector<TExtraFileEntry>& extraFiles);

    std::uint32_t m_compNumb = 0;
    std::uint8_t m_kindIndex = 0;
    std::string m_typeName;
    std::string m_familySuffix;
    TFamilyVariants m_familyVariants;
    bool m_enabled = true;
    std::uint8_t m_genCodeMode = 0;
    std::array<bool, 3> m_smartChanges{};
    std::int16_t m_iconIndex = -1;
    bool m_generated = false;
    std::string m_genCompName;
    std::string m_genEventModule;
    std::vector<std::string> m_genMethods;
    std::vector<std::string> m_genEvents;
    TSymbolList m_symbols;
    std::unique_ptr<TListTable> m_symbolLists;
    TLines m_comment;
    std::string m_iconName;
    std::vector<std::pair<std::string, std::size_t>> m_timeStampLines;
    std::vector<std::pair<std::string, TMethodPos>> m_methodPositions;
    std::vector<std::pair<std::string, TMethodPos>> m_genMethodPositions;
    // The last driver run, while it may stand for the next (see generateDriver).
    std::unique_ptr<TDriverRunRecord> m_lastDriverRun;
    std::uint64_t m_driverRunsLeftOut = 0;
    std::string m_description;
    std::uint8_t m_errorFlags = 0;
};

// CPU beans are made by the CPU subsystem: it registers one factory per built-in model row.
using TCpuBeanFactory = std::function<std::unique_ptr<TComp>(int row, bool bare, TKS_Sts* owner)>;
void RegisterCpuBeanFactory(int row, TCpuBeanFactory factory);
void ClearCpuBeanFactories();
// A CPU bean of row 0..11, or nullptr for another row, a row without a factory or a factory that
// fails. initMode 0 makes it bare; any other mode runs InitNew, and mode 2 first initialises the
// CPU model (a model that cannot be initialised is shown as "Cannot init CPU model: ..." and
// leaves no bean). The Errors window's display is suspended meanwhile.
[[nodiscard]] std::unique_ptr<TComp> CreateCpuBean(int row, bool noEvaluation, int initMode,
                                                   TKS_Sts* owner);

// The placeholder CPU bean of a built-in CPU model that cannot be made, named by the CPU type so
// that the project keeps its lines; the CPU subsystem registers its maker. nullptr without one.
using TUnsupportedCpuFactory =
    std::function<std::unique_ptr<TComp>(std::string_view cpu, TKS_Sts* owner)>;
void RegisterUnsupportedCpuFactory(TUnsupportedCpuFactory factory);
[[nodiscard]] std::unique_ptr<TComp> CreateUnsupportedCpuBean(std::string_view cpu, TKS_Sts* owner);

} // namespace ds
