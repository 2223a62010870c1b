/*
 * Implements two kinds of inspector items that tie a bean to an interface: one owns a bean made
 * from a template or a bean type, the other names a bean of the project and shares it. The
 * interface name comes first, because the template folder and the entries on offer follow from it.
 * A new value then makes or finds the supplying bean, and the interface's method and event entries
 * are applied to that bean's items, linking them to the owner bean. An owned bean's settings are
 * nested in the item's own saved state, so loading has to create the bean before it can read them.
 * Checks report a missing interface or an unsuitable bean.
 */
#include "project/inhr_item.h"

#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/evnt_item.h"
#include "project/i_bean_project.h"
#include "project/i_item_bean.h"
#include "project/i_project_windows.h"
#include "project/interface_registry.h"
#include "project/mthd_item.h"

#include "items/i_catalogue_services.h"
#include "items/i_item_owner.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/item_level.h"
#include "items/type_spec.h"
#include "template/macro_processor.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/xml_reader.h"
#include "platform/quoted.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::int16_t InheritSign = 22;  // "INSP_INHERIT"
constexpr std::int16_t NextImage = 28;    // "INSP_NEXT"
constexpr std::int16_t InhrMoreImage = 1; // "INSP_MORE"
// Placeholder device name given at the end of a state load while LoadingComponent is set.
// createInheritedBean replaces it with a unique name when a bean made from template lines still
// carries it.
constexpr std::string_view InheritedBeanName = "$_Inhr";
// Names the section that holds the owned bean's nested state. The text form closes it with a
// BlockEnd section of its own; the storage form opens and closes it under this one name.
constexpr std::string_view BlockStart = "InheritedBeanProperties";
constexpr std::string_view BlockEnd = "EndOfInheritedBeanProperties";
// Limit handed to the searches for the Methods, Events and end sections inside the nested block.
constexpr std::uint32_t MaxSectionsAhead = 128;
// Owners of inherited beans are followed at most this far; real beans nest a few levels.
constexpr int MaxInheritanceDepth = 64;
// The position in this array is the speed mode number handed to the beans, so "LowSpeed" is mode
// 1. SpeedWords has to keep the same order, because check() picks its word by the same number.
constexpr std::array<std::string_view, 3> SpeedSymbols = {"HighSpeed", "LowSpeed", "SlowSpeed"};
constexpr std::array<std::string_view, 3> SpeedWords = {"high", "low", "slow"};

std::string SelfInheritanceMessage(std::string_view name) {
    return "Bean inherits itself (" + std::string(name) + ")";
}

// The lines of a template file; nullopt when missing or empty.
std::optional<TLines> LoadTemplateLines(const std::string& relative) {
    // An empty file counts as a missing one, so callers go on to the next place to look instead of
    // building a bean from nothing.
    std::optional<TLines> lines = DataFiles().LoadDataFile(relative);
    if (lines.has_value() && lines->empty()) {
        return std::nullopt;
    }
    return lines;
}

// The interface's own folder is tried before Templts, so a template kept there wins over one of
// the same name in the common folder. The folder is joined to the name without a separator and
// must bring its own trailing backslash: "X\" and "T" give "Beans\X\T.dev".
std::optional<TLines> TemplateLines(std::string_view folder, std::string_view name) {
    if (auto lines =
            LoadTemplateLines("Beans\\" + std::string(folder) + std::string(name) + ".dev")) {
        return lines;
    }
    return LoadTemplateLines("Templts\\" + std::string(name) + ".dev");
}

// A bean type lives in a folder of its own name, so type "T" is looked for as "Beans\T\T.bean".
bool BeanFileExists(std::string_view type) {
    return DataFiles().DataFileExistsInRoots("Beans\\" + std::string(type) + "\\" +
                                             std::string(type) + ".bean");
}

// "Timer_A" gives "Timer". Text without an underscore comes back whole, because the not-found
// position used as a length takes everything.
std::string CutAtUnderscore(std::string_view text) {
    return std::string(text.substr(0, text.find('_')));
}

// A broken interface file leaves the item without an interface; its check then reports it.
void LoadInterfaceQuietly(std::string_view name) {
    // Only runtime errors are swallowed; other exceptions still reach the caller.
    try {
        LoadInterfaceFile(name);
    } catch (const std::runtime_error&) {
        return;
    }
}

// Puts the interface under the owner bean's type folder when that folder holds it.
std::string ResolveInterfaceName(const TInspItem& item, std::string_view name) {
    const TComp* const bean = BeanOfItem(item);
    if (bean == nullptr || name.empty()) {
        return std::string(name);
    }
    const std::string type = bean->GetTypeName();
    // A name that already starts with the type folder is left alone, so resolving it a second time
    // does not add the folder twice. For type "T", "Port" becomes "T\Port" only if
    // "Beans\T\Port.int" exists.
    if (StartsText(type + "\\", name) ||
        !DataFiles().DataFileExistsInRoots("Beans\\" + type + "\\" + std::string(name) + ".int")) {
        return std::string(name);
    }
    return type + "\\" + std::string(name);
}

// The method item of the bean whose item name is name.
TMthdItem* MethodByName(const TComp& bean, std::string_view name) {
    const IItemBean* const services = ItemBeanOf(&bean);
    TInspList* const list = services != nullptr ? services->MethodList() : nullptr;
    if (list == nullptr) {
        return nullptr;
    }
    std::vector<TInspItem*> items;
    // The list can hold items of other classes, so the cast below picks out the methods; the first
    // one with exactly this name is returned.
    list->CollectItems(items, true);
    for (TInspItem* item : items) {
        if (auto* method = dynamic_cast<TMthdItem*>(item);
            method != nullptr && method->itemName() == name) {
            return method;
        }
    }
    return nullptr;
}

// A bean without services or without the list counts as having no items. The interface checks use
// this to stay silent about missing methods or events when the owner has none of that kind at all.
bool HasItems(const TComp& bean, bool events) {
    const IItemBean* const services = ItemBeanOf(&bean);
    const TInspList* const list = services == nullptr ? nullptr
                                  : events            ? services->EventList()
                                                      : services->MethodList();
    return list != nullptr && list->GetCount() > 0;
}

// Any scope other than private makes the supplying bean's item a descendant linked to the owner
// bean.
bool IsInheritedScope(TMthdEvntScope scope) {
    return scope != TMthdEvntScope::mePRIVATE;
}

// Appends the interface description to a hint, on a new line written as markup for an HTML hint
// and as a carriage return for a plain one. Without a description the hint comes back unchanged.
std::string InterfaceHint(const TInspItem& item, std::string out, bool html) {
    const std::string description = GetInterfaceDescription(item.typeSpecName());
    if (description.empty()) {
        return out;
    }
    return out + (html ? "<BR/>" : "\r") + "Interface: " + description;
}

// Every method or event item of the bean, through groups.
template <class TItem> std::vector<TItem*> TypedItemsOf(const TComp* bean, bool events) {
    std::vector<TItem*> out;
    const IItemBean* const services = ItemBeanOf(bean);
    TInspList* const list = services == nullptr ? nullptr
                            : events            ? services->EventList()
                                                : services->MethodList();
    if (list == nullptr) {
        return out;
    }
    std::vector<TInspItem*> items;
    list->CollectItems(items, true);
    for (TInspItem* item : items) {
        if (auto* typed = dynamic_cast<TItem*>(item); typed != nullptr) {
            out.push_back(typed);
        }
    }
    return out;
}

// Sets the record's Rebuilding for a scope and gives it its previous value back.
class TRebuildingScope final {
public:
    // The old value is kept rather than assumed false, so an inner scope that ends leaves the flag
    // set for the outer one. A null status makes the scope do nothing.
    explicit TRebuildingScope(TKS_Sts* status) : m_status(status) {
        if (m_status != nullptr) {
            m_saved = m_status->Rebuilding;
            m_status->Rebuilding = true;
        }
    }
    ~TRebuildingScope() {
        if (m_status != nullptr) {
            m_status->Rebuilding = m_saved;
        }
    }
    // A copy would write the saved value back a second time, possibly after the flag had been
    // changed again.
    TRebuildingScope(const TRebuildingScope&) = delete;
    TRebuildingScope& operator=(const TRebuildingScope&) = delete;

private:
    TKS_Sts* m_status;
    bool m_saved = false;
};

// Restores the record's event name prefix when the scope ends.
class TPrefixScope final {
public:
    // Also empties the prefix for the length of the scope. Nested inherited beans each open a
    // scope of their own, and the prefixes come back in reverse order as these end.
    explicit TPrefixScope(TKS_Sts* status) : m_status(status) {
        if (m_status != nullptr) {
            m_saved = m_status->EventNamePrefix;
            m_status->EventNamePrefix.clear();
        }
    }
    ~TPrefixScope() {
        if (m_status != nullptr) {
            m_status->EventNamePrefix = m_saved;
        }
    }
    TPrefixScope(const TPrefixScope&) = delete;
    TPrefixScope& operator=(const TPrefixScope&) = delete;

private:
    TKS_Sts* m_status;
    std::string m_saved;
};

// The bean type of a registered template entry, or nullopt when the entry cannot serve the
// project. An inheritance item takes a catalogue template only when its file exists and a
// bean type only when its description exists (or it was renamed); a link item takes what the
// catalogues know.
std::optional<std::string> TemplateBeanType(std::string& entry, std::string_view folder,
                                            bool forInheritance) {
    const IBeanProject& project = BeanProject();
    // A template in the interface's own folder settles the matter before any catalogue is asked;
    // its bean type is read from its lines.
    if (auto lines = LoadTemplateLines("Beans\\" + std::string(folder) + entry + ".dev")) {
        return project.TemplateBeanType(*lines);
    }
    const bool catalogueFile = DataFiles().DataFileExistsInRoots("Templts\\" + entry + ".dev");
    // For an inheritance item, a catalogue record whose template file is absent is passed over and
    // the entry is tried as a bean type below. A link item accepts the record without the file.
    if (const auto templ = project.FindCatalogueTemplate(entry);
        templ.has_value() && (catalogueFile || !forInheritance)) {
        // A template bound to a CPU serves only a project whose target CPU is of that type; with
        // no target CPU it is refused. An empty CPU name binds it to nothing.
        const bool otherCpu = !templ->prphSettingsForCpu.empty() &&
                              (project.TargetCpu() == nullptr ||
                               project.TargetCpuType() != templ->prphSettingsForCpu);
        return otherCpu ? std::nullopt : std::optional(templ->baseDevice);
    }
    if (forInheritance) {
        // Reached when the file is there but the catalogue has no record of it: the entry is
        // refused, not taken for a bean type of the same name.
        if (catalogueFile) {
            return std::nullopt;
        }
        // The rename lookup runs only when no bean file of that name exists.
        if (BeanFileExists(entry) || CatalogueServices().ResolveRenamedBean(0, entry)) {
            return entry;
        }
        return std::nullopt;
    }
    // The outcome of the lookup is not used: the entry is returned either way, and UsableTemplates
    // drops it if the catalogue still does not know the type.
    if (!project.FindCatalogueBean(entry).has_value()) {
        (void)CatalogueServices().ResolveRenamedBean(0, entry);
    }
    return entry;
}

// The registered templates of the interface usable in the project, examined from the last,
// each with its index among the registered ones.
TPopupValues UsableTemplates(const TEnumSpec& spec, std::string_view interfaceName,
                             bool forInheritance) {
    const IBeanProject& project = BeanProject();
    const std::string folder = InterfaceFolder(interfaceName);
    TPopupValues kept;
    // Entries are examined from the back but inserted at the front, so the result keeps the
    // registered order.
    for (auto it = spec.Items.rbegin(); it != spec.Items.rend(); ++it) {
        // Works on a copy, because the entry is passed on by reference and may be shortened below,
        // while the registered list has to stay as it is.
        std::string entry = *it;
        const std::optional<std::string> type = TemplateBeanType(entry, folder, forInheritance);
        if (!type.has_value()) {
            continue;
        }
        // Drops entries whose type the catalogue does not know, and types limited to one instance
        // when the project already holds that instance.
        const auto bean = project.FindCatalogueBean(*type);
        if (!bean.has_value() ||
            (!bean->oneInstanceKey.empty() && project.OneInstanceHeld(bean->oneInstanceKey))) {
            continue;
        }
        // An entry equal to its own type is a bare bean type and not a template. With family
        // variants it is offered under the part before the underscore, so "Init_A" is listed as
        // "Init".
        if (forInheritance && bean->hasFamilyVariants && entry == *type) {
            entry = CutAtUnderscore(entry);
        }
        kept.values.insert(kept.values.begin(), entry);
        // The distance to the reverse end counts from 1 at the front, hence the minus one. With
        // four registered entries the last gives 4 - 1 = 3 and the first 1 - 1 = 0. Both vectors
        // must grow together so that each value keeps its index.
        kept.specIndices.insert(kept.specIndices.begin(),
                                static_cast<int>(spec.Items.rend() - it) - 1);
    }
    return kept;
}

} // namespace

// --- TInhrItem -------------------------------------------------------------------------------

TInhrItem::TInhrItem(TInspList* owner) : TEnumItem(owner) {
    TInhrItem::init();
}

TInhrItem::~TInhrItem() = default;

std::string_view TInhrItem::className() const {
    return "TInhrItem";
}

// The base sets its defaults first and the lines after it override them, so the order matters.
void TInhrItem::init() {
    TEnumItem::init();
    setEditLine(false);
    setImageIndex2(NextImage);
    setStatusSign(InheritSign);
    setGetTextValueIndex(false);
}

// Accepts null or an inheritance spec. Anything else throws before the base is touched, so the
// current spec stays in place.
void TInhrItem::setTypeSpec(TTypeSpec* spec) {
    if (spec != nullptr && dynamic_cast<TInhrSpec*>(spec) == nullptr) {
        throw std::runtime_error("Invalid class typecast");
    }
    TEnumItem::setTypeSpec(spec);
}

void TInhrItem::setTypeSpecName(std::string_view name) {
    const std::string resolved = ResolveInterfaceName(*this, name);
    // The interface file is loaded before the lookup, because the type spec is searched for under
    // the resolved name right after.
    LoadInterfaceQuietly(resolved);
    if (!resolved.empty() && FindTypeSpec(resolved) == nullptr) {
        // Reported like any unknown type, but without raising: the rest of the bean still loads.
        showUnknownTypeSpec(resolved);
        setTypeSpec(nullptr);
        return;
    }
    TEnumItem::setTypeSpecName(resolved);
}

// The value is the device name of the owned bean, not the chosen entry; without a bean it is
// empty.
std::string TInhrItem::getTextValue() const {
    return m_inheritedBean != nullptr ? m_inheritedBean->GetDeviceName() : std::string();
}

std::string TInhrItem::getDisplayText() const {
    std::string text = TEnumItem::getDisplayText();
    const std::string folder = InterfaceFolder(typeSpecName());
    // Only a name that is no template in either folder but does have a bean file goes on to be
    // shortened. A template name is shown in full, even when it contains an underscore.
    if (text.empty() || DataFiles().DataFileExistsInRoots("Beans\\" + folder + text + ".dev") ||
        DataFiles().DataFileExistsInRoots("Templts\\" + text + ".dev") || !BeanFileExists(text)) {
        return text;
    }
    const auto bean = BeanProject().FindCatalogueBean(text);
    return bean.has_value() && bean->hasFamilyVariants ? CutAtUnderscore(text) : text;
}

TPopupValues TInhrItem::getItems() const {
    const TEnumSpec* const spec = enumSpec();
    return spec != nullptr ? UsableTemplates(*spec, typeSpecName(), true) : TPopupValues{};
}

// Leaves the item without a bean and without a selected entry, and has the owner's node refreshed.
// It is the common way out when creation fails or the interface is not met.
void TInhrItem::dropInheritedBean() {
    m_inheritedBean.reset();
    // The item's own setting is remembered, because deletion is allowed only for the length of the
    // index reset.
    const bool canDelete = this->canDelete();
    setCanDelete(true);
    setIndex(-1);
    setCanDelete(canDelete);
    if (TComp* owner = BeanOfItem(*this); owner != nullptr) {
        BeanProject().RequestNodeRefresh(*owner);
    }
}

// Replaces the owned bean by one for the current text. The old bean is destroyed first, so on any
// failure the item ends up with none. The order is: find the source, refuse self-inheritance,
// create and name, take ownership, align enabling and speed modes with the owner, then apply the
// interface.
void TInhrItem::createInheritedBean() {
    m_inheritedBean.reset();
    const std::string name = getText();
    if (name.empty()) {
        return;
    }
    const std::optional<TLines> lines = TemplateLines(InterfaceFolder(typeSpecName()), name);
    // Neither a template nor a bean type goes by this name. The selection is cleared only when an
    // entry is selected; at index -1 there is nothing to clear.
    if (!lines.has_value() && !BeanFileExists(name)) {
        if (index() >= 0) {
            dropInheritedBean();
        }
        return;
    }
    TComp* const owner = BeanOfItem(*this);
    IBeanProject& project = BeanProject();
    // For a template the type comes from its lines; otherwise the entry is itself the type.
    const std::string type = lines.has_value() ? project.TemplateBeanType(*lines) : name;
    if (owner != nullptr) {
        // Climbs from the owner through the item that holds it to the bean above, comparing types.
        // If A holds B and B now asks for type A, the first step compares B and the second finds
        // A, so the request is refused. Without this, creating beans could nest without end.
        const TComp* above = owner;
        // Reaching the depth limit only ends the climb; it does not refuse the bean.
        for (int depth = 0; above != nullptr && depth < MaxInheritanceDepth; ++depth) {
            if (SameText(above->GetTypeName(), type)) {
                ShowMessageBox(ERROR, SelfInheritanceMessage(type));
                dropInheritedBean();
                return;
            }
            const TInspItem* const holder = above->KindFlag() ? above->InheritItem() : nullptr;
            above = holder != nullptr ? BeanOfItem(*holder) : nullptr;
        }
    }
    std::unique_ptr<TComp> bean;
    if (lines.has_value()) {
        bean = project.AddBeanFromTemplateLines(*lines, "Inhr");
        // A template can bring the placeholder name along, which has to become unique; any other
        // name is kept.
        if (bean != nullptr && bean->GetDeviceName() == InheritedBeanName) {
            bean->AssignUniqueName(m_inhrBeanBaseName);
        }
    } else {
        bean = project.CreateInheritedBean(name, *this);
        if (bean != nullptr) {
            // Set before the bean is named and its initialization script runs, so both already
            // find it marked as inherited and tied to this item. The lines after the branches set
            // the same for beans made from a template.
            bean->SetKindFlag(true);
            bean->SetInheritItem(this);
            const TKS_Sts* const sts = status();
            // While a project loads or beans are pasted the name is built from the neutral base
            // "Inhr", otherwise from the item's own base name.
            const bool quiet =
                ItemOwner().IsProjectLoading(sts) || (sts != nullptr && sts->PastingBeans);
            bean->AssignUniqueName(quiet ? std::string_view("Inhr") : m_inhrBeanBaseName);
            if (IItemBean* services = ItemBeanOf(bean.get()); services != nullptr) {
                services->RunChangeScriptFile("BeanInitialization");
            }
        }
    }
    if (bean == nullptr) {
        dropInheritedBean();
        return;
    }
    // From here on the item owns the bean, and a refusal by the interface destroys it through
    // dropInheritedBean.
    m_inheritedBean = std::move(bean);
    m_inheritedBean->SetKindFlag(true);
    m_inheritedBean->SetInheritItem(this);
    IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    IItemBean* const ownerServices = ItemBeanOf(owner);
    if (ownerServices != nullptr) {
        // The owner takes over a pending check of its new bean; the flag is only raised here, not
        // cleared.
        if (services != nullptr && services->NeedsCheck()) {
            ownerServices->SetNeedsCheck(true);
        }
        ownerServices->CollectLinkItems();
    }
    // The bean is enabled only when both the owner and this item are; a missing owner does not
    // hold it back.
    m_inheritedBean->SetEnabled((owner == nullptr || owner->GetEnabled()) && isEnabled());
    if (services != nullptr && services->PropertyList() != nullptr) {
        std::vector<TInspItem*> items;
        services->PropertyList()->CollectItems(items, false);
        for (TInspItem* item : items) {
            // Speed items that can enable their items become read-only, because the owner decides
            // the speed modes of its inherited bean. "SlowSpeed" is found at position 2 and so
            // copies the owner's mode 2.
            const auto speed = std::find(SpeedSymbols.begin(), SpeedSymbols.end(), item->symbol());
            if (speed != SpeedSymbols.end() && item->canEnableItems()) {
                const int mode = static_cast<int>(speed - SpeedSymbols.begin());
                item->setReadOnly(true);
                if (owner != nullptr) {
                    m_inheritedBean->SetSpeedModeEnabled(mode, true);
                    m_inheritedBean->SetSpeedModeEnabled(mode, owner->IsSpeedModeEnabled(mode));
                }
            }
            // The device name is assigned by the code above, so the user must not edit it in the
            // inspector.
            if (item->symbol() == "DeviceName") {
                item->setReadOnly(true);
                item->setUserReadOnly(true);
            }
        }
    }
    // On a refusal the bean is already gone and the item reset, so nothing after this may run.
    if (!applyInterface(*m_inheritedBean, name)) {
        return;
    }
    if (m_inheritedBean->GetEnabled()) {
        project.EnableDisableBean(*m_inheritedBean, true);
    }
    // Runs last, because the owner can judge its interfaces only after the methods and events are
    // linked.
    if (ownerServices != nullptr) {
        ownerServices->CheckInheritedInterface();
    }
}

// Applies each method and event entry of the interface to the owned bean. When it returns false
// the bean has been destroyed, so the reference passed in must not be used afterwards.
bool TInhrItem::applyInterface(TComp& bean, const std::string& templateName) {
    const std::string interfaceName = typeSpecName();
    const TInterfaceObject* const object = FindInterface(interfaceName);
    // With no known interface there is nothing to demand, and the bean is kept.
    if (object == nullptr) {
        return true;
    }
    m_hasOwnerModes = object->HasOwnerModes;
    TComp* const owner = BeanOfItem(*this);
    // The message is built before the bean is dropped, because its text reads the bean's type
    // name.
    auto refuse = [&](std::string_view kind, const std::string& name) {
        ShowMessageBox(INTERNAL_ERROR, "Bean template " + templateName + " [" + bean.GetTypeName() +
                                           "] does not support the interface (" + interfaceName +
                                           "). " + std::string(kind) + " " + Quoted(name) +
                                           " not found.");
        dropInheritedBean();
        return false;
    };
    // Only informs the user: the entry is still processed and the bean is kept. An owner without
    // any items of that kind gives no message.
    auto missingPublished = [&](std::string_view kind, const std::string& name, bool events) {
        const bool ownerHasIt =
            events ? FindBeanEvent(owner, name) != nullptr : FindBeanMethod(owner, name) != nullptr;
        if (owner != nullptr && HasItems(*owner, events) && !ownerHasIt) {
            ShowMessageBox(ERROR, "Bean does not contain PUBLISHED " + std::string(kind) + " " +
                                      Quoted(name) + ", which is included in the interface " +
                                      Quoted(interfaceName));
        }
    };
    for (auto it = object->Methods.rbegin(); it != object->Methods.rend(); ++it) {
        const std::string& name = it->name;
        // An entry's value packs the mode into the low byte and the scope into the bits above it:
        // 0x0106 is mode 6 with scope 1.
        const auto mode = static_cast<std::uint8_t>(it->value & 0xFF);
        const auto scope = static_cast<TMthdEvntScope>(it->value >> 8);
        TMthdItem* const item = MethodByName(bean, name);
        if (item == nullptr) {
            // Modes 0, 2 and 4 demand that the bean has the method. With any other mode its
            // absence is tolerated.
            if (mode == 0 || mode == 2 || mode == 4) {
                return refuse("Method", name);
            }
            // The optional method is absent, so the owner's method of the same name is set to
            // never selected: the inherited bean has nothing to back it.
            if (IsInheritedScope(scope) && mode == 6 && owner != nullptr) {
                if (TMthdItem* own = MethodByName(*owner, name); own != nullptr) {
                    own->setSelected(TSelection::Never);
                }
            }
            continue;
        }
        if (IsInheritedScope(scope)) {
            missingPublished("method", name, false);
            item->linkDescendant(owner, scope);
            item->setInterfaceRequirement(2);
        }
        // Modes 2, 4 and 6 raise the requirement to 2 and record the mode for the owner. Mode 0
        // records its mode only if the requirement is already 2, for example through the
        // non-private scope just above; a private mode 0 method otherwise gets requirement 1 and
        // no recorded mode.
        if (mode == 2 || mode == 4 || mode == 6) {
            item->setInterfaceRequirement(2);
            item->setModeForBean(owner, mode);
        } else if (item->interfaceRequirement() == 2) {
            item->setModeForBean(owner, mode);
        } else {
            item->setInterfaceRequirement(1);
        }
    }
    // Events follow the same rules as methods. A refusal here drops the bean even though its
    // methods were already linked.
    for (auto it = object->Events.rbegin(); it != object->Events.rend(); ++it) {
        const std::string& name = it->name;
        const auto mode = static_cast<std::uint8_t>(it->value & 0xFF);
        const auto scope = static_cast<TMthdEvntScope>(it->value >> 8);
        auto* const item = dynamic_cast<TEvntItem*>(FindBeanEvent(&bean, name));
        if (item == nullptr) {
            if (mode == 0 || mode == 2 || mode == 4) {
                return refuse("Event", name);
            }
            if (IsInheritedScope(scope) && mode == 6) {
                if (auto* own = dynamic_cast<TEvntItem*>(FindBeanEvent(owner, name))) {
                    own->setSelected(TSelection::Never);
                }
            }
            continue;
        }
        if (IsInheritedScope(scope)) {
            missingPublished("event", name, true);
            item->linkDescendant(owner, scope);
            item->setInterfaceRequirement(2);
        }
        if (mode == 2 || mode == 4 || mode == 6) {
            item->setInterfaceRequirement(2);
            item->setModeForBean(owner, mode);
        } else if (item->interfaceRequirement() == 2) {
            item->setModeForBean(owner, mode);
        } else {
            item->setInterfaceRequirement(1);
        }
    }
    return true;
}

ITemplateBean* TInhrItem::SourceBean() const {
    return m_inheritedBean.get();
}

// Creates the first registered entry's bean for an item that has none yet. While a change script
// runs it returns before clearing m_needsCreation, so a later notification tries again.
void TInhrItem::createInitially() {
    TKS_Sts* const sts = status();
    if (sts != nullptr && sts->RunningChangeScript != 0) {
        return;
    }
    TComp* const owner = BeanOfItem(*this);
    // The owner's evaluation is held off while its bean is being made. The previous value is
    // restored afterwards, so a call made inside another held-off stretch does not end that one.
    const bool noEvaluation = owner != nullptr && owner->m_noEvaluation;
    if (owner != nullptr) {
        owner->m_noEvaluation = true;
    }
    m_needsCreation = false;
    const int before = index();
    const TEnumSpec* const spec = enumSpec();
    if (spec != nullptr && !spec->Items.empty()) {
        setIndex(0);
    }
    // Skips the rebuild only when entry 0 was selected before and its bean still exists. Going
    // from -1 to 0, or having index 0 without a bean, goes through changed().
    if (!(before == 0 && m_inheritedBean != nullptr && index() == 0)) {
        changed();
    }
    if (owner != nullptr) {
        owner->m_noEvaluation = noEvaluation;
    }
    if (BeanProject().AutoConnectBean() && m_inheritedBean != nullptr &&
        !ItemOwner().IsProjectLoading(sts)) {
        BeanProject().AssignPeripheralsToBean(*m_inheritedBean);
    }
}

// Drops the old bean, tries to make the one for the new value, and only then lets the base react,
// so the base handling runs with the final state in place.
void TInhrItem::changed() {
    if (m_inheritedBean != nullptr) {
        m_inheritedBean.reset();
        if (TComp* owner = BeanOfItem(*this); owner != nullptr) {
            BeanProject().RequestNodeRefresh(*owner);
        }
    }
    try {
        createInheritedBean();
    } catch (const std::runtime_error&) {
        // A bean that cannot be made leaves the item without one; its check reports the state.
        m_inheritedBean.reset();
    }
    TEnumItem::changed();
}

void TInhrItem::itemChanged(TInspItem* item) {
    TEnumItem::itemChanged(item);
    // Only the call without an item goes on; a notification about one particular item ends with
    // the base handling.
    if (item != nullptr) {
        return;
    }
    bool created = false;
    // Creation put off by loadItem happens here, once the item is enabled. createInitially clears
    // the flag, so a failed attempt is not repeated at every notification.
    if (m_needsCreation && m_inheritedBean == nullptr && isEnabled()) {
        createInitially();
        created = m_inheritedBean != nullptr;
    }
    if (m_inheritedBean == nullptr) {
        return;
    }
    const TComp* const owner = BeanOfItem(*this);
    const bool enabled = (owner == nullptr || owner->GetEnabled()) && isEnabled();
    bool stateChanged = false;
    // The owned bean follows the owner and this item: if either is disabled, so is the bean. The
    // project is called only on an actual difference.
    if (enabled != m_inheritedBean->GetEnabled()) {
        BeanProject().EnableDisableBean(*m_inheritedBean, enabled);
        stateChanged = true;
    }
    // Shared beans are chosen only for a bean just created or just switched on, not at each
    // notification, and not during a project load.
    if ((created || stateChanged) && enabled && !ItemOwner().IsProjectLoading(status())) {
        if (IItemBean* services = ItemBeanOf(m_inheritedBean.get()); services != nullptr) {
            services->ChooseMissingSharedBeans();
        }
    }
}

void TInhrItem::check() {
    TEnumItem::check();
    // Without an interface nothing further can be judged, so this error ends the check.
    if (typeSpecName().empty()) {
        setError("Error in interface (not specified, not found or bad format)");
        return;
    }
    if (m_inheritedBean == nullptr) {
        return;
    }
    IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    const IItemBean* const ownerServices = ItemBeanOf(BeanOfItem(*this));
    if (services != nullptr) {
        // During the owner's own checking run the inherited bean only has its rules checked, with
        // its checking flag raised around the call. Outside such a run it goes through its full
        // check.
        if (ownerServices != nullptr && ownerServices->Checking()) {
            services->SetChecking(true);
            (void)m_inheritedBean->CheckRules();
            services->SetChecking(false);
            if ((m_inheritedBean->ErrorFlags() & 0x20) != 0 && m_inheritedBean->GetEnabled()) {
                m_inheritedBean->SetImageIndex(1);
            }
        } else {
            services->Check();
        }
    }
    // The mask ignores bits 0x02 and 0x04: flags of 0x06 raise no error here, while 0x08 does.
    // Nothing is reported while the project loads.
    if (!ItemOwner().IsProjectLoading(status()) && (m_inheritedBean->GetErrorFlags() & 0xF9) != 0) {
        setError(InheritedSettingsError);
    }
}

// The symbol gets the bean's device name. It joins the symbol list only if the bean's module is to
// be generated.
void TInhrItem::makeDefines() {
    if (symbol().empty() || m_inheritedBean == nullptr) {
        return;
    }
    defineSymbol(symbol(), getTextValue());
    if (!m_inheritedBean->m_notGenerateBeanModule) {
        addToListSymbol("InhrSymbolList", symbol());
    }
}

int TInhrItem::action(IInspectorBox* box, int code, int x, int y) {
    if (code == TActionCode::NameDoubleClick) {
        // The new state takes effect when the rows are rebuilt: addItemsForDisplay reads the flag
        // and adds or leaves out the bean's properties.
        m_showInheritedProperties = !m_showInheritedProperties;
        return TActionResult::RebuildRows;
    }
    if (code == TActionCode::ValueDoubleClick || code == TActionCode::Button2 ||
        code == TActionCode::Enter || code == TActionCode::AltRight) {
        if (m_inheritedBean == nullptr) {
            ItemBeep(status());
            return TActionResult::None;
        }
        // The inspector window moves to the inherited bean only if it is showing the list this
        // item belongs to. An action in a box showing another list leaves the window where it is.
        if (box != nullptr && InspectorWindow().ShownList() == getRootList()) {
            InspectorWindow().InspectComponent(*m_inheritedBean);
        }
        return TActionResult::RebuildRows;
    }
    return TEnumItem::action(box, code, x, y);
}

void TInhrItem::addItemsForDisplay(int level, std::vector<TInspItem*>& rows,
                                   std::vector<int>& depths, int depth, bool mirrored,
                                   unsigned flags) {
    // The item's own row comes first; the inherited bean's properties follow one level deeper.
    TEnumItem::addItemsForDisplay(level, rows, depths, depth, mirrored, flags);
    IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    TInspList* const props = services != nullptr ? services->PropertyList() : nullptr;
    if (props == nullptr) {
        return;
    }
    if (!m_showInheritedProperties) {
        // A collapsed list is detached from the box, so properties that have no rows do not stay
        // tied to it.
        props->SetInspectorBox(nullptr);
        return;
    }
    props->SetInspectorBox(list() != nullptr ? list()->InspectorBox() : nullptr);
    props->AddToDisplayAtLevel(level, rows, depths, depth + 1, mirrored, flags);
}

void TInhrItem::setInspectorBox(IInspectorBox* box) {
    TEnumItem::setInspectorBox(box);
    IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    if (TInspList* props = services != nullptr ? services->PropertyList() : nullptr) {
        // Follows the same rule as addItemsForDisplay: only an expanded list is attached to the
        // box.
        props->SetInspectorBox(m_showInheritedProperties ? box : nullptr);
    }
}

// Both the item's own settings and those of the inherited bean are applied, and the larger result
// is reported. Without a bean its part counts as 0.
int TInhrItem::autoconnect(int a, int b, int c, int d) {
    const int base = TEnumItem::autoconnect(a, b, c, d);
    IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    const int own = services != nullptr ? services->ApplySettings(a, b, c, d) : 0;
    return std::max(base, own);
}

std::string TInhrItem::getShowHint(bool& html) const {
    return InterfaceHint(*this, TEnumItem::getShowHint(html), html);
}

void TInhrItem::loadItem(const TLines& lines, int& cursor) {
    TEnumItem::loadItem(lines, cursor);
    m_inhrBeanBaseName = ReadStrField(lines, cursor, "InhrBeanBaseName", m_inhrBeanBaseName);
    // Repeated after the base load, so that the setting from init() holds whatever the base has
    // read.
    setGetTextValueIndex(false);
    // Loading the description makes no bean. That waits for loadState or for the first
    // notification with the item enabled, by which time the owner's state can have its say.
    m_needsCreation = true;
}

void TInhrItem::saveItem(TLines& lines) const {
    TEnumItem::saveItem(lines);
    WriteStrField(lines, "InhrBeanBaseName", m_inhrBeanBaseName);
}

void TInhrItem::loadState(const TLines& lines, int& cursor) {
    TEnumItem::loadState(lines, cursor);
    const std::string chosen = ReadStrField(lines, cursor, "RegCompType", getText());
    setText(chosen);
    // Setting the text may have left the item without a bean, for instance when the text did not
    // change, so creation is forced here. The nested block can only be read into an existing bean.
    if (m_inheritedBean == nullptr && !getText().empty()) {
        changed();
    }
    // Looks ahead on a copy, so the cursor stays put when no nested block follows.
    int probe = cursor;
    if (m_inheritedBean == nullptr) {
        // The block was saved but no bean could be made for it. It has to be stepped over, or the
        // items after this one would read their state from inside it.
        if (NextSectionName(lines, probe) == BlockStart && list() != nullptr) {
            (void)list()->SkipNestedStates(lines, cursor, false);
        }
        return;
    }
    loadInheritedBlock(lines, cursor);
}

void TInhrItem::loadInheritedBlock(const TLines& lines, int& cursor) {
    TKS_Sts* const sts = status();
    // Either the section or a template name at the cursor is enough to read the nested state.
    const bool found = FindSection(lines, cursor, BlockStart);
    const std::string templateName = ReadStrFieldIfAt(lines, cursor, "TemplateNameOfInterface", "");
    if (!templateName.empty()) {
        setText(templateName);
    }
    // Fetched only after the text was set, because that may have replaced the bean.
    IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    if ((found || !templateName.empty()) && m_inheritedBean != nullptr && services != nullptr) {
        const bool loadingComponent = sts != nullptr && sts->LoadingComponent;
        // The current number is the default, so a missing field changes nothing; a stored 0 is
        // ignored as well. While a component is being loaded the bean keeps the number it has.
        const std::int64_t number =
            ReadInt64Field(lines, cursor, "InhrBeanCompNumb", m_inheritedBean->CompNumb());
        if (!loadingComponent && number > 0 && number != m_inheritedBean->CompNumb()) {
            services->SetComponentNumber(static_cast<std::uint32_t>(number));
        }
        // The nested lists must load without the outer bean's event name prefix, which comes back
        // when this block ends.
        const TPrefixScope prefix(sts);
        if (services->PropertyList() != nullptr) {
            services->PropertyList()->LoadState(lines, cursor);
        }
        // The search stops at the block's end. A bean saved without methods therefore does not
        // pick up a Methods section that belongs to whatever follows.
        if (FindSectionUntil(lines, cursor, "Methods", MaxSectionsAhead, BlockEnd) &&
            services->MethodList() != nullptr) {
            services->MethodList()->LoadState(lines, cursor);
        }
        if (FindSectionUntil(lines, cursor, "Events", MaxSectionsAhead, BlockEnd) &&
            services->EventList() != nullptr) {
            services->EventList()->LoadState(lines, cursor);
        }
        if (loadingComponent) {
            // The project names the bean after the whole component has loaded.
            m_inheritedBean->SetDeviceName(InheritedBeanName);
        }
    }
    // Moves to the end marker even when some or all of the parts were not read, so the next item
    // starts in the right place.
    if (found) {
        (void)FindSectionUntil(lines, cursor, BlockEnd, MaxSectionsAhead, "");
    }
}

void TInhrItem::saveState(TLines& lines) const {
    TEnumItem::saveState(lines);
    // Written with or without a bean, because loadState reads the choice from here and creates the
    // bean from it before the nested block.
    WriteStrField(lines, "RegCompType", getText());
    const IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    if (m_inheritedBean == nullptr || services == nullptr) {
        return;
    }
    // The order below has to match loadInheritedBlock: template name, number, properties, methods,
    // events. Empty method and event lists are left out, which the loader's bounded searches allow
    // for.
    WriteSection(lines, BlockStart, true);
    WriteStrField(lines, "TemplateNameOfInterface", getText());
    WriteCardinalField(lines, "InhrBeanCompNumb", m_inheritedBean->CompNumb());
    if (services->PropertyList() != nullptr) {
        services->PropertyList()->SaveState(lines);
    }
    if (services->MethodList() != nullptr && services->MethodList()->GetCount() > 0) {
        WriteSection(lines, "Methods", true);
        services->MethodList()->SaveState(lines);
    }
    if (services->EventList() != nullptr && services->EventList()->GetCount() > 0) {
        WriteSection(lines, "Events", true);
        services->EventList()->SaveState(lines);
    }
    WriteSection(lines, BlockEnd, false);
}

void TInhrItem::loadStateFromStorage(TAbstractStorage& storage) {
    TEnumItem::loadStateFromStorage(storage);
    setText(storage.ReadString("RegCompType", getText()));
    // As in the text form, the bean has to exist before its nested state can be read.
    if (m_inheritedBean == nullptr && !getText().empty()) {
        changed();
    }
    IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    if (m_inheritedBean == nullptr || services == nullptr) {
        // No bean to receive the nested state, so it is skipped and the storage is left ready for
        // the next item.
        if (list() != nullptr) {
            (void)list()->SkipNestedStatesInStorage(storage);
        }
        return;
    }
    if (!storage.FindSection(BlockStart)) {
        return;
    }
    const std::string templateName = storage.ReadStringIfAt("TemplateNameOfInterface", "");
    if (!templateName.empty()) {
        setText(templateName);
    }
    TKS_Sts* const sts = status();
    const bool loadingComponent = sts != nullptr && sts->LoadingComponent;
    const std::int64_t number =
        storage.ReadInt64IfAt("InhrBeanCompNumb", m_inheritedBean->CompNumb());
    if (!loadingComponent && number > 0 && number != m_inheritedBean->CompNumb()) {
        services->SetComponentNumber(static_cast<std::uint32_t>(number));
    }
    {
        // The inner braces bring the event name prefix back before the bean is renamed below.
        const TPrefixScope prefix(sts);
        // The lists follow each other without Methods and Events sections of their own, so this
        // order has to equal the one in saveStateToStorage.
        for (TInspList* part :
             {services->PropertyList(), services->MethodList(), services->EventList()}) {
            if (part != nullptr) {
                part->LoadStateFromStorage(storage);
            }
        }
    }
    if (loadingComponent) {
        m_inheritedBean->SetDeviceName(InheritedBeanName);
    }
    (void)storage.SkipToSectionEnd("", BlockStart);
}

void TInhrItem::saveStateToStorage(TAbstractStorage& storage) const {
    TEnumItem::saveStateToStorage(storage);
    storage.WriteString("RegCompType", getText());
    const IItemBean* const services = ItemBeanOf(m_inheritedBean.get());
    if (m_inheritedBean == nullptr || services == nullptr) {
        return;
    }
    storage.BeginSection(BlockStart, true);
    storage.WriteString("TemplateNameOfInterface", getText());
    storage.WriteCardinal("InhrBeanCompNumb", m_inheritedBean->CompNumb());
    // Empty lists are written too, unlike in the text form, because no section names tell the
    // loader which list comes next.
    for (const TInspList* part :
         {services->PropertyList(), services->MethodList(), services->EventList()}) {
        if (part != nullptr) {
            part->SaveStateToStorage(storage);
        }
    }
    storage.EndSection("", BlockStart, false);
}

void TInhrItem::saveSimpleState(TAbstractStorage& storage) const {
    if (m_inheritedBean == nullptr) {
        TEnumItem::saveSimpleState(storage);
        return;
    }
    // The section name carries an XML attribute, so the type name is escaped; the section is
    // closed under the bare element name.
    storage.BeginSection("inhrbean type=\"" + XmlCharRefs(m_inheritedBean->GetTypeName()) + "\"",
                         false);
    m_inheritedBean->SaveSimpleState(storage);
    storage.EndSection("", "inhrbean", false);
}

// --- TInhrLinkItem ---------------------------------------------------------------------------

TInhrLinkItem::TInhrLinkItem(TInspList* owner) : TVrntItem(owner) {
    TInhrLinkItem::init();
    // Pairs with the destructor, which takes the item off the project's list of link items again.
    BeanProject().RegisterLinkItem(*this);
}

TInhrLinkItem::~TInhrLinkItem() {
    // The shared bean belongs to the project and outlives this item, so the modes recorded in it
    // for this owner are withdrawn here. The call comes first, while the linked name can still be
    // looked up.
    removeInterfaceFromSharedBean(findLinkedBean(), BeanOfItem(*this));
    BeanProject().UnregisterLinkItem(*this);
}

std::string_view TInhrLinkItem::className() const {
    return "TInhrLinkItem";
}

void TInhrLinkItem::init() {
    TVrntItem::init();
    setEditLine(false);
    setImageIndex2(InhrMoreImage);
    setStatusSign(InheritSign);
}

void TInhrLinkItem::setTypeSpec(TTypeSpec* spec) {
    if (spec != nullptr && dynamic_cast<TInhrSpec*>(spec) == nullptr) {
        throw std::runtime_error("Invalid class typecast");
    }
    TVrntItem::setTypeSpec(spec);
}

void TInhrLinkItem::setTypeSpecName(std::string_view name) {
    const std::string resolved = ResolveInterfaceName(*this, name);
    LoadInterfaceQuietly(resolved);
    const TInterfaceObject* const object = FindInterface(resolved);
    // When events from shared beans are switched off, an interface that has events is refused with
    // a beep, and the item keeps its previous interface and mode flags.
    if (!BeanProject().EventFromSharedBeansEnabled() && object != nullptr &&
        !object->Events.empty()) {
        ItemBeep(status());
        return;
    }
    if (!resolved.empty() && FindTypeSpec(resolved) == nullptr) {
        showUnknownTypeSpec(resolved);
        setTypeSpec(nullptr);
    } else {
        TVrntItem::setTypeSpecName(resolved);
    }
    // An interface that was not found clears both flags, so none stay behind from an earlier one.
    m_hasOwnerModes = object != nullptr && object->HasOwnerModes;
    m_hasOptionalModes = object != nullptr && object->HasOptionalModes;
}

ITemplateBean* TInhrLinkItem::SourceBean() const {
    return findLinkedBean();
}

// The link is kept only as a device name and looked up afresh at each call, so a bean that was
// renamed, removed or disabled is simply not found. The owner is skipped, and of several beans
// with the name the last in the project wins.
TComp* TInhrLinkItem::findLinkedBean() const {
    const TComp* const owner = BeanOfItem(*this);
    const std::vector<TComp*> beans = BeanProject().ProjectBeans();
    for (auto it = beans.rbegin(); it != beans.rend(); ++it) {
        if (*it != owner && (*it)->GetEnabled() && (*it)->GetDeviceName() == value()) {
            return *it;
        }
    }
    return nullptr;
}

bool TInhrLinkItem::namesOwner(std::string_view text) const {
    const TComp* const owner = BeanOfItem(*this);
    return owner != nullptr && !text.empty() && owner->GetDeviceName() == text;
}

void TInhrLinkItem::setText(std::string_view text) {
    if (text == value()) {
        return;
    }
    // A bean cannot serve its own interface: its methods and events would become their own
    // ancestors.
    if (namesOwner(text)) {
        ItemBeep(status());
        ShowMessageBox(ERROR, SelfInheritanceMessage(text));
        return;
    }
    // Must run before the new text is stored, because the old bean is found through the current
    // value. Once the text is set, the same lookup finds the new bean.
    removeInterfaceFromSharedBean(findLinkedBean(), BeanOfItem(*this));
    TVrntItem::setText(text);
    applyInterfaceToSharedBean();
}

std::string TInhrLinkItem::getTextValue() const {
    const TComp* const linked = findLinkedBean();
    if (hasError() || linked == nullptr) {
        return {};
    }
    const IItemBean* const services = ItemBeanOf(linked);
    const std::string templateName = services != nullptr ? services->TemplateName() : "";
    const auto templates = getTemplates();
    // The template name is shown only if this interface can use it; otherwise the bean's type name
    // stands in. With an error or without a linked bean the text is empty.
    if (!templateName.empty() && templates.has_value() &&
        std::find(templates->begin(), templates->end(), templateName) != templates->end()) {
        return templateName;
    }
    return linked->GetTypeName();
}

TPopupValues TInhrLinkItem::getItems() const {
    const auto* const spec = dynamic_cast<const TInhrSpec*>(typeSpec());
    if (spec == nullptr) {
        return TVrntItem::getItems();
    }
    TPopupValues out;
    out.values = BeanProject().ListBeansForInterface(InterfaceFolder(typeSpecName()), spec->Items,
                                                     BeanOfItem(*this));
    return out;
}

std::optional<std::vector<std::string>> TInhrLinkItem::getTemplates() const {
    const auto* const spec = dynamic_cast<const TInhrSpec*>(typeSpec());
    // No value means the item has no interface spec; an empty vector means there is a spec but
    // none of its templates fits the project. Callers test for both.
    if (spec == nullptr) {
        return std::nullopt;
    }
    return UsableTemplates(*spec, typeSpecName(), false).values;
}

TComp* TInhrLinkItem::createBean(std::string_view templateName, bool flag) {
    const std::string local =
        "Beans\\" + InterfaceFolder(typeSpecName()) + std::string(templateName) + ".dev";
    // Keeps Rebuilding set until the method returns, including the early return when no bean was
    // made.
    const TRebuildingScope rebuilding(status());
    TComp* const bean = BeanProject().AddSharedBean(
        templateName, DataFiles().DataFileExistsInRoots(local) ? local : "", flag);
    if (bean == nullptr) {
        return nullptr;
    }
    // Clears the value through the base so that setText sees a change. If the item already held
    // "T1" and the new bean is also named "T1", setText would otherwise return before applying the
    // interface.
    TVrntItem::setText("");
    setText(bean->GetDeviceName());
    if (IItemBean* owner = ItemBeanOf(BeanOfItem(*this)); owner != nullptr) {
        owner->RunChangeScriptForItem(*this);
    }
    if (IItemBean* created = ItemBeanOf(bean); created != nullptr) {
        created->RunChangeScriptFile("");
    }
    return bean;
}

void TInhrLinkItem::removeInterfaceFromSharedBean(TComp* shared, TComp* owner) {
    if (shared == nullptr || owner == nullptr) {
        return;
    }
    // Sets the owner's mode to undefined on every method and event of the shared bean, whether or
    // not the interface had named it, so nothing depends on the interface still being loaded.
    for (TMthdItem* method : TypedItemsOf<TMthdItem>(shared, false)) {
        method->setModeForBean(owner, ModeUndefined);
    }
    for (TEvntItem* event : TypedItemsOf<TEvntItem>(shared, true)) {
        event->setModeForBean(owner, ModeUndefined);
    }
}

void TInhrLinkItem::applyInterfaceToSharedBean() {
    TComp* const shared = findLinkedBean();
    TComp* const owner = BeanOfItem(*this);
    if (shared == nullptr || owner == nullptr) {
        return;
    }
    // A disabled owner must not place demands on the shared bean, so its modes are withdrawn
    // instead of applied.
    if (!owner->GetEnabled()) {
        removeInterfaceFromSharedBean(shared, owner);
        return;
    }
    const std::string interfaceName = typeSpecName();
    const TInterfaceObject* const object = FindInterface(interfaceName);
    if (object == nullptr) {
        return;
    }
    // The shared bean belongs to the project, so a missing method or event only marks this item
    // with an error; the remaining entries are still applied.
    auto notSupported = [&](std::string_view kind, const std::string& name) {
        setError("Bean template " + value() + " [" + shared->GetTypeName() +
                 "] does not support the interface (" + interfaceName + "). " + std::string(kind) +
                 " " + Quoted(name) + " not found.");
    };
    auto missingPublished = [&](std::string_view kind, const std::string& name, bool events) {
        const bool ownerHasIt =
            events ? FindBeanEvent(owner, name) != nullptr : FindBeanMethod(owner, name) != nullptr;
        if (HasItems(*owner, events) && !ownerHasIt) {
            ShowMessageBox(ERROR, "Bean " + Quoted(owner->GetDisplayName()) +
                                      " does not contain PUBLISHED " + std::string(kind) + " " +
                                      Quoted(name) + ", which is included in the interface " +
                                      Quoted(interfaceName));
        }
    };
    for (auto it = object->Methods.rbegin(); it != object->Methods.rend(); ++it) {
        const auto mode = static_cast<std::uint8_t>(it->value & 0xFF);
        const auto scope = static_cast<TMthdEvntScope>(it->value >> 8);
        TMthdItem* const item = MethodByName(*shared, it->name);
        // An absent method under any mode other than 0, 2 or 4 is passed over, and unlike in
        // applyInterface the owner's own method is left as it is.
        if (item == nullptr) {
            if (mode == 0 || mode == 2 || mode == 4) {
                notSupported("Method", it->name);
            }
            continue;
        }
        if (IsInheritedScope(scope)) {
            missingPublished("method", it->name, false);
            item->linkDescendant(owner, scope);
        }
        // Each method found gets requirement 2 and its mode, whatever the scope; applyInterface
        // treats a private mode 0 entry more loosely.
        item->setInterfaceRequirement(2);
        item->setModeForBean(owner, mode);
    }
    for (auto it = object->Events.rbegin(); it != object->Events.rend(); ++it) {
        const auto mode = static_cast<std::uint8_t>(it->value & 0xFF);
        const auto scope = static_cast<TMthdEvntScope>(it->value >> 8);
        auto* const item = dynamic_cast<TEvntItem*>(FindBeanEvent(shared, it->name));
        if (item == nullptr) {
            if (mode == 0 || mode == 2 || mode == 4) {
                notSupported("Event", it->name);
            }
            continue;
        }
        if (IsInheritedScope(scope)) {
            missingPublished("event", it->name, true);
            item->linkDescendant(owner, scope);
        }
        item->setInterfaceRequirement(2);
        item->setModeForBean(owner, mode);
    }
    if (IItemBean* services = ItemBeanOf(owner); services != nullptr) {
        services->CheckInheritedInterface();
    }
}

void TInhrLinkItem::check() {
    TVrntItem::check();
    const auto* const spec = dynamic_cast<const TInhrSpec*>(typeSpec());
    const std::string text = value();
    if (text.empty()) {
        // Tells apart an item without an interface, an interface nobody has registered a bean for,
        // and a choice still to be made.
        if (spec == nullptr) {
            setError("Unassigned interface");
        } else {
            setError(spec->Items.empty() ? "Interface has no registered bean/template"
                                         : "Bean is not selected");
        }
        return;
    }
    if (namesOwner(text)) {
        setError(SelfInheritanceMessage(text));
        return;
    }
    const std::vector<std::string> usable = getItems().values;
    // The name is not among the beans on offer, so the loop finds out why. An enabled bean of that
    // name settles the message; a disabled one is only noted, because an enabled one may still
    // follow. With no bean of the name at all it is reported as unknown.
    if (std::find(usable.begin(), usable.end(), text) == usable.end()) {
        const std::vector<TComp*> beans = BeanProject().ProjectBeans();
        bool disabledOnly = false;
        for (auto it = beans.rbegin(); it != beans.rend(); ++it) {
            if ((*it)->GetDeviceName() != text) {
                continue;
            }
            if (!(*it)->GetEnabled()) {
                disabledOnly = true;
                continue;
            }
            const IItemBean* const services = ItemBeanOf(*it);
            const bool hasTemplate = services != nullptr && !services->TemplateName().empty();
            setError(
                hasTemplate
                    ? "Error in bean type, the bean/template is not registered in the interface"
                    : "Error in the bean type, unassigned template");
            return;
        }
        setError(disabledOnly ? "Bean is disabled" : "Unknown bean name");
        return;
    }
    // Applied again at each check, so the shared bean's items match the interface even if either
    // bean has changed since the name was set.
    applyInterfaceToSharedBean();
    const TComp* const shared = findLinkedBean();
    const TComp* const owner = BeanOfItem(*this);
    if (owner == nullptr || shared == nullptr) {
        return;
    }
    // The shared bean must be active in each speed mode the owner uses. If the owner is active in
    // mode 1 and the shared bean is not, the error names the "low" speed mode. The first gap ends
    // the check.
    for (int mode = 0; mode < 3; ++mode) {
        if (owner->IsActiveInSpeedMode(mode) && !shared->IsActiveInSpeedMode(mode)) {
            setError("Selected bean does not support " + std::string(SpeedWords[mode]) +
                     " speed mode");
            return;
        }
    }
}

void TInhrLinkItem::makeDefines() {
    if (symbol().empty()) {
        return;
    }
    // An unresolved link still defines its symbol, with an empty value, and still joins the symbol
    // list.
    defineSymbol(symbol(), findLinkedBean() != nullptr ? value() : std::string());
    addToListSymbol("InhrSymbolList", symbol());
}

int TInhrLinkItem::action(IInspectorBox* box, int code, int x, int y) {
    if (code == TActionCode::Button2) {
        // A bean the user creates here needs its own shared beans as well.
        return BeanProject().ChooseSharedBean(*this, true)
                   ? TActionResult::ValueChanged | TActionResult::Handled
                   : TActionResult::Handled;
    }
    const int result = TVrntItem::action(box, code, x, y);
    const auto templates = getTemplates();
    // The base did nothing with the button although templates exist, so the user is told how to
    // create a bean instead of seeing no reaction.
    if (result == TActionResult::None && code == TActionCode::Button1 && templates.has_value() &&
        !templates->empty()) {
        ShowMessageBox(ERROR, "There are no beans in the projects, which could be used for this "
                              "interface. Use button \"...\" to create a new bean from registered "
                              "templates.");
        return TActionResult::Handled;
    }
    return result;
}

void TInhrLinkItem::itemChanged(TInspItem* item) {
    TVrntItem::itemChanged(item);
    if (item != nullptr) {
        return;
    }
    const TComp* const owner = BeanOfItem(*this);
    // Nothing is chosen for a disabled item or owner, or when a linked bean is already found.
    if (!isEnabled() || (owner != nullptr && !owner->GetEnabled()) || findLinkedBean() != nullptr) {
        return;
    }
    const auto templates = getTemplates();
    // If a bean could be created from a template, the choice stays with the user.
    if (templates.has_value() && !templates->empty()) {
        return;
    }
    const std::vector<std::string> usable = getItems().values;
    // A single candidate is taken without asking; with none or several the item stays as it is and
    // check() reports it.
    if (usable.size() == 1) {
        setText(usable[0]);
    }
}

std::string TInhrLinkItem::getShowHint(bool& html) const {
    return InterfaceHint(*this, TInspItem::getShowHint(html), html);
}

// The item names registered here are the ones className() returns. Registration has to come before
// anything asks for these classes by name.
void RegisterInheritanceItemClasses() {
    RegisterItemClass("TInhrItem", MakeItemOfClass<TInhrItem>);
    RegisterItemClass("TInhrLinkItem", MakeItemOfClass<TInhrLinkItem>);
    RegisterTypeSpecClass("TInhrSpec", MakeTypeSpecOfClass<TInhrSpec>);
}

} // namespace ds
