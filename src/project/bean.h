#pragma once
// TBean: a component made from its description Beans\TYPE\TYPE.bean, with its property, method
// and event lists, its options, its project state, its rules, its symbols and template runs, and
// the one guarded re-check that follows every change of its items. A description that cannot be
// opened leaves a placeholder that keeps the bean's project lines, so a project using a bean this
// installation lacks still loads and saves without losing it.

#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/i_item_bean.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IPrphItem;
class ITimingItem;
class TBoolGrupItem;
class TBoolItem;
class TEvntName;
struct TKeptBeanSymbols;

// What a search a bean keeps over its property list stands for: the list, and its layout stamp
// (TInspList::LayoutStamp) when the search was made.
struct TListSearchKey {
    const TInspList* list = nullptr;
    std::uint64_t stamp = std::numeric_limits<std::uint64_t>::max();
    // The stamp of all item layouts when the list was last looked at: while it stands no list's
    // layout changed, and the list (another object, mostly out of the cache in a walk over many
    // beans) is not looked at again.
    std::uint64_t seen = std::numeric_limits<std::uint64_t>::max();
    // True when a search made under the key no longer stands for the list now; the key is then
    // the list's, for the search the caller makes again.
    [[nodiscard]] bool Renew(const TInspList* now);
};

namespace bean_detail {

// A speed-mode switch by its class: a switch item or a switched group; neither for another
// item or none.
struct TSpeedSwitch {
    const TBoolItem* asSwitch = nullptr;
    const TBoolGrupItem* asGroup = nullptr;
    [[nodiscard]] static TSpeedSwitch Of(const TInspItem* item);
    [[nodiscard]] bool IsSwitch() const { return asSwitch != nullptr || asGroup != nullptr; }
    // The switch's value; true for no switch.
    [[nodiscard]] bool Value() const;
};

} // namespace bean_detail

// The type name of a placeholder bean.
inline constexpr std::string_view UnsupportedBeanType = "@ Unsupported Bean @";
// The hint of a placeholder that stands for a CPU bean.
inline constexpr std::string_view UnsupportedCpuDescription =
    "The CPU bean is not supported in this version of Dadarev Studio";

// Kinds of template run (the status record's RunningChangeScript).
enum class TRunKind : std::uint8_t {
    None = 0,
    ChangeScript = 1,
    TestRun = 2,
    SecondTestRun = 3,
    CachedSecondTestRun = 4,
    OutputCollection = 5
};

// Component error bits.
struct TBeanError {
    static constexpr std::uint8_t Error = 0x01;
    static constexpr std::uint8_t TestRun = 0x02;
    static constexpr std::uint8_t SecondTestRun = 0x04;
    static constexpr std::uint8_t ChangeScript = 0x08;
    static constexpr std::uint8_t ChangeScriptWarning = 0x10;
    static constexpr std::uint8_t ItemError = 0x20;
    static constexpr std::uint8_t Timing = 0x40;
};

// The four arguments of an item's autoconnect (their meaning belongs to the hardware items) and
// the item whose text an automatic setting keeps.
struct TAutoconnectArgs {
    int devices = 0;
    int automatic = 0;
    TInspItem* keepItem = nullptr;
    int third = 0;
    int allLists = 0;
};

// What asking a bean for the allocation of devices answered.
struct TDeviceAllocationAnswer {
    // An item was set to its only candidate.
    bool Changed = false;
    // An item's value or first candidate is one of the devices.
    bool Touched = false;
};

class TBean : public TComp, public IItemBean {
public:
    // Use Create: a description that exists but belongs to no installed bean gives no bean.
    TBean(std::string_view typeName, TKS_Sts* owner, int kindIndex = -1);
    ~TBean() override;
    TBean(const TBean&) = delete;
    TBean& operator=(const TBean&) = delete;

    [[nodiscard]] TBean* AsBean() override { return this; }

    // A bean of the type: from its description, a placeholder when the description cannot be
    // opened, nullptr when the description is not that of an installed bean of the type.
    // Throws for a bean whose status refuses it.
    [[nodiscard]] static std::unique_ptr<TBean> Create(std::string_view typeName, TKS_Sts* owner);

    // --- description ------------------------------------------------------------------------
    // Reads the description, or makes the bean a placeholder when it cannot be opened; false
    // when the description belongs to no installed bean of the type (no bean results).
    [[nodiscard]] bool LoadDescription();
    // "Beans\TYPE\TYPE.bean" under the bean's files folder.
    [[nodiscard]] std::string DescriptionName() const;
    [[nodiscard]] std::string GetFilesDir() const override { return "Beans\\"; }
    // Lines of the description; nullopt when it cannot be loaded.
    [[nodiscard]] virtual std::optional<TLines> OpenDescriptionFile() const;
    // Reads the next section name; true when it names the type (any case) and the catalogue
    // lists the type as installed.
    [[nodiscard]] virtual bool IsDescriptionHeader(const TLines& lines, int& cursor) const;
    // One pass over the option keys.
    virtual void LoadOptions(const TLines& lines, int& cursor);
    // Reads the whole description; false: no bean.
    [[nodiscard]] bool loadBeanFile(const TLines& lines, int cursor);
    // Every remembered-default item of the three lists checks its remembered value.
    virtual void SetListsMode(bool apply, bool loading);
    // Re-reads the declaration sections of methods and events.
    void ReloadDeclarations();
    void SetShortcut(std::string_view text) { m_shortcut = text.substr(0, 6); }
    [[nodiscard]] bool IsPlaceholder() const { return m_placeholder; }
    [[nodiscard]] const std::vector<std::string>& Categories() const { return m_categories; }
    [[nodiscard]] const std::string& OneInstanceKey() const { return m_oneInstanceKey; }
    [[nodiscard]] const std::string& BeanLevel() const { return m_beanLevel; }
    [[nodiscard]] const std::string& Version() const { return m_version; }
    [[nodiscard]] bool Peripheral() const { return m_peripheral; }
    [[nodiscard]] bool NoModulePrefix() const { return m_noModulePrefix; }
    [[nodiscard]] const TLines* PlaceholderLines() const { return m_placeholderLines.get(); }
    void SetTemplateName(std::string_view name) { m_templateName = name; }

    // --- help pages ----------------------------------------------------------------------------
    // The help page of a template ("Templts\T\NAME" + suffix + ".html", plain files only) or
    // else of the type under filesDir (a bean type listing CPU families: the page of its only
    // family, or of the target CPU's family among several); false when neither page exists.
    [[nodiscard]] static bool ShowComponentHelp(std::string_view filesDir,
                                                std::string_view typeName,
                                                std::string_view templateName,
                                                std::string_view suffix);
    // The same page in the quick-help pane; title gets "Bean"/"CPU" + " Template: " + template
    // or + ": " + type, and a template's saved description replaces data.
    [[nodiscard]] static bool ShowComponentQuickHelp(std::string_view filesDir,
                                                     std::string_view typeName, std::string& title,
                                                     std::string_view suffix, std::string_view data,
                                                     std::string_view templateName);
    // The page of the bean's template, else of its type, for a section ("Properties",
    // "Methods" …; empty for the bean's own page) and opened at the anchor when one is given;
    // false when neither page exists.
    [[nodiscard]] bool ShowHelp(std::string_view suffix, std::string_view anchor = {}) const;
    // The page ShowHelp shows (relative to the data roots, without ".html", the section
    // appended); nullopt when neither page exists.
    [[nodiscard]] std::optional<std::string> HelpPage(std::string_view section) const;

    // --- component ---------------------------------------------------------------------------
    [[nodiscard]] std::string GetTypeName() const override;
    [[nodiscard]] std::string GetBaseTypeName() const override;
    [[nodiscard]] std::string GetShortcut() const override { return m_shortcut; }
    [[nodiscard]] std::int16_t GetIconIndex() const override;
    [[nodiscard]] bool GetEnabled() const override;
    void SetEnabled(bool value) override;
    [[nodiscard]] std::string GetDeviceName() const override;
    bool SetDeviceName(std::string_view name) override;
    [[nodiscard]] std::string GetEventModuleName() const override;
    void SetEventModuleName(std::string_view name) override;
    [[nodiscard]] std::string GetTreeText() const override;

    // --- project state -----------------------------------------------------------------------
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool SaveToText(TLines& lines) const override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToStorage(TAbstractStorage& storage) const override;
    void SaveSimpleState(TAbstractStorage& storage) const override;
    bool LoadFromTemplate(std::string_view templateName, const TLines& lines, int& cursor) override;
    // The component's keys, the code ids of the init-code items, then a section per inherited
    // bean named by its number. True when a module changed since the last generation or an
    // inherited bean has no section.
    bool LoadGenerationInfo(const TLines& lines, int& cursor) override;
    void SaveGenerationInfo(TLines& lines) override;

    // --- rules and error state --------------------------------------------------------------
    bool CheckRules() override;
    void UpdateErrorState() override;
    [[nodiscard]] virtual bool HasItemErrors() const;
    bool CheckItemLists();
    void ReportGeneralError();
    // Deletes a reported general error entry and forgets the report, so that the next report
    // adds the entry again.
    void WithdrawGeneralError();
    // The general error of a bean whose settings hold errors.
    [[nodiscard]] static std::string GeneralErrorText();
    void PostCheck(bool flag);
    void ResetItems() override;
    void CollectLinkItems() override;
    [[nodiscard]] const std::vector<TInspItem*>& InheritItems() const { return m_inheritItems; }
    [[nodiscard]] const std::vector<TInspItem*>& InitCodeItems() const { return m_initCodeItems; }
    // The beans of the enabled inheritance items, from the last item.
    [[nodiscard]] std::vector<TBean*> InheritedBeans() const;
    // Every bean reached through enabled inheritance items, depth first: the bean of the last
    // item, then the beans it reaches, then the bean of the item before.
    [[nodiscard]] std::vector<TBean*> LinkedBeans() const;
    [[nodiscard]] int CountLinkedBeans() const;
    // nullptr outside 0 .. CountLinkedBeans() - 1.
    [[nodiscard]] TBean* GetLinkedBean(int n) const;
    // The linked bean after component (the first for nullptr); nullptr after the last.
    [[nodiscard]] TComp* NextLinkedComp(const TComp* component) const;
    // The node rule, else the first inherited bean (from the last item) that finds the id.
    [[nodiscard]] TPrjNode* FindById(std::int32_t id) override;
    // A bean linked to the bean got another name: the link items that name it follow it.
    virtual void RenameLinkedBean(TComp* component, std::string_view oldName,
                                  std::string_view newName);
    // The link items linked to component that take part in its interface (with marked also
    // those with optional modes) withdraw the interface from it.
    void RemoveSharedInterfaces(TComp* component, bool marked);
    // The bean that owns the item's root list; nullptr outside a bean.
    [[nodiscard]] static TBean* GetItemBean(const TInspItem* item);
    // Name up to (not including) its last "_"; unchanged without one.
    [[nodiscard]] static std::string CutAtUnderscore(std::string_view name);

    // --- symbols and template runs ------------------------------------------------------------
    // Makes the symbols current: linked and inherited beans first (withLinked), then its own,
    // recomputed only when something made them invalid. A generation's driver runs give the
    // settings they run under (runKey): the symbols then defined are kept, and the next
    // generation's runs under the same settings take them again in place of defining them, when
    // only a generation's end made them invalid (every other invalidation drops the copy).
    void DefineSymbols(bool withLinked, const std::string* runKey = nullptr);
    // A generation's end: the templates wrote into the symbol tables, the inputs are unchanged.
    // With recursive also the symbols of the beans of the enabled inheritance items.
    void InvalidateSymbolsKeepingCopy(bool recursive);
    // How often the kept symbols were taken in place of defining them.
    [[nodiscard]] int KeptSymbolsTaken() const { return m_keptSymbolsTaken; }
    void DefineOwnSymbols() override;
    virtual void ClearSymbols();
    [[nodiscard]] bool SymbolsValid() const { return m_symbolsValid; }
    // How often DefineOwnSymbols ran (the cache's effect is visible to callers).
    [[nodiscard]] int OwnSymbolDefinitions() const { return m_ownSymbolDefinitions; }
    // Raised each time the bean's symbols become valid (defined, or taken from the kept copy):
    // while it stands, symbols made stale are still stale.
    [[nodiscard]] const std::uint64_t& SymbolValidations() const { return m_symbolValidations; }
    // The same counted over every bean.
    [[nodiscard]] static std::uint64_t AllSymbolValidations() { return s_allSymbolValidations; }
    // Appends the counts (as SymbolValidations answers them) of the beans whose symbols became
    // valid while AllSymbolValidations rose from since, one per rise, the latest last; false,
    // appending none, when that goes further back than the last RecentValidations rises.
    [[nodiscard]] static bool SymbolValidationsSince(std::uint64_t since,
                                                     std::vector<const std::uint64_t*>& counts);
    static constexpr std::size_t RecentValidations = 256;
    void generateDriver(TMacroProcParam& param, TWrittenFiles& writtenFiles,
                        TWrittenFiles& projectFiles, std::vector<TExtraFileEntry>* extraObjects,
                        TEventModules* eventModules,
                        std::vector<std::string>* handlerNames) override;
    bool OpenGeneratedModule(bool fromTemp, bool asCode, int kind, bool editorFlag,
                             bool withInherited) override;
    // mode 2 test run, 3 second test run; true when no error bits remain.
    bool TestRun(int mode);
    bool TestRunIfPossible(int mode);
    void ClearTestError();
    void FillTestOutput();
    [[nodiscard]] const TLines& TestOutput() const { return m_testOutput; }
    // The dependency scan is the cached second test run: its output lines are the types.
    void ScanDependencyTypes() override { FillTestOutput(); }
    [[nodiscard]] const std::vector<std::string>& DependencyTypes() const override {
        return m_testOutput;
    }
    void CollectDriverOutput(TLines& list);
    virtual std::uint8_t RunChangeScript(TInspItem* item, std::string_view group,
                                         std::string_view fileName,
                                         std::optional<std::string_view> value,
                                         std::string_view symbolName);
    virtual std::uint8_t RunChangeScriptFile(TInspItem* item, std::string_view symbolName,
                                             std::optional<std::string_view> value);
    std::uint8_t RunChangeScriptRepeated(TInspItem* item, std::string_view symbolName);
    // The family script of a change script: "_" and the family before the extension, "_COP8"
    // for every family whose name starts with "COP8".
    [[nodiscard]] static std::string FamilyScriptName(std::string_view fileName,
                                                      std::string_view family);

    // --- re-check -----------------------------------------------------------------------------
    void Check(bool runChangeScript, TInspItem* changedItem);
    [[nodiscard]] virtual bool CanEvaluate() const;
    virtual void Revalidate(TInspItem* changedItem);
    virtual void ClearOwnMessages(bool keepScriptState, bool keepTestState);
    [[nodiscard]] bool TimingCheckNeeded(int mode) const;
    using TPrjNode::ItemChanged;
    virtual void ItemChanged(TInspItem* item, TInspItem* changedItem);
    [[nodiscard]] bool Destroying() const { return m_destroying; }

    // --- look-up --------------------------------------------------------------------------------
    // The item of the symbol in the property, method and event lists; nullptr for "NULL" or
    // none. A bean with more than 64 property items answers through a table built once.
    [[nodiscard]] TInspItem* FindItem(std::string_view symbol) const;
    // The same look-up for the template language.
    [[nodiscard]] ITemplateItem* FindItemBySymbol(std::string_view symbol) const override;
    // The handler name that the event item of that symbol gives the descendant component.
    [[nodiscard]] std::optional<std::string>
    EventHandlerName(std::string_view eventName,
                     const ITemplateComponent& forComponent) const override;
    void DropSymbolTable();
    [[nodiscard]] bool SymbolTableBuilt() const { return m_symbolTableBuilt; }
    [[nodiscard]] bool HasSymbolTable() const { return m_symbolTable != nullptr; }

    // --- methods and events ------------------------------------------------------------------
    [[nodiscard]] int GetMethodCount() const override;
    [[nodiscard]] int GetAllMethodCount() const override;
    [[nodiscard]] std::string GetMethodName(int i) const;
    [[nodiscard]] std::string GetAllMethodName(int i) const;
    // The method and every group above it show at the inspector's current display level.
    [[nodiscard]] bool IsMethodVisible(int i) const;
    void EnableMethod(int i);
    [[nodiscard]] std::string GetUserMethodName(int i) const override;
    [[nodiscard]] std::string GetAllUserMethodName(int i) const override;
    [[nodiscard]] TSelection GetMethodSelected(int i) const override;
    void SetMethodSelected(int i, TSelection selection);
    [[nodiscard]] std::string GetMethodDeclaration(int i) const override;
    // The item's hint; the text form begins "Method: " ("<HTML>" first for a hint in HTML).
    [[nodiscard]] std::string GetMethodHint(int i) const override;
    [[nodiscard]] std::string GetMethodHintText(int i) const override;
    [[nodiscard]] int GetEventCount() const override;
    [[nodiscard]] int GetAllEventCount() const override;
    [[nodiscard]] std::string GetEventName(int i) const override;
    [[nodiscard]] std::string GetAllEventName(int i) const override;
    [[nodiscard]] TSelection GetEventSelected(int i) const override;
    void SetEventSelected(int i, TSelection selection);
    [[nodiscard]] std::string GetEventHandlerName(int i) const override;
    [[nodiscard]] std::string GetAllEventHandlerName(int i) const override;
    bool SetEventHandlerNameChecked(int i, std::string_view name) override;
    void SetAllEventHandlerName(int i, std::string_view name) override;
    [[nodiscard]] std::string GetEventPriority(int i) const override;
    void ResetEventPriority(int i) override;
    [[nodiscard]] std::string GetEventDeclaration(int i) const override;
    [[nodiscard]] std::string GetEventHint(int i) const override;
    [[nodiscard]] std::string GetEventHintText(int i) const override;
    [[nodiscard]] bool HasUsedEvents(bool ownHandlersOnly) const;
    [[nodiscard]] bool IsEventUsed(int i) const override;
    [[nodiscard]] bool IsEventVisible(int i) const;
    // The module that holds the event's handler.
    [[nodiscard]] std::string GetEventHandlerModule(int i) const;
    void SetEventPriority(int i, std::string_view text);
    // The implementation lines (index 0 or 1) of the event item of the symbol; nullptr without
    // such an item or for another index.
    [[nodiscard]] TLines* GetEventImplementation(std::string_view eventSymbol, int index) const;
    // Fills list with the implementation lines of the event item of the symbol (named for this
    // bean when the item inherits them); clears it without such an item.
    void SetEventImplementation(std::string_view eventSymbol, int index, TLines& list) const;
    // Every event item's implementation, inactive groups and inherited beans included.
    void ClearEventImplementations();
    // The interrupt-handler name items with a name among the properties (active groups, tree
    // order).
    [[nodiscard]] std::vector<TEvntName*> GetEventNameItems() const;

    // --- speed modes ---------------------------------------------------------------------------
    [[nodiscard]] bool IsSpeedModeEnabled(int mode) const override;
    void SetSpeedModeEnabled(int mode, bool value) override;
    void SetInheritedSpeedMode(int mode, bool value);
    void SetGenerated(bool value) override;

    // --- hardware items ---------------------------------------------------------------------
    // The last top-level shared-resource item; nullptr without one.
    [[nodiscard]] TInspItem* GetSharedItem() const;
    [[nodiscard]] const std::vector<std::string>* GetSharedNames() const override;
    void EnumAllocatedPins(int kind, const TResourceCallback& callback) override;
    void EnumAllocatedPeripherals(int kind, const TResourceCallback& callback) override;
    // A timing item of the bean or of an inherited bean shows a timing error.
    [[nodiscard]] bool ShowTimingErrors() const;
    // The bean's part of the project's timing cycle, over its timing items and those of the
    // beans it inherits: the "set" step of the current speed mode (a disabled bean withdraws its
    // requests), the read-back after the CPU model solved, and afterwards the errors and achieved
    // values. The read-back answers false when an item failed.
    void RequestTimings() override;
    bool CheckTimings(bool clockFailed);
    void ClearTimingItemErrors();
    // Answers true when an item shows an error.
    bool ShowTimingItemErrors();
    void ShowAdjustedTiming();
    // Sends the requests of the timing items again (inherited beans included) and marks the bean
    // when an item is left in error; a failure inside is swallowed, the marks tell it.
    void ResubmitTimings();
    // Every timing item of the property list hands its request to the CPU model, then every
    // inherited bean's; true (and 0x40 on the bean) when one is left failed. A failure inside is
    // swallowed, the marks tell it.
    bool SendTimingRequests();
    // Up to 8 passes of automatic settings over the three lists, each followed by a check;
    // the largest answer of any pass.
    int ApplySettings(const TAutoconnectArgs& args);
    // Empties the peripheral items (twice, around marking the items as being set), then
    // checks the bean.
    void DisconnectPeripherals();
    // The allocation texts ("item name=value") of the active peripheral items for the devices:
    // an item with a value gives it, one without gives its candidates among the devices (all
    // of them, or only those not marked as used) and takes the only one left. Changed: an item
    // was set so; touched: a value or first candidate is one of the devices.
    TDeviceAllocationAnswer CollectDeviceAllocation(std::vector<std::string>& texts,
                                                    const std::vector<std::string>& devices,
                                                    bool allCandidates);
    // Every writable item checks itself again, then the bean.
    void ReevaluateItems();

    // --- the project's resource and timing questions (bean_resources.cpp) ----------------------
    // Every timing item checks its timing and every inherited bean its own; a failure sets 0x40
    // on the bean (and on the inherited bean that failed). True without a property list.
    [[nodiscard]] virtual bool CheckInheritedTiming(bool flag);
    // The last peripheral item whose value is one of names (and that holds it when
    // onlyAllocated), re-checked first when recheck, an inheritance item standing for its
    // inherited bean's answer; nullptr for a disabled bean or no match.
    [[nodiscard]] virtual TInspItem* FindPrphItem(const std::vector<std::string>& names,
                                                  bool onlyAllocated, bool recheck);
    // The same search, with owner the component that holds one of the names: the bean of the
    // item found (this one or an inherited one), else nullptr. A CPU bean may name a holder
    // without an item.
    [[nodiscard]] virtual TInspItem* FindPrphItem(const std::vector<std::string>& names,
                                                  bool onlyAllocated, TComp*& owner, bool recheck) {
        TInspItem* const item = FindPrphItem(names, onlyAllocated, recheck);
        TBean* const holder = item != nullptr ? GetItemBean(item) : nullptr;
        owner = item == nullptr ? nullptr : holder != nullptr ? holder : this;
        return item;
    }
    [[nodiscard]] virtual int CountPeripheralItemsWithError() const;
    // The devices changed hands: the items using one of them check themselves again and mark
    // the bean for a check (a device other than a shared one: the first such item, and only in
    // a bean not marked yet).
    virtual void PeripheralsChanged(const std::vector<std::string>& names);
    // The peripheral items of the property list (through groups), in list order.
    [[nodiscard]] std::vector<TInspItem*> PeripheralItems() const;
    // With a target CPU: the peripheral items of the property list, the inherited beans and the
    // peripheral items of the method and event lists take their devices, with the record's
    // ReallocGuard set meanwhile. OnDisable gives them back the same way, after which the
    // project lets the beans react to the devices that came free.
    void OnEnable() override;
    void OnDisable() override;
    // Every peripheral item (tree order, active groups) holding oldName takes newName, with the
    // environment's question whether a device takes an item's name switched off meanwhile.
    void RenamePeripheral(std::string_view oldName, std::string_view newName) override;
    // Routes the CPU model's message about a resource to the item that uses it. Kind 6 (timing):
    // the CPU bean's own cases go to the CPU bean, else the first timing item naming the
    // resource gets text as its error. Kind 7: every timing item whose peripheral is the
    // resource adds text as a mutually blocked timing; false when none does. Kind 8 (the device
    // was allocated again): while the bean checks, its items using the resource re-check, else
    // the bean is checked and the CPU goes back to the speed mode it was in. Kind 9: the first
    // peripheral item holding the resource keeps text as its pending message and re-checks.
    // Any other kind, and kinds 6 and 9 without an item, report text as the bean's error.
    bool ReportResourceMessage(int kind, std::string_view resource, std::string& extra,
                               std::string_view text) override;
    // The last peripheral item holding the name, allocated or not; nullptr for none.
    [[nodiscard]] TInspItem* FindPrphItemByName(std::string_view name);
    // A visible peripheral item not read-only by definition holds a device.
    [[nodiscard]] bool HasUsedPeripheral() const;
    // The devices the allocated peripheral items hold, each once, as the allocation lists name
    // them: "DEVICE-MODE" with the mode the CPU's list gives this bean's type, "GROUP-DEVICE"
    // for a device of another register group, else the device. Empty without a target CPU.
    [[nodiscard]] std::vector<std::string> GetUsedPeripherals() const;
    // The value of the last signal-name item whose pin or port item holds pinName, inactive
    // groups included; empty when none does.
    [[nodiscard]] std::string GetSignalOfPin(std::string_view pinName) const;
    // Adds "pin=signal" to pinToSignal and "signal=pin" to signalToPin for every pin a signal
    // name of the bean (and of its inherited beans) stands for. A pair whose pin or signal is
    // listed already is left out, unless keepAll is set and the item's pin or port is chosen.
    void CollectSignalPins(bool keepAll, std::vector<std::string>& pinToSignal,
                           std::vector<std::string>& signalToPin) const;
    // For an enabled bean not being destroyed: the peripheral items holding one of the names
    // check themselves again, and the bean is checked when an item's error state changed;
    // inherited beans likewise.
    void RecheckPeripheralUsers(const std::vector<std::string>& names);
    // A group showing CPU properties among the bean's (any depth) lists the item's symbol;
    // false for a CPU bean.
    [[nodiscard]] bool UsesCpuProperty(const TInspItem& item) const;

    // --- IItemBean ---------------------------------------------------------------------------
    [[nodiscard]] TInspList* PropertyList() const override { return m_properties.get(); }
    [[nodiscard]] TInspList* MethodList() const override { return m_methods.get(); }
    [[nodiscard]] TInspList* EventList() const override { return m_events.get(); }
    void InvalidateSymbols() override { MarkSymbolsStale(); }
    // With recursive also the symbols of the beans of the enabled inheritance items.
    void InvalidateSymbols(bool recursive);
    void DefineSymbols() override { DefineSymbols(true); }
    // Passes the bean's selections to the methods and events whose mode the owner decides, in
    // the beans its inheritance and link items publish; a disabled bean withdraws from the beans
    // its link items name.
    void CheckInheritedInterface() override;
    // The inheritance and link items of the properties, in tree order (inactive groups too).
    [[nodiscard]] std::vector<TInspItem*> LinkItems() const;
    [[nodiscard]] bool DependsOn(const TComp& other) const override;
    [[nodiscard]] std::vector<const TComp*> DependencyTargets() const override;
    void RefreshInheritedLinks() override;
    void Check() override { Check(true, nullptr); }
    [[nodiscard]] bool Checking() const override { return m_checking; }
    void SetChecking(bool on) override { m_checking = on; }
    [[nodiscard]] bool NeedsCheck() const override { return m_needsCheck; }
    void SetNeedsCheck(bool on) override;
    int ApplySettings(int devices, int automatic, int third, int allLists) override;
    // Every link item without a bean asks the user for one; inherited beans do the same.
    void ChooseMissingSharedBeans() override;
    void RunChangeScriptFile(std::string_view section) override;
    void RunChangeScriptForItem(TInspItem& item) override;
    void SetComponentNumber(std::uint32_t number) override { SetStoredCompNumb(number); }
    [[nodiscard]] std::string TemplateName() const override { return m_templateName; }
    // Runs the declarations section at the cursor through the macro processor into the method
    // items of list (the description reader and the HIS driver's method file).
    void ExpandDeclarations(TInspList& list, const TLines& lines, int& cursor);

protected:
    // The error flags of the item lists taken before a check: properties, methods, events. A
    // bean with further lists puts their flags in front of these.
    [[nodiscard]] virtual std::vector<bool> SaveListFlags() const;
    // After a check, every list whose errors differ from its flag announces the change; reads
    // the last three flags.
    virtual void RestoreListFlags(const std::vector<bool>& flags);

private:
    // Every timing item of the property list withdraws its request from the CPU model.
    void WithdrawOwnTimings();
    [[nodiscard]] std::vector<ITimingItem*> TimingItems() const;
    void FinishCreation();
    // One list of a bean whose interface this bean takes part in; true when an optional value
    // changed.
    template <class TItem>
    bool ApplyOwnerModes(TComp& source, TInspList* sourceList, TInspList* ownList,
                         std::string_view kind);
    // Reports a "DeviceName", "EventModule" or speed-mode symbol given to an item of a class
    // the bean cannot use as such; the bean then treats the item as absent.
    void CheckSpecialItemClasses();
    void ReadHeader(const TLines& lines, int& cursor);
    void ReadDeclarations(const TLines& lines, int cursor);
    void UpgradeEventModule();
    void ReadLinks(const TLines& lines, int& cursor);
    void CopyPlaceholderLines(const TLines& lines, int& cursor);
    // Last step of both state readers: link items, interfaces and inherited speed modes.
    void FinishStateLoad();
    bool LoadListState(TInspList& list, std::string_view section, const TLines& lines, int& cursor);
    void BuildSymbolTable() const;
    // The speed-mode item of the mode, checked for its class; nullptr without one.
    [[nodiscard]] TInspItem* SpeedItemOf(int mode) const;
    // The named string item of the list, checked for its class; nullptr without one.
    [[nodiscard]] TInspItem* StringItemOf(TInspList* list, std::string_view symbol) const;
    [[nodiscard]] TInspItem* FindMethodItem(int i, bool all) const;
    [[nodiscard]] TInspItem* FindEventItem(int i, bool all) const;
    [[nodiscard]] bool HasTargetCpu() const;
    // The beans of all inheritance items, enabled or not, in item order.
    [[nodiscard]] std::vector<TBean*> InheritItemBeans() const;
    // With ReallocGuard set: each peripheral item of the property list, then each inheritance
    // item's bean, then the peripheral items of the method and event lists.
    void VisitDeviceHolders(const std::function<void(IPrphItem&)>& onItem,
                            const std::function<void(TBean&)>& onInherited);
    // Kinds 6, 7 and 8 of ReportResourceMessage.
    bool ReportTimingMessage(std::string_view resource, std::string& extra, std::string_view text);
    bool ReportMutuallyBlocked(std::string_view resource, std::string_view text);
    void RecheckReallocated(std::string_view resource);
    // A CPU bean of the project's target CPU type.
    [[nodiscard]] bool IsTargetCpuBean() const;
    int AutoconnectList(TNodeList& list, const TAutoconnectArgs& args);
    void RunDriverTemplate(TLines& output);
    // Step after every check, whatever happened in it: images, general error, list flags.
    void FinishCheck(const std::vector<bool>& listFlags);

    bool m_testOutputValid = false;
    // The symbol search table is a cache of the look-up, built on its first use.
    mutable bool m_symbolTableBuilt = false;
    mutable std::unique_ptr<std::map<std::string, TInspItem*, TextLess>> m_symbolTable;
    mutable std::vector<TInspItem*> m_listItemsForSearch;
    bool m_checking = false;
    bool m_errorReported = false;
    TLines m_testOutput;
    std::string m_oneInstanceKey;
    std::string m_beanLevel;
    std::string m_placeholderName;
    std::string m_placeholderType;
    std::unique_ptr<TLines> m_placeholderLines;
    bool m_symbolsValid = false;
    bool m_hasLinkItems = false;
    std::vector<std::string> m_categories;
    bool m_peripheral = false;
    std::string m_shortcut = "Bean";
    std::string m_version;
    bool m_noModulePrefix = false;
    bool m_destroying = false;
    // What the walks over every bean ask of each (its name, whether it is active, the devices it
    // shares) is read from the members from here to the item lists, kept together so that such a
    // walk over many beans meets few lines of each.
    bool m_placeholder = false;
    // GetDeviceName's search for the name item, and the stamp of the item lists it holds for.
    mutable TInspItem* m_nameItem = nullptr;
    mutable TListSearchKey m_nameItemKey;
    // The speed-mode items, kept as the name item is: every walk over the active beans asks.
    mutable std::array<TInspItem*, 3> m_speedItemCache{};
    // The same items by their class, found once with them: telling the class apart at each
    // question cost more than the rest of the walk.
    mutable std::array<bean_detail::TSpeedSwitch, 3> m_speedSwitchCache{};
    mutable TListSearchKey m_speedItemKey;
    // GetSharedItem's search, kept as the name item is: each re-check asks every bean twice.
    mutable TInspItem* m_sharedItem = nullptr;
    mutable TListSearchKey m_sharedItemKey;
    std::unique_ptr<TPropList> m_properties;
    std::unique_ptr<TMthdList> m_methods;
    std::unique_ptr<TEvntList> m_events;
    std::vector<TInspItem*> m_inheritItems;
    std::vector<TInspItem*> m_initCodeItems;
    std::array<TInspItem*, 3> m_speedItems{};
    bool m_needsCheck = false;
    std::string m_templateName;
    int m_ownSymbolDefinitions = 0;
    std::uint64_t m_symbolValidations = 0;
    static inline std::uint64_t s_allSymbolValidations = 0;
    // The count of the bean validated at each of the last rises of s_allSymbolValidations, at
    // that rise modulo its size. A deleted bean's entry is never read through.
    static inline std::array<const std::uint64_t*, RecentValidations> s_recentValidations{};
    void CountSymbolValidation() {
        ++m_symbolValidations;
        s_recentValidations[s_allSymbolValidations % RecentValidations] = &m_symbolValidations;
        ++s_allSymbolValidations;
    }
    std::unique_ptr<TKeptBeanSymbols> m_keptSymbols; // see DefineSymbols
    int m_keptSymbolsTaken = 0;
    // The symbols' inputs changed: they are defined again, not taken from the kept copy.
    void MarkSymbolsStale();
    // The names of the shared item, kept for the pointer GetSharedNames answers.
    mutable std::vector<std::string> m_sharedNames;
    // The items of one list (properties, methods, events) that a check walks by their class, in
    // tree order with the children of inactive groups (an item whose group went inactive still
    // gives back the device it holds), kept while the list's layout stands: a check asks for
    // them several times for each bean, and the walk over all items to find them cost more
    // than what was asked of them.
    struct TClassItems {
        TListSearchKey key;
        std::vector<IPrphItem*> devices;
        std::vector<ITimingItem*> timing;
        // Inheritance and link items.
        std::vector<TInspItem*> links;
        // The items a search for a device's users may answer with: device and prescaler
        // holders; and whether any inheritance item may lead the search into another bean.
        std::vector<TInspItem*> holders;
        bool inherits = false;
    };
    enum class TOwnList : std::uint8_t { Properties, Methods, Events };
    mutable std::array<TClassItems, 3> m_classItems;
    [[nodiscard]] const TClassItems& ClassItems(TOwnList which) const;
    // What ClassItems keeps, each a copy: the callers' steps may change the lists.
    [[nodiscard]] std::vector<IPrphItem*> DeviceItems(TOwnList which) const {
        return ClassItems(which).devices;
    }
    [[nodiscard]] std::vector<ITimingItem*> OwnTimingItems() const {
        return ClassItems(TOwnList::Properties).timing;
    }
};

} // namespace ds
