#include "project/bean_lists.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/evnt_item.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"
#include "project/mthd_item.h"

#include "items/glbl_item.h"
#include "items/type_spec.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/name_registry.h"
#include "foundation/program_messages.h"

namespace ds {

IBeanProject::~IBeanProject() = default;

// Without a project no bean can be made, so both makers return an empty pointer and callers have
// to expect it.
std::unique_ptr<TComp> TNullBeanProject::AddBeanFromTemplateLines(const TLines&, std::string_view) {
    return nullptr;
}

std::unique_ptr<TComp> TNullBeanProject::CreateInheritedBean(std::string_view, TInspItem&) {
    return nullptr;
}
IProgramNameOwner::~IProgramNameOwner() = default;

namespace {

constexpr std::int16_t ErrorSign = 20;

// Nothing here deletes the project, so whoever sets it must keep it alive until the slot is
// changed.
IBeanProject*& BeanProjectSlot() {
    static IBeanProject* project = nullptr;
    return project;
}

bool& CondGroupSymbolsSlot() {
    static bool on = true;
    return on;
}

// Names are compared without case and a duplicate counts as an error, which is why loadItem looks
// a name up before adding it.
TEnglishStringList CpuNameList() {
    return TKS_Sts::SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupError);
}

// Gives nullptr when the root list is missing or of another class, so callers test the result
// before they ask it for a node.
TNodeList* RootNodeList(const TInspItem& item) {
    return dynamic_cast<TNodeList*>(item.getRootList());
}

// Holds the list's redraw back for a scope, also when an exception passes.
class TRedrawLock final {
public:
    explicit TRedrawLock(TInspList& list) : m_list(list) { m_list.DisableRedraw(); }
    ~TRedrawLock() { m_list.EnableRedraw(); }
    TRedrawLock(const TRedrawLock&) = delete;
    TRedrawLock& operator=(const TRedrawLock&) = delete;

private:
    TInspList& m_list;
};

// Checks a name as a file name: a warning is added, an error set (first letter in upper case).
// False when the name is in error.
bool CheckAsFileName(TInspItem& item, std::string_view text) {
    std::string message;
    switch (BeanProject().CheckIdentifier(text, 0, message)) {
    case TIdentifierCheck::Ok:
        return true;
    case TIdentifierCheck::Warning:
        item.addWarning(message);
        return true;
    case TIdentifierCheck::Error:
        // An empty message has no first letter to change.
        if (!message.empty()) {
            message[0] = AsciiUpper(message[0]);
        }
        item.setError(message);
        return false;
    }
    // Reached only with a value outside the three cases, which then passes as a valid name.
    return true;
}

} // namespace

IBeanProject& BeanProject() {
    static TNullBeanProject standIn;
    IBeanProject* const project = BeanProjectSlot();
    return project != nullptr ? *project : standIn;
}

void SetBeanProject(IBeanProject* project) {
    BeanProjectSlot() = project;
}

bool HasBeanProject() {
    return BeanProjectSlot() != nullptr;
}

// One switch for the whole program, on at the start. When it is off, a selected CPU condition
// group still runs its inherited makeDefines but leaves out its own symbol.
bool DefineCondGroupSymbols() {
    return CondGroupSymbolsSlot();
}
void SetDefineCondGroupSymbols(bool on) {
    CondGroupSymbolsSlot() = on;
}

// --- node and bean lists ---------------------------------------------------------------------

TNodeList::TNodeList(TKS_Sts* status, TPrjNode* node) : TInspList(status), m_node(node) {}

TNodeList::~TNodeList() = default;

void TNodeList::AddToDisplay(std::vector<TInspItem*>& rows, std::vector<int>& depths, int depth,
                             bool mirrored, unsigned flags) {
    // A disabled node shows its items plainly: no promoted errors, no hidden items.
    if (m_node != nullptr && !m_node->IsEnabled()) {
        flags = 0;
    }
    TInspList::AddToDisplay(rows, depths, depth, mirrored, flags);
}

// One lock spans the whole pass, so redrawing resumes only after the last item has been checked.
bool TNodeList::CheckItems() {
    const TRedrawLock lock(*this);
    return TInspList::CheckItems();
}

// Works out the flag from the list's direct items, where a status sign equal to ErrorSign counts
// like an error. The flag is settled before the node is told, so that UpdateErrorState can rely on
// the new value.
void TNodeList::ErrorsChanged() {
    m_hasErrors = false;
    for (int i = GetCount() - 1; i >= 0; --i) {
        const TInspItem* item = GetItem(i);
        if (item->hasError() || item->statusSign() == ErrorSign) {
            m_hasErrors = true;
            break;
        }
    }
    if (m_node != nullptr) {
        m_node->UpdateErrorState();
    }
    TInspList::ErrorsChanged();
}

// Inactive groups are included, so a watcher in a group that is switched off is told as well.
void TNodeList::CheckGlobalValues(bool apply, bool loading) {
    std::vector<TInspItem*> items;
    CollectItems(items, true);
    for (TInspItem* item : items) {
        if (auto* watcher = dynamic_cast<TGlblItem*>(item); watcher != nullptr) {
            watcher->checkItemGlblValue(apply, loading);
        }
    }
}

TMthdList::TMthdList(TKS_Sts* status, TPrjNode* node) : TBeanList(status, node) {
    SetPrefix("Method");
}

TEvntList::TEvntList(TKS_Sts* status, TPrjNode* node) : TBeanList(status, node) {
    SetPrefix("Event");
}

// Either pointer may be nullptr: m_comp when the node is no component, m_bean when the component
// is no TBean. m_bean is cast from m_comp, so m_comp must be declared first in the class.
TBeanList::TBeanList(TKS_Sts* status, TPrjNode* node)
    : TNodeList(status, node), m_comp(dynamic_cast<TComp*>(node)),
      m_bean(dynamic_cast<TBean*>(m_comp)) {}

// The watchers are told after the load, when the items they belong to are in place; the storage
// variant below keeps the same order.
void TBeanList::LoadStateLimited(const TLines& lines, int& cursor, int limit) {
    TNodeList::LoadStateLimited(lines, cursor, limit);
    CheckGlobalValues(false, true);
}

void TBeanList::LoadStateLimitedFromStorage(TAbstractStorage& storage, int limit) {
    TNodeList::LoadStateLimitedFromStorage(storage, limit);
    CheckGlobalValues(false, true);
}

// Three places are asked in turn and the first hit wins: the bean, this list, then the global
// items. A symbol of the bean thus hides a global one of the same name. A find in the bean that is
// not a TInspItem does not end the search.
TInspItem* TBeanList::FindItemBySymbol(std::string_view symbol) {
    // Links between the bean's lists resolve through the bean's own look-up.
    if (const TComp* const bean = GetBean()) {
        if (auto* const found = dynamic_cast<TInspItem*>(bean->FindItemBySymbol(symbol))) {
            return found;
        }
    }
    if (TInspItem* own = TNodeList::FindItemBySymbol(symbol); own != nullptr) {
        return own;
    }
    if (Status() != nullptr && Status()->GlobalItems != nullptr) {
        return Status()->GlobalItems->FindItemBySymbol(symbol);
    }
    return nullptr;
}

void TBeanList::ClearErrors() {
    // The state is read before clearing, since afterwards it may no longer show that there was
    // something to report.
    const bool had = HasErrors();
    TNodeList::ClearErrors();
    if (had) {
        ErrorsChanged();
    }
}

bool TBeanList::ClearErrorsKeepSticky() {
    const bool kept = TNodeList::ClearErrorsKeepSticky();
    // Reports only a difference from the recorded state: errors recorded but none kept, or the
    // reverse.
    if (kept != HasErrors()) {
        ErrorsChanged();
    }
    return kept;
}

std::string TBeanList::OwnerBeanName() const {
    const TComp* bean = GetBean();
    return bean != nullptr ? bean->GetDeviceName() : TNodeList::OwnerBeanName();
}

// A bean of type ADC gives "ADC@", so beans of the same type share one prefix.
std::string TBeanList::GetTypeSpecPrefix() const {
    const TComp* bean = GetBean();
    return bean != nullptr ? bean->GetTypeName() + "@" : TNodeList::GetTypeSpecPrefix();
}

// --- name items ------------------------------------------------------------------------------

void TCompNameItem::setText(std::string_view text) {
    TKS_Sts* const sts = status();
    constexpr std::string_view InheritedName = "$_Inhr";
    if (sts != nullptr && sts->LoadingComponent && text != InheritedName) {
        // The loading component applies its name itself.
        sts->EventNamePrefix = text;
        return;
    }
    TNodeList* const root = RootNodeList(*this);
    TPrjNode* const node = root != nullptr ? root->Node() : nullptr;
    auto* const bean = dynamic_cast<TComp*>(node);
    // During a paste, a bean whose KindFlag is set keeps its name.
    if (sts != nullptr && sts->PastingBeans && text != InheritedName && bean != nullptr &&
        bean->KindFlag()) {
        return;
    }
    // An empty name is refused and the old one stays; the beep sounds only when there was a name
    // to clear.
    if (text.empty()) {
        if (!getText().empty()) {
            ItemBeep(sts);
        }
        return;
    }
    if (bean != nullptr) {
        // The order matters. The shared interface links are removed while the bean still has its
        // old name, and applied again once both the bean and this item carry the new one. The link
        // items are rechecked last, with the links back in place.
        BeanProject().RemoveSharedInterfaceLinks(*bean);
        bean->Rename(text);
        TNamePrev::setText(text);
        BeanProject().ApplySharedBeanInterfaces(nullptr);
        BeanProject().RecheckLinkItems();
        return;
    }
    if (node != nullptr) {
        node->Rename(text);
    }
    TNamePrev::setText(text);
}

// The reserved prefix is refused for every name. After that the node decides: an enabled bean in a
// bean list and an enabled program module each have their own rules, and for other nodes, disabled
// ones included, the error text is cleared.
void TCompNameItem::check() {
    TNamePrev::check();
    const std::string text = getText();
    if (StartsText("KS_", text)) {
        setError("Prefix \"KS_\" is reserved for internal usage only");
        return;
    }
    TNodeList* const root = RootNodeList(*this);
    TPrjNode* const node = root != nullptr ? root->Node() : nullptr;
    if (auto* bean = dynamic_cast<TComp*>(node);
        bean != nullptr && dynamic_cast<TBeanList*>(root) != nullptr && bean->GetEnabled()) {
        CheckBeanName(*bean, text);
        return;
    }
    if (const auto* module = dynamic_cast<const IProgramNameOwner*>(node);
        module != nullptr && module->ProgramEnabled()) {
        CheckModuleName(*module, text);
        return;
    }
    setErrorText("");
}

// The first error ends the check. The peripheral warning does not, so a name that draws it is
// still tested for duplicates. The item needs a status record here.
void TCompNameItem::CheckBeanName(TComp& bean, std::string_view text) {
    if (!CheckAsFileName(*this, text)) {
        return;
    }
    TKS_Sts* const sts = status();
    if (sts->KsslModules.IndexOf(text) >= 0) {
        setError("Bean name is duplicated with an existing KSSL module.");
        return;
    }
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    if (cpu != nullptr && cpu->IsDevice(text)) {
        // A clash with a peripheral name is an error for this one bean type. For others it is a
        // warning, and not even that when the project assigns bean names to peripherals.
        if (bean.GetTypeName() == "RTIshared") {
            setError("Bean name is duplicated with a peripheral name. It's not allowed for beans "
                     "creating virtual peripherals.");
            return;
        }
        if (!BeanProject().AssignBeanNameToPrph()) {
            addWarning("Bean name is duplicated with a peripheral name. It may cause a conflict "
                       "with any system module.");
        }
    }
    // One occurrence is the bean itself, so only two or more make a clash.
    if (CountSymbolName(sts, text) > 1) {
        setError("Bean name is duplicated with another module");
    }
}

void TCompNameItem::CheckModuleName(const IProgramNameOwner& module, std::string_view text) {
    std::string checked(text);
    // A file name may begin with a digit where an identifier may not.
    if (module.IsUserModule() && !checked.empty() && checked[0] >= '0' && checked[0] <= '9') {
        // Only the copy for the file name check is changed, and the digit is replaced, not
        // preceded: "2nd" is checked as "Und". The duplicate test below uses the real text.
        checked[0] = 'U';
    }
    if (!CheckAsFileName(*this, checked)) {
        return;
    }
    TKS_Sts* const sts = status();
    if (CountSymbolName(sts, text) > 1) {
        setError("User module name is duplicated with another module");
        return;
    }
    if (!module.IsUserModule()) {
        setErrorText("");
        return;
    }
    // The file is looked for only when both CPU and compiler are known. A missing file is an error
    // only if the module is neither generated nor declared by a template.
    if (BeanProject().TargetCpu() == nullptr) {
        setError(GetProgramMessage(MsgTargetCpuNotSelected));
    } else if (sts->Compiler == nullptr) {
        setError("Target compiler is not selected");
    } else if (module.ModuleFileExists()) {
        setErrorText("");
    } else if (!module.GeneratesUserModule() && !module.DeclaredByTemplate()) {
        setError("External module does not exist on the disk");
    }
}

void TEvntMdleNameItem::check() {
    TStrgItem::check();
    const std::string text = getText();
    if (!CheckAsFileName(*this, text)) {
        return;
    }
    // A single hit is an error here, whereas CheckBeanName tolerates one.
    if (status() != nullptr && status()->SymbolNames.IndexOf(text) >= 0) {
        setError("Event module name is duplicated with another module from project.");
    }
}

// --- speed-mode switch -----------------------------------------------------------------------

namespace {

constexpr std::string_view EnaDisType = "typeEnaDis";

// The values of speed-mode switches. The program brings them along, so a switch shows the same
// texts (and a project keeps the same state) whether or not a type file defines them; a type
// file that does replaces the values in place.
TTypeSpec& EnaDisSpec() {
    if (TTypeSpec* spec = FindTypeSpec(EnaDisType); spec != nullptr) {
        return *spec;
    }
    auto spec = std::make_unique<TBoolSpec>();
    spec->Items = {"Enabled", "Disabled"};
    // The reference is taken before the move, which leaves spec empty; the object itself stays
    // where it is and only its ownership passes on.
    TTypeSpec& registered = *spec;
    (void)RegisterTypeSpec(EnaDisType, std::move(spec));
    return registered;
}

} // namespace

void TSpeedItem::init() {
    TBoolItem::init();
    // Set after the base class init, so that nothing done there can replace it.
    setTypeSpec(&EnaDisSpec());
}

// A switch that is not enabled counts as on. A stored "off" gives false while the switch is
// enabled and true once it is not, so check does not call such a bean disabled.
bool TSpeedItem::getValue() const {
    return TBoolItem::getValue() || !isEnabled();
}

// The text reports a state and not just a failure: "This bean is enabled" is set through
// setErrorText too. The bean's own switch is tested before the CPU's.
void TSpeedItem::check() {
    TBoolItem::check();
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    if (cpu == nullptr) {
        setErrorText("");
        return;
    }
    if (!getValue()) {
        setErrorText("This bean is disabled");
        return;
    }
    bool cpuEnables = false;
    // The CPU's item with the same symbol decides, be it a Boolean group or a Boolean item. A
    // missing item or one of another class counts as off.
    if (const TInspItem* item = cpu->FindItemBySymbol(symbol()); item != nullptr) {
        if (const auto* group = dynamic_cast<const TBoolGrupItem*>(item); group != nullptr) {
            cpuEnables = group->value();
        } else if (const auto* flag = dynamic_cast<const TBoolItem*>(item); flag != nullptr) {
            cpuEnables = flag->getValue();
        }
    }
    setErrorText(cpuEnables ? "This bean is enabled" : "The CPU speed mode is disabled");
}

// --- groups shown in their children's place --------------------------------------------------

void TInKSinvisibleGrup::setExpanded(TExpanded) {
    TGrupItem::setExpanded(TExpanded::expALWAYS);
}

// Passes its own depth on unchanged and adds no row for itself, so the children appear as siblings
// of the group's neighbours.
void TInKSinvisibleGrup::addItemsForDisplay(int level, std::vector<TInspItem*>& rows,
                                            std::vector<int>& depths, int depth, bool mirrored,
                                            unsigned flags) {
    if (getVisible()) {
        children().AddToDisplayAtLevel(level, rows, depths, depth, mirrored, flags);
    }
}

// An inactive group writes nothing, not even a mark, so what is stored depends on the active
// state.
void TInKSinvisibleGrup::saveSimpleState(TAbstractStorage& storage) const {
    if (childrenActive()) {
        children().SaveSimpleState(storage);
    }
}

TCpuCondGrupItem::TCpuCondGrupItem(TInspList* owner)
    : TInKSinvisibleGrup(owner), m_cpuFamilies(CpuNameList()), m_cpuSubFamilies(CpuNameList()),
      m_cpuBeans(CpuNameList()) {
    // The class is named because a constructor does not reach an override in a derived class; such
    // a class has to run its own init.
    TCpuCondGrupItem::init();
}

void TCpuCondGrupItem::init() {
    TInKSinvisibleGrup::init();
    m_cpuFamilies.Clear();
    m_cpuSubFamilies.Clear();
    m_cpuBeans.Clear();
}

// From a source of another class only the inherited part is taken, and the CPU lists stay as they
// are.
void TCpuCondGrupItem::assign(const TInspItem& source) {
    TGrupPrev::assign(source);
    if (const auto* other = dynamic_cast<const TCpuCondGrupItem*>(&source); other != nullptr) {
        m_cpuFamilies = other->m_cpuFamilies;
        m_cpuSubFamilies = other->m_cpuSubFamilies;
        m_cpuBeans = other->m_cpuBeans;
        m_disableSelectedCpus = other->m_disableSelectedCpus;
    }
}

// Reads the fields in the order in which saveItem writes them, the children last; keep the two in
// step.
void TCpuCondGrupItem::loadItem(const TLines& lines, int& cursor) {
    TInKSinvisibleGrup::loadItem(lines, cursor);
    m_disableSelectedCpus = ReadBoolField(lines, cursor, "DisableSelectedCpus", false);
    TLines names;
    for (auto [key, list] :
         {std::pair{"Families", &m_cpuFamilies}, std::pair{"SubFamilies", &m_cpuSubFamilies},
          std::pair{"Variants", &m_cpuBeans}}) {
        ReadLinesField(lines, cursor, key, names);
        list->Clear();
        for (const std::string& name : names) {
            // A repeated name in a definition is harmless: keep the first.
            if (list->IndexOf(name) < 0) {
                list->Add(name);
            }
        }
    }
    children().LoadItems(lines, cursor);
}

void TCpuCondGrupItem::saveItem(TLines& lines) const {
    TInKSinvisibleGrup::saveItem(lines);
    WriteBoolField(lines, "DisableSelectedCpus", m_disableSelectedCpus);
    WriteLinesField(lines, "Families", m_cpuFamilies.Lines());
    WriteLinesField(lines, "SubFamilies", m_cpuSubFamilies.Lines());
    WriteLinesField(lines, "Variants", m_cpuBeans.Lines());
    children().SaveItems(lines);
}

// A match in one of the three lists is enough, and the flag turns the answer round. For a listed
// CPU, true != false selects the group and true != true does not. With no target CPU the answer is
// that for an unlisted one, so only a group with the flag set is selected.
bool TCpuCondGrupItem::isCpuSelected() const {
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    if (cpu == nullptr) {
        return m_disableSelectedCpus;
    }
    const bool listed = m_cpuFamilies.IndexOf(cpu->FamilyName()) >= 0 ||
                        m_cpuSubFamilies.IndexOf(cpu->SubFamilyName()) >= 0 ||
                        m_cpuBeans.IndexOf(BeanProject().TargetCpuType()) >= 0;
    return listed != m_disableSelectedCpus;
}

bool TCpuCondGrupItem::isChildEnabled(const TInspItem* child) const {
    return isCpuSelected() && TInKSinvisibleGrup::isChildEnabled(child);
}

bool TCpuCondGrupItem::getVisible() const {
    try {
        return isCpuSelected();
    } catch (const std::exception&) {
        // A CPU model that cannot answer shows the group as absent rather than failing the view.
        return false;
    }
}

std::string TCpuCondGrupItem::getShowHint(bool& html) const {
    return TInspItem::getShowHint(html);
}

// An unselected group defines nothing, neither through the inherited call nor by its own symbol.
void TCpuCondGrupItem::makeDefines() {
    if (!isCpuSelected()) {
        return;
    }
    TInKSinvisibleGrup::makeDefines();
    if (DefineCondGroupSymbols() && !symbol().empty()) {
        defineSymbol(symbol(), "");
    }
}

void TCpuCondGrupItem::itemChanged(TInspItem* item) {
    TInKSinvisibleGrup::itemChanged(item);
    // A change of one particular item does not affect the CPU condition, so only the general call
    // with nullptr evaluates it again.
    if (item != nullptr) {
        return;
    }
    const bool active = isCpuSelected();
    if (active == childrenActive()) {
        return;
    }
    setChildrenActive(active);
    // The children get the general call after the state has been switched, so nested CPU groups
    // evaluate their own condition in turn.
    for (int i = 0; i < children().GetCount(); ++i) {
        children().GetItem(i)->itemChanged(nullptr);
    }
}

TImportPropFromCpu::TImportPropFromCpu(TInspList* owner) : TInKSinvisibleGrup(owner) {
    TImportPropFromCpu::init();
}

void TImportPropFromCpu::init() {
    TInKSinvisibleGrup::init();
    m_importSymbols.clear();
    // Here itlHIDDEN means that no level is forced; addItemsForDisplay tests for it.
    m_forceLevel = TItemLevel::itlHIDDEN;
}

void TImportPropFromCpu::assign(const TInspItem& source) {
    TGrupPrev::assign(source);
    if (const auto* other = dynamic_cast<const TImportPropFromCpu*>(&source); other != nullptr) {
        SetImportSymbols(other->m_importSymbols);
        m_forceLevel = other->m_forceLevel;
    }
}

void TImportPropFromCpu::SetImportSymbols(TLines symbols) {
    m_importSymbols = std::move(symbols);
    // An item that is in no list yet has no view to refresh.
    if (list() != nullptr) {
        list()->Refresh();
    }
}

void TImportPropFromCpu::addItemsForDisplay(int level, std::vector<TInspItem*>& rows,
                                            std::vector<int>& depths, int depth, bool mirrored,
                                            unsigned flags) {
    TInKSinvisibleGrup::addItemsForDisplay(level, rows, depths, depth, mirrored, flags);
    int cpuLevel = level;
    // A forced level makes the import all or nothing. If its number is 2, a display at level 1
    // gets no imported item, while one at level 2 asks for them at the expert level, so that the
    // CPU items' own levels do not hold them back.
    if (m_forceLevel != TItemLevel::itlHIDDEN) {
        if (level < static_cast<int>(m_forceLevel)) {
            return;
        }
        cpuLevel = static_cast<int>(TItemLevel::itlEXPERT);
    }
    BeanProject().AddImportedCpuItems(m_importSymbols, cpuLevel, rows, depths, depth, mirrored,
                                      flags, list() != nullptr ? list()->InspectorBox() : nullptr);
}

void TImportPropFromCpu::loadItem(const TLines& lines, int& cursor) {
    TInKSinvisibleGrup::loadItem(lines, cursor);
    TLines symbols;
    ReadLinesField(lines, cursor, "ImportSymbols", symbols);
    SetImportSymbols(std::move(symbols));
    const std::string level = ReadStrField(lines, cursor, "ForceImportItemLevel", "");
    // A text that names no level leaves the current one in place.
    if (const auto parsed = ItemLevelFromText(level); parsed) {
        m_forceLevel = *parsed;
    }
}

void TImportPropFromCpu::saveItem(TLines& lines) const {
    TInKSinvisibleGrup::saveItem(lines);
    WriteLinesField(lines, "ImportSymbols", m_importSymbols);
    WriteStrField(lines, "ForceImportItemLevel", ItemLevelText(m_forceLevel));
}

} // namespace ds
