/*
 * Builds a bean from its text description and afterwards answers for its names, items, state and
 * links to other beans. Create runs LoadDescription, which reads the file through loadBeanFile or
 * turns the bean into a placeholder, and ends in FinishCreation. Properties, methods and events
 * are three item lists the bean owns; loading fills them in that order with one line cursor, while
 * declarations are read in separate walks from the start of the file. Later questions search these
 * lists, and some results are kept until a list's layout stamp changes.
 */
#include "project/bean.h"

#include "project/bean_internal.h"

#include "project/evnt_item.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_windows.h"
#include "project/inhr_item.h"
#include "project/mthd_item.h"

#include "items/grup_items.h"
#include "items/i_catalogue_services.h"
#include "items/i_hw_resource_item.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/list_items.h"
#include "items/type_spec.h"

#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"

#include <stdexcept>
#include <utility>

namespace ds {

using namespace bean_detail;

namespace {

// The next section header after the cursor names name (letter case ignored); the cursor then
// stands after it.
bool TakeSection(const TLines& lines, int& cursor, std::string_view name) {
    // The search runs on a copy, so when another section comes next the cursor stays put and the
    // caller can try the next optional section from the same place.
    int probe = cursor;
    if (!SameText(NextSectionName(lines, probe), name)) {
        return false;
    }
    cursor = probe;
    return true;
}

// Blanks before the bracket are allowed, blanks after the closing one are not, and "[]" is no
// header because a name needs at least one character.
bool IsHeaderLine(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) {
        ++start;
    }
    line.remove_prefix(start);
    return line.size() > 2 && line.front() == '[' && line.back() == ']';
}

// A declaration template line as the macro processor is to see it; empty drops it.
std::string DeclarationLine(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) {
        ++start;
    }
    std::string text(line.substr(start));
    // The comment goes together with the blanks before it, so a line that holds nothing else
    // becomes empty and is dropped by the caller.
    if (const std::size_t comment = text.find("//"); comment != std::string::npos) {
        std::size_t end = comment;
        while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
            --end;
        }
        text.erase(end);
    }
    // A line that starts with "%" goes through as it stands; in any other line each "%" is
    // doubled. Thus "  int a%b; // rest" becomes "int a%%b;".
    if (!text.empty() && text.front() != '%') {
        std::string doubled;
        for (const char c : text) {
            doubled += c;
            if (c == '%') {
                doubled += '%';
            }
        }
        text = std::move(doubled);
    }
    return text;
}

// The name of the project's destination language (the language its target compiler is
// described for); empty while the project has none.
std::string ProjectLanguageName(const TKS_Sts* status) {
    if (status == nullptr || !status->Language.has_value() || status->Compiler == nullptr) {
        return {};
    }
    return status->Compiler->Language;
}

TMacroProcessor* Processor(TKS_Sts* status) {
    return status != nullptr ? status->MacroProcessor.get() : nullptr;
}

} // namespace

// An explicit kind index wins; with a negative one the type name decides between the unsupported
// kind and the first bean kind.
TBean::TBean(std::string_view typeName, TKS_Sts* owner, int kindIndex)
    : TComp(kindIndex >= 0                    ? kindIndex
            : typeName == UnsupportedBeanType ? CompKindUnsupported
                                              : CompKindFirstBean,
            owner) {
    SetTypeName(typeName);
    m_properties = std::make_unique<TPropList>(owner, this);
    m_methods = std::make_unique<TMthdList>(owner, this);
    m_events = std::make_unique<TEvntList>(owner, this);
}

TBean::~TBean() {
    m_noEvaluation = true;
    // A CPU bean's own model is gone by now; only other beans talk to the target CPU.
    ICpuBean* const cpu = IsCpuBean() ? nullptr : BeanProject().TargetCpu();
    {
        // The CPU recalculates once below, not for every released item.
        std::optional<TFlagGuard> recalc;
        if (Owner() != nullptr) {
            recalc.emplace(Owner()->CpuRecalcGuard, true);
        }
        if (IInspectorWindow& inspector = InspectorWindow(); inspector.InspectedNode() == this) {
            inspector.SetInspectMode(TInspectMode::Nothing);
        }
        m_destroying = true;
        // A request left in the model would still bind the device's solution after the bean
        // is gone; a CPU bean's own model went before it.
        if (cpu != nullptr) {
            // Done while the item lists still exist and before OnDisable gives the devices back.
            WithdrawOwnTimings();
        }
        DropSymbolTable();
        if (cpu != nullptr) {
            cpu->RemoveSharedDeviceUser(*this);
        }
        BeanProject().RemoveDependencies(*this, true);
        // A CPU bean's devices go with its model; another bean gives its devices back.
        if (GetEnabled() && !IsCpuBean()) {
            OnDisable();
        }
        Rename("");
        // These containers point to items that the three lists own, so they are emptied before the
        // lists are deleted.
        m_inheritItems.clear();
        m_initCodeItems.clear();
        m_speedItems = {};
        // Items may still ask for their bean while their lists go away.
        m_events.reset();
        m_methods.reset();
        m_properties.reset();
    }
    // Stands outside the block so that the recalculation guard has been released by now; the CPU
    // then recalculates once, without this bean.
    if (cpu != nullptr) {
        cpu->RecalcResources();
    }
}

// nullptr comes back only when a description file was found but its header did not fit. A type
// with no description file gives a placeholder bean instead.
std::unique_ptr<TBean> TBean::Create(std::string_view typeName, TKS_Sts* owner) {
    auto bean = std::make_unique<TBean>(typeName, owner);
    if (!bean->LoadDescription()) {
        return nullptr;
    }
    return bean;
}

bool TBean::LoadDescription() {
    if (KindIndex() != CompKindUnsupported) {
        if (const std::optional<TLines> lines = OpenDescriptionFile()) {
            std::optional<TFlagGuard> loading;
            if (Owner() != nullptr) {
                // Marks the owner as loading until this block ends, also when reading fails or
                // throws.
                loading.emplace(Owner()->LoadingDescription, true);
            }
            if (!loadBeanFile(*lines, 0)) {
                return false;
            }
            FinishCreation();
            return true;
        }
    }
    m_placeholder = true;
    // The requested type is saved before the next line overwrites it; GetTypeName goes on
    // answering with it, so the placeholder still tells which bean was wanted.
    m_placeholderType = TComp::GetTypeName();
    SetTypeName(UnsupportedBeanType);
    SetDescription(IsCpuBean() ? UnsupportedCpuDescription
                               : "The bean is not supported in this version of Dadarev Studio");
    FinishCreation();
    return true;
}

// Splits a family variant's type at its last underscore: "Timer_HC08" gets the suffix "HC08", and
// GetBaseTypeName then answers "Timer". This needs the description's options to have been read
// already.
void TBean::FinishCreation() {
    const std::string type = TComp::GetTypeName();
    if (!m_placeholder && CatalogueServices().IsInstalledBean(type, IsCpuBean()) &&
        CatalogueServices().IsFamilyVariant(type)) {
        if (const std::size_t cut = type.rfind('_'); cut != std::string::npos) {
            SetFamilySuffix(type.substr(cut + 1));
        }
        // While the options were read no suffix was set, so "!yes" stored the full type name as
        // the key. It is replaced by the base name here, so that variants of one family share a
        // key.
        if (m_oneInstanceKey == GetTypeName()) {
            m_oneInstanceKey = GetBaseTypeName();
        }
    }
}

// A type "Timer" gives the files folder followed by "Timer\Timer.bean". The component's own type
// name is used, which for a placeholder is the unsupported type and not the one asked for.
std::string TBean::DescriptionName() const {
    const std::string type = TComp::GetTypeName();
    return GetFilesDir() + type + "\\" + type + ".bean";
}

std::optional<TLines> TBean::OpenDescriptionFile() const {
    return DataFiles().LoadDataFile(DescriptionName());
}

// Moves the cursor past the first section header, which has to carry the bean's own type name; the
// catalogue must also list the type as installed.
bool TBean::IsDescriptionHeader(const TLines& lines, int& cursor) const {
    const std::string name = NextSectionName(lines, cursor);
    return !name.empty() && SameText(name, TComp::GetTypeName()) &&
           CatalogueServices().IsInstalledBean(TComp::GetTypeName(), IsCpuBean());
}

void TBean::ReadHeader(const TLines& lines, int& cursor) {
    // The cursor moves on through these fields, so they are read in the order in which the
    // description gives them. The present value serves as the default for the description, version
    // and icon.
    SetDescription(ReadStrField(lines, cursor, "Description", Description()));
    (void)ReadStrField(lines, cursor, "Author", "");
    m_version = ReadStrField(lines, cursor, "Version", m_version);
    SetIconName(ReadStrField(lines, cursor, "Icon", IconName()));
    const std::string typesFiles = ReadStrField(lines, cursor, "TypesFiles", "");
    if (!typesFiles.empty() && Owner() != nullptr) {
        LoadTypeFiles(typesFiles, GetFilesDir(), TComp::GetTypeName(), *Owner());
    }
    const int fileVersion = ReadIntFieldIfAt(lines, cursor, "FileVersion", 0);
    // A newer format gives a warning and nothing more; loading continues with whatever can be
    // read.
    if (fileVersion > 5) {
        (void)ShowMessageBox(WARN, "Unknown file version of the bean format, bean \"" +
                                       TComp::GetTypeName() + "\" may not be loaded correctly.");
    }
}

// Makes one pass over the options in a fixed order, taking those that stand at the cursor. An
// option out of this order is left for the next pass, since loadBeanFile calls again until the
// section ends.
void TBean::LoadOptions(const TLines& lines, int& cursor) {
    if (IsFieldAt(lines, cursor, "Shortcut")) {
        SetShortcut(ReadStrFieldIfAt(lines, cursor, "Shortcut", m_shortcut));
    }
    if (IsFieldAt(lines, cursor, "ItemSymbolRenamed")) {
        const std::string from = ReadStrFieldIfAt(lines, cursor, "ItemSymbolRenamed", "");
        const std::string to = ReadStrFieldIfAt(lines, cursor, "ItemSymbolRenamedTo", "");
        m_properties->SetRenamedSymbol(from, to);
    }
    if (IsFieldAt(lines, cursor, "Category")) {
        m_categories.push_back(ReadStrFieldIfAt(lines, cursor, "Category", ""));
        // Further categories are numbered from 1 without gaps: after "Category" come "Category1"
        // and "Category2", and a "Category4" right after them is not taken by this loop.
        for (int n = 1; IsFieldAt(lines, cursor, "Category" + std::to_string(n)); ++n) {
            m_categories.push_back(
                ReadStrFieldIfAt(lines, cursor, "Category" + std::to_string(n), ""));
        }
    }
    if (IsFieldAt(lines, cursor, "OneBeanInstance")) {
        m_oneInstanceKey = ReadStrFieldIfAt(lines, cursor, "OneBeanInstance", "");
        if (SameText(m_oneInstanceKey, "!yes")) {
            m_oneInstanceKey = GetBaseTypeName();
        }
    }
    // The present value is the default from here on, so a later pass that does not find the field
    // leaves an earlier result as it is.
    m_beanLevel = ReadStrFieldIfAt(lines, cursor, "BeanLevel", m_beanLevel);
    m_noModulePrefix = ReadBoolFieldIfAt(lines, cursor, "NoModulePrefix", m_noModulePrefix);
    if (IsFieldAt(lines, cursor, "BeanStatus")) {
        const std::string status = ReadStrFieldIfAt(lines, cursor, "BeanStatus", "");
        if (!status.empty() && status != "RELEASE") {
            // A status other than RELEASE is accepted only when the description is a plain data
            // file or is missing under the install root; any other kind of file stops the load
            // with an exception.
            const std::uint16_t kind =
                DataFiles().GetDataFileKind(InstallRoot() + DescriptionName());
            if (kind != DataFilePlain && kind != DataFileMissing) {
                throw std::runtime_error("Internal error: Status of bean \"" + GetBaseTypeName() +
                                         "\" is not intended for RELEASE.");
            }
        }
    }
    m_operatingSystemId = ReadStrFieldIfAt(lines, cursor, "OperatingSystemId", m_operatingSystemId);
    m_peripheral = ReadBoolFieldIfAt(lines, cursor, "Peripheral", m_peripheral);
    m_notGenerateBeanModule =
        ReadBoolFieldIfAt(lines, cursor, "NotGenerateBeanModule", m_notGenerateBeanModule);
}

// Reads the sections in their fixed order, then sets up inherited beans, and expands the
// declarations last, when the items they belong to exist. Returns false, with nothing read, when
// the header does not fit.
bool TBean::loadBeanFile(const TLines& lines, int cursor) {
    const int start = cursor;
    if (!IsDescriptionHeader(lines, cursor)) {
        return false;
    }
    ReadHeader(lines, cursor);
    const std::string source = DescriptionName();
    if (TakeSection(lines, cursor, "Options")) {
        while (cursor < static_cast<int>(lines.size()) && !IsSectionAt(lines, cursor)) {
            const int before = cursor;
            LoadOptions(lines, cursor);
            // A pass that took nothing met a line it does not know. That line is skipped, or the
            // loop would never end.
            if (cursor == before) {
                ++cursor;
            }
        }
    }
    if (m_categories.empty()) {
        m_categories.emplace_back(IsCpuBean() ? "CPU" : "SW");
    }
    if (TakeSection(lines, cursor, "Properties")) {
        m_properties->LoadItems(lines, cursor, source);
    }
    // Reads a list's items and steps over the end marker and the declarations behind it. Their
    // text is not used here: ReadDeclarations finds it again from the start of the file.
    const auto readList = [&](TInspList& list, std::string_view section, std::string_view end) {
        if (!TakeSection(lines, cursor, section)) {
            return;
        }
        list.LoadItems(lines, cursor, source);
        (void)TakeSection(lines, cursor, end);
        (void)TakeSection(lines, cursor, "Declarations");
        (void)TakeSection(lines, cursor, end);
    };
    readList(*m_methods, "Methods", "EndOfMethod");
    readList(*m_events, "Events", "EndOfEvent");
    // Comes before the links are read and collected, because it replaces an item, and pointers to
    // the old one would be left dangling.
    UpgradeEventModule();
    ReadLinks(lines, cursor);
    CollectLinkItems();
    // Goes from the last item to the first. Disabled items are passed over and get no inherited
    // bean here.
    for (auto it = m_inheritItems.rbegin(); it != m_inheritItems.rend(); ++it) {
        auto* const inhr = dynamic_cast<TInhrItem*>(*it);
        if (inhr == nullptr || !inhr->isEnabled()) {
            continue;
        }
        inhr->createInitially();
        if (TComp* const inherited = inhr->inheritedBean()) {
            // A new inherited bean takes over which of the three speed modes are enabled in this
            // one.
            for (int mode = 0; mode < 3; ++mode) {
                inherited->SetSpeedModeEnabled(mode, IsSpeedModeEnabled(mode));
            }
        }
    }
    m_properties->CheckItems();
    m_methods->CheckItems();
    m_events->CheckItems();
    if (m_methods->GetCount() > 0 || m_events->GetCount() > 0) {
        TMacroProcessor* const mp = Processor(Owner());
        // Methods are declared twice. The first pass runs with Language set to "unknown" and lets
        // each method analyse its declaration in that neutral form; the second, after this block,
        // leaves the declarations in the project's own language.
        if (m_methods->GetCount() > 0 && mp != nullptr) {
            try {
                mp->RedefineGlobal("Language", "unknown");
                ReadDeclarations(lines, start);
                for (TInspItem* item : AllItemsOf(m_methods.get(), true)) {
                    if (auto* const method = dynamic_cast<TMthdItem*>(item)) {
                        method->analyzePascalDeclaration();
                    }
                }
            } catch (const std::exception&) {
                // A broken first pass leaves the declarations to the second one.
            }
            // Without a project language the value "unknown" stays defined, and the second pass
            // runs with it too.
            if (const std::string language = ProjectLanguageName(Owner()); !language.empty()) {
                mp->RedefineGlobal("Language", language);
            }
        }
        // Also runs when the first pass was skipped or broke off. It begins at start, the place of
        // the header, because cursor has long moved past the declarations.
        ReadDeclarations(lines, start);
    }
    m_hasLinkItems = false;
    for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
        if (dynamic_cast<TInhrLinkItem*>(item) != nullptr) {
            m_hasLinkItems = true;
            break;
        }
    }
    CheckSpecialItemClasses();
    m_properties->DefUserReadOnlyAll();
    m_methods->DefUserReadOnlyAll();
    m_events->DefUserReadOnlyAll();
    return true;
}

// Turns a plain string item at the head of the event list into a TEvntMdleNameItem. A list with
// one item or none is left alone, as is one whose first item already has that class.
void TBean::UpgradeEventModule() {
    if (m_events->GetCount() <= 1) {
        return;
    }
    TInspItem* const first = m_events->GetItem(0);
    if (dynamic_cast<TStrgItem*>(first) == nullptr ||
        dynamic_cast<TEvntMdleNameItem*>(first) != nullptr) {
        return;
    }
    TLines definition;
    // The definition goes over as text: the old item writes itself out and the new one reads those
    // lines. This has to happen before Delete, after which first must not be used.
    first->saveItem(definition);
    auto upgraded = std::make_unique<TEvntMdleNameItem>(m_events.get());
    int cursor = 0;
    upgraded->loadItem(definition, cursor);
    (void)m_events->Delete(0);
    m_events->Insert(0, std::move(upgraded));
}

void TBean::ReadLinks(const TLines& lines, int& cursor) {
    // The "Links" header comes first; without taking it the next section is never a "Link" one
    // and a description's links would be passed over. Each section is consumed, so the walk
    // ends with the sections.
    (void)TakeSection(lines, cursor, "Links");
    while (TakeSection(lines, cursor, "Link")) {
        if (IsFieldAt(lines, cursor, "Item")) {
            const std::string symbol = ReadStrFieldIfAt(lines, cursor, "Item", "");
            // When no item has the symbol, the section's links are passed over and the walk goes
            // on with the next section.
            if (TInspItem* const item = FindItem(symbol)) {
                item->loadLinks(lines, cursor);
            }
        }
        (void)TakeSection(lines, cursor, "EndOfLink");
    }
}

// Looks for two "Declarations" sections, the methods' one before "Events" and the events' one
// after it. Either may be missing. The cursor is a copy, so the caller's position does not change.
void TBean::ReadDeclarations(const TLines& lines, int cursor) {
    if (!IsDescriptionHeader(lines, cursor)) {
        return; // "Error in BEAN file type" is never shown here.
    }
    std::string name;
    // Reaching "Events" first means the methods have no declarations; the next loop then goes on
    // from there to look for the events' section.
    do {
        name = NextSectionName(lines, cursor);
    } while (!name.empty() && !SameText(name, "Links") && !SameText(name, "Events") &&
             !SameText(name, "Declarations") && !SameText(name, "_end_"));
    if (SameText(name, "Declarations")) {
        ExpandDeclarations(*m_methods, lines, cursor);
        // ExpandDeclarations stopped at the following header without taking it, so its name is
        // read here.
        name = NextSectionName(lines, cursor);
    }
    while (!name.empty() && !SameText(name, "_end_") && !SameText(name, "Links") &&
           !SameText(name, "Declarations")) {
        name = NextSectionName(lines, cursor);
    }
    if (SameText(name, "Declarations")) {
        ExpandDeclarations(*m_events, lines, cursor);
    }
}

// Runs the section's template lines through the macro processor and gives the generated text to
// the items of the list. On return the cursor stands on the next header, or at the end of the
// lines.
void TBean::ExpandDeclarations(TInspList& list, const TLines& lines, int& cursor) {
    TTextLines source;
    while (cursor < static_cast<int>(lines.size()) && !IsHeaderLine(lines[cursor])) {
        std::string line = DeclarationLine(lines[cursor]);
        if (!line.empty()) {
            source.push_back(std::move(line));
        }
        ++cursor;
    }
    TMacroProcessor* const mp = Processor(Owner());
    TTextLines output;
    if (mp != nullptr) {
        DefineSymbols(false);
        IErrorReport& errors = Owner()->ErrorReport();
        // One level of suspension, ended by one EnableDisplay(true): the report counts levels.
        errors.EnableDisplay(false);
        // Restores in a destructor so that an exception from the macro processor, which
        // loadBeanFile swallows in its first pass, does not leave the messages suspended or the
        // symbol lists selected.
        struct TRestore {
            TMacroProcessor& mp;
            IErrorReport& errors;
            ~TRestore() {
                mp.ClearCurrentLists();
                errors.EnableDisplay(true);
            }
        } restore{*mp, errors};
        const TRunTextGuard text(mp, "");
        SelectSymbolLists();
        TMacroProcParam param;
        param.sourceName = DescriptionName();
        param.sourceLines = &source;
        param.destination = &output;
        param.component = this;
        mp->ProcessDriverFile(param);
    }
    // Added even when there is no macro processor, so the items below are given a text that ends
    // with a header in any case.
    output.emplace_back("[_end_]");
    // One position serves the whole list: the items are handed the same variable one after
    // another, in list order.
    int at = 0;
    for (TInspItem* item : AllItemsOf(&list, true)) {
        if (auto* const method = dynamic_cast<TMthdItem*>(item)) {
            method->loadDeclaration(output, at);
        } else if (auto* const event = dynamic_cast<TEvntItem*>(item)) {
            event->loadDeclaration(output, at);
        }
    }
}

// Expands the declarations again from the file, leaving the properties, methods and events
// themselves in place. A placeholder has no description to read, and nothing happens while the
// bean databases are being updated.
void TBean::ReloadDeclarations() {
    if (m_placeholder || (Owner() != nullptr && Owner()->UpdatingBeanDatabases)) {
        return;
    }
    if (const std::optional<TLines> lines = OpenDescriptionFile()) {
        ReadDeclarations(*lines, 0);
    }
}

// --- component --------------------------------------------------------------------------------

std::string TBean::GetTypeName() const {
    return m_placeholder ? m_placeholderType : TComp::GetTypeName();
}

std::string TBean::GetBaseTypeName() const {
    const std::string type = GetTypeName();
    // Cuts the suffix and its underscore: "Timer_HC08" has 10 characters, and 10 - 4 - 1 leaves
    // the 5 of "Timer". A type too short to keep anything after the cut is returned whole.
    if (!FamilySuffix().empty() && type.size() > FamilySuffix().size() + 1) {
        return type.substr(0, type.size() - FamilySuffix().size() - 1);
    }
    return type;
}

std::int16_t TBean::GetIconIndex() const {
    return m_placeholder ? std::int16_t{TCompImage::Unsupported} : TComp::GetIconIndex();
}

// A placeholder counts as disabled whatever was set, so the code below asks GetEnabled instead of
// trusting the value it was given.
bool TBean::GetEnabled() const {
    return !m_placeholder && TComp::GetEnabled();
}

// Passes the new state on to inherited beans first, then refreshes links and interfaces, and deals
// with the CPU's resources after that, when the beans below already have their final state.
void TBean::SetEnabled(bool value) {
    TComp::SetEnabled(value);
    const bool loading = BeanProject().Loading();
    for (TInspItem* item : m_inheritItems) {
        auto* const inhr = dynamic_cast<TInhrItem*>(item);
        auto* const inherited =
            inhr != nullptr ? dynamic_cast<TBean*>(inhr->inheritedBean()) : nullptr;
        if (inherited == nullptr) {
            continue;
        }
        // An inherited bean is on only while both this bean and the item that holds it are on.
        // While a project loads, the check that follows is left out.
        inherited->SetEnabled(GetEnabled() && inhr->isEnabled());
        if (GetEnabled() && !loading) {
            inherited->SetNeedsCheck(true);
            inherited->Check(true, nullptr);
        }
    }
    RefreshInheritedLinks();
    CheckInheritedInterface();
    BeanProject().RecheckLinkItems();
    if (HasTargetCpu() && (!IsCpuBean() || IsTargetCpuBean())) {
        if (GetEnabled()) {
            OnEnable();
        } else {
            // Comes before OnDisable, while the bean still holds the devices that OnDisable gives
            // back.
            RequestTimings();
            OnDisable();
        }
    }
    // Ordinary beans and a target CPU being switched on have their items reset. For other CPU
    // beans it is enough to notify the method and event lists.
    if (!IsCpuBean() || (value && IsTargetCpuBean())) {
        ResetItems();
        return;
    }
    (void)m_methods->NotifyItemChanged(nullptr);
    (void)m_events->NotifyItemChanged(nullptr);
}

// The CPU bean is matched by its type name, ignoring letter case, and not by object identity.
bool TBean::IsTargetCpuBean() const {
    return IsCpuBean() && BeanProject().TargetCpu() != nullptr &&
           SameText(BeanProject().TargetCpuType(), GetTypeName());
}

// Finds an item by symbol and returns it only when its class fits: TStrgItem in the event list,
// TStrgPrev in any other. A missing symbol and a wrong class both give nullptr.
TInspItem* TBean::StringItemOf(TInspList* list, std::string_view symbol) const {
    if (list == nullptr) {
        return nullptr;
    }
    TInspItem* const item = list->FindBySymbol(symbol);
    // A description that gave the symbol to an item of another class was reported when it was
    // read; such an item is never used in the string item's place.
    const bool fits = list == m_events.get() ? dynamic_cast<TStrgItem*>(item) != nullptr
                                             : dynamic_cast<TStrgPrev*>(item) != nullptr;
    return fits ? item : nullptr;
}

// Reports items that have a reserved symbol but a class the bean cannot use. FindBySymbol finding
// an item where StringItemOf gives nullptr is the sign of such a mismatch.
void TBean::CheckSpecialItemClasses() {
    const auto report = [this](const TInspItem& item, std::string_view wanted) {
        if (Owner() != nullptr) {
            Owner()->ErrorReport().AddFileMessage(
                mfError, DescriptionName(), 0,
                "Bean \"" + TComp::GetTypeName() + "\": item \"" + item.symbol() +
                    "\" is of class " + std::string(item.className()) + ", not " +
                    std::string(wanted) + "; the bean does not use it");
        }
    };
    if (const TInspItem* item = m_properties->FindBySymbol("DeviceName");
        item != nullptr && StringItemOf(m_properties.get(), "DeviceName") == nullptr) {
        report(*item, "a string item");
    }
    if (const TInspItem* item = m_events->FindBySymbol("EventModule");
        item != nullptr && StringItemOf(m_events.get(), "EventModule") == nullptr) {
        report(*item, "a string item");
    }
    for (const std::string_view symbol : SpeedSymbols) {
        // Walks all the items instead of taking the first match, so each one that carries the
        // symbol with an unsuitable class gets its own message.
        for (const TInspItem* item : AllItemsOf(m_properties.get(), true)) {
            if (item->symbol() == symbol && !IsSpeedClass(item)) {
                report(*item, "a Boolean or Boolean group item");
            }
        }
    }
}

// Sorts a list's items by the interfaces they offer and keeps the result for each of the three
// lists. The reference leads into that cache: a later call refills it once the list's layout has
// changed, so it is not to be held across such changes.
const TBean::TClassItems& TBean::ClassItems(TOwnList which) const {
    const TInspList* const list =
        which == TOwnList::Properties ? static_cast<const TInspList*>(m_properties.get())
        : which == TOwnList::Methods  ? static_cast<const TInspList*>(m_methods.get())
                                      : static_cast<const TInspList*>(m_events.get());
    TClassItems& kept = m_classItems[static_cast<std::size_t>(which)];
    if (kept.key.Renew(list)) {
        kept.devices.clear();
        kept.timing.clear();
        kept.links.clear();
        kept.holders.clear();
        kept.inherits = false;
        for (TInspItem* item : AllItemsOf(list, true)) {
            if (auto* const device = dynamic_cast<IPrphItem*>(item)) {
                // A device item is also entered as a holder; the else keeps an item that offers
                // both interfaces from being entered twice.
                kept.devices.push_back(device);
                kept.holders.push_back(item);
            } else if (dynamic_cast<const IPrescalerHolderItem*>(item) != nullptr) {
                kept.holders.push_back(item);
            }
            const bool inherits = dynamic_cast<const TInhrItem*>(item) != nullptr;
            kept.inherits = kept.inherits || inherits;
            if (auto* const timing = dynamic_cast<ITimingItem*>(item)) {
                kept.timing.push_back(timing);
            }
            if (inherits || dynamic_cast<const TInhrLinkItem*>(item) != nullptr) {
                kept.links.push_back(item);
            }
        }
    }
    return kept;
}

std::vector<TInspItem*> TBean::LinkItems() const {
    return ClassItems(TOwnList::Properties).links;
}

// Returns true when the caller must search again. The stamp of all layouts is compared first, as
// the cheap answer for the usual case in which nothing changed anywhere.
bool TListSearchKey::Renew(const TInspList* now) {
    // A list's stamp changes only with the stamp of all layouts, which also changes when a list
    // is made (where another may have been freed).
    const std::uint64_t all = TInspItem::SymbolLayoutStamp();
    if (list == now && seen == all) {
        return false;
    }
    // Remembered even when this list turns out unchanged. If the common stamp goes from 20 to 21
    // because of another list while this one stays at 7, one call compares the 7 and later ones
    // return at the first test.
    seen = all;
    const std::uint64_t nowStamp = now != nullptr ? now->LayoutStamp() : 0;
    if (list == now && stamp == nowStamp) {
        return false;
    }
    list = now;
    stamp = nowStamp;
    return true;
}

std::string TBean::GetDeviceName() const {
    // The destructor's reset empties the pointer before it deletes the list, so an item that asks
    // for the name while it goes away gets an empty string.
    if (m_properties == nullptr) {
        return {};
    }
    // The project's walks ask every bean's name for each bean checked: the search through the
    // items is kept while no list of the bean's items changed.
    if (m_nameItemKey.Renew(m_properties.get())) {
        m_nameItem = StringItemOf(m_properties.get(), "DeviceName");
    }
    // A placeholder read no description and so has no name item; it answers with the name kept by
    // SetDeviceName.
    if (m_nameItem != nullptr) {
        return m_nameItem->getTextValue();
    }
    return m_placeholder ? m_placeholderName : std::string();
}

bool TBean::SetDeviceName(std::string_view name) {
    if (TInspItem* const item = StringItemOf(m_properties.get(), "DeviceName")) {
        // The name item renames the bean in the registries itself.
        item->setText(name);
    } else {
        TComp::SetDeviceName(name);
        if (m_placeholder) {
            m_placeholderName = name;
        }
    }
    return true;
}

std::string TBean::GetEventModuleName() const {
    if (TInspItem* const item = StringItemOf(m_events.get(), "EventModule")) {
        return item->getTextValue();
    }
    return {};
}

void TBean::SetEventModuleName(std::string_view name) {
    if (TInspItem* const item = StringItemOf(m_events.get(), "EventModule")) {
        item->setText(name);
    }
}

std::string TBean::GetTreeText() const {
    // With the name "TM1", the template "Fast" and the base type "Timer" the tree shows
    // "TM1:Fast[Timer]". CPU beans, and beans without a template, keep the component's text.
    if (!IsCpuBean() && !m_templateName.empty()) {
        return GetDeviceName() + ":" + m_templateName + "[" + GetBaseTypeName() + "]";
    }
    return TComp::GetTreeText();
}

// Goes from the item to the list at its root and from there to the bean that owns it. A null item,
// or a root that is not a bean list, gives nullptr.
TBean* TBean::GetItemBean(const TInspItem* item) {
    const TInspList* const root = item != nullptr ? item->getRootList() : nullptr;
    const TBeanList* const list = root != nullptr ? root->AsBeanList() : nullptr;
    return list != nullptr ? list->OwnerBean() : nullptr;
}

// Cuts at the last underscore, so "AS1_Send_Fast" gives "AS1_Send"; a name without one comes back
// unchanged.
std::string TBean::CutAtUnderscore(std::string_view name) {
    const std::size_t cut = name.rfind('_');
    return std::string(cut == std::string_view::npos ? name : name.substr(0, cut));
}

namespace bean_detail {

namespace {

// The memo now in use, or null while none exists. It is one variable for all threads and has no
// lock.
TDependencyMemo* s_dependencyMemo = nullptr;

} // namespace

// Memos nest: a new one hides the one before it, and its destructor brings that back. They must
// therefore end in the reverse order of their making, as local objects do.
TDependencyMemo::TDependencyMemo() : m_outer(s_dependencyMemo) {
    s_dependencyMemo = this;
}

TDependencyMemo::~TDependencyMemo() {
    s_dependencyMemo = m_outer;
}

TDependencyMemo* TDependencyMemo::Current() {
    return s_dependencyMemo;
}

// Collects the beans this one refers to directly. An inherited bean is entered in both lists: as a
// target in linked, and in inherited as a bean whose own links must be followed too.
TDependencyMemo::TFound TDependencyMemo::Gather(const TBean& bean) {
    TFound found;
    for (TInspItem* item : bean.LinkItems()) {
        if (const auto* link = dynamic_cast<const TInhrLinkItem*>(item)) {
            if (const TComp* linked = link->findLinkedBean()) {
                found.linked.push_back(linked);
            }
        } else if (const auto* inhr = dynamic_cast<const TInhrItem*>(item)) {
            if (const auto* inherited = dynamic_cast<const TBean*>(inhr->inheritedBean())) {
                found.linked.push_back(inherited);
                found.inherited.push_back(inherited);
            }
        }
    }
    return found;
}

// Gathers once for each bean and never drops an answer, so a memo may live only as long as no link
// between beans changes and no bean asked about is deleted.
const TDependencyMemo::TFound& TDependencyMemo::Of(const TBean& bean) {
    const auto known = m_found.find(&bean);
    if (known != m_found.end()) {
        return known->second;
    }
    return m_found.emplace(&bean, Gather(bean)).first->second;
}

// The result refers either to the memo or to the caller's scratch, so scratch must live as long as
// the result is used.
const TDependencyMemo::TFound& TDependencyMemo::Find(const TBean& bean, TFound& scratch) {
    if (TDependencyMemo* const memo = Current()) {
        return memo->Of(bean);
    }
    scratch = Gather(bean);
    return scratch;
}

} // namespace bean_detail

// Direct links are tested first, then those of inherited beans at any depth. If A inherits B and B
// links to C, then A depends on C. The links of a bean that is merely linked to are not followed.
bool TBean::DependsOn(const TComp& other) const {
    TDependencyMemo::TFound scratch;
    const TDependencyMemo::TFound& found = TDependencyMemo::Find(*this, scratch);
    return std::find(found.linked.begin(), found.linked.end(), &other) != found.linked.end() ||
           std::any_of(found.inherited.begin(), found.inherited.end(),
                       [&](const TBean* inherited) { return inherited->DependsOn(other); });
}

// Gathers the same beans that DependsOn would accept. A bean reached by two ways appears twice in
// the result.
std::vector<const TComp*> TBean::DependencyTargets() const {
    TDependencyMemo::TFound scratch;
    const TDependencyMemo::TFound& found = TDependencyMemo::Find(*this, scratch);
    std::vector<const TComp*> targets(found.linked.begin(), found.linked.end());
    // Inherited beans are owned by their items, so the walk follows a tree and ends.
    for (const TBean* inherited : found.inherited) {
        const std::vector<const TComp*> more = inherited->DependencyTargets();
        targets.insert(targets.end(), more.begin(), more.end());
    }
    return targets;
}

// Lets the events and methods of each bean that this one inherits or links to refresh their links
// to descendants. Sources that offer no item services are passed over.
void TBean::RefreshInheritedLinks() {
    for (TComp* source : LinkSourcesOf(m_properties.get())) {
        const IItemBean* const services = ItemBeanOf(source);
        if (services == nullptr) {
            continue;
        }
        for (TInspList* list : {services->EventList(), services->MethodList()}) {
            for (TInspItem* item : AllItemsOf(list, true)) {
                if (auto* const event = dynamic_cast<TEvntItem*>(item)) {
                    event->refreshLinksToDescendants();
                } else if (auto* const method = dynamic_cast<TMthdItem*>(item)) {
                    method->refreshLinksToDescendants();
                }
            }
        }
    }
}

// Lists the inherited beans whose items are enabled, from the last item to the first, the order in
// which loadBeanFile creates them.
std::vector<TBean*> TBean::InheritedBeans() const {
    std::vector<TBean*> beans;
    for (auto it = m_inheritItems.rbegin(); it != m_inheritItems.rend(); ++it) {
        auto* const inhr = dynamic_cast<TInhrItem*>(*it);
        if (inhr != nullptr && inhr->isEnabled()) {
            if (auto* const bean = dynamic_cast<TBean*>(inhr->inheritedBean())) {
                beans.push_back(bean);
            }
        }
    }
    return beans;
}

namespace bean_detail {

// Gives the beans behind the inheriting and linking items, from the last item to the first. Items
// that lead to no bean are left out, and a bean that two items lead to is listed twice.
std::vector<TComp*> LinkSourcesOf(const TInspList* properties) {
    std::vector<TComp*> sources;
    const std::vector<TInspItem*> items = AllItemsOf(properties, true);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TComp* source = nullptr;
        if (const auto* inhr = dynamic_cast<const TInhrItem*>(*it)) {
            source = inhr->inheritedBean();
        } else if (const auto* link = dynamic_cast<const TInhrLinkItem*>(*it)) {
            source = link->findLinkedBean();
        }
        if (source != nullptr) {
            sources.push_back(source);
        }
    }
    return sources;
}

// At most one of the two pointers gets set: the group class is tried only when the item is no
// plain Boolean. A null item leaves both empty.
TSpeedSwitch TSpeedSwitch::Of(const TInspItem* item) {
    TSpeedSwitch found;
    found.asSwitch = dynamic_cast<const TBoolItem*>(item);
    if (found.asSwitch == nullptr) {
        found.asGroup = dynamic_cast<const TBoolGrupItem*>(item);
    }
    return found;
}

bool TSpeedSwitch::Value() const {
    if (asSwitch != nullptr) {
        return asSwitch->getValue();
    }
    // An item that is neither kind of switch, or no item at all, counts as on.
    return asGroup == nullptr || asGroup->value();
}

bool IsSpeedClass(const TInspItem* item) {
    return TSpeedSwitch::Of(item).IsSwitch();
}

bool SpeedValue(const TInspItem* item) {
    return TSpeedSwitch::Of(item).Value();
}

} // namespace bean_detail

} // namespace ds
