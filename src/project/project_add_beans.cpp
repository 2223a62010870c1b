// The project's ways of taking in a bean or CPU bean: from the catalogue of installed types and
// templates, from a component section of the project file, and from a bean template file; the
// one-instance question, the first set-up of a new bean, and the writing and re-reading of bean
// templates.

#include "project/project.h"

#include "project/bean.h"
#include "project/bean_templates.h"
#include "project/comp.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_environment.h"
#include "project/i_project_windows.h"
#include "project/inhr_item.h"
#include "project/project_internal.h"

#include "items/i_catalogue_services.h"
#include "items/i_shell.h"
#include "items/insp_item.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/quoted.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace ds {

namespace {

// The change-script entry a new bean runs once.
constexpr std::string_view BeanInitialization = "BeanInitialization";

// One wording for the loaders below. A template load passes an empty device name, so its message
// quotes no bean name.
std::string LoadFailureText(std::string_view deviceName) {
    return "Error during loading bean " + Quoted(deviceName) + " from project file";
}

// A bean being made reports nothing to the Errors window; its messages would be of no use. The
// report counts levels of suspension, so the level begun here is ended here, whatever was
// suspended around it.
class TErrorDisplayOff {
public:
    explicit TErrorDisplayOff(TKS_Sts& sts) : m_report(sts.ErrorReport()) {
        m_report.EnableDisplay(false);
    }
    ~TErrorDisplayOff() { m_report.EnableDisplay(true); }
    // A copy would end the one suspended level twice, and the count of levels would no longer
    // balance.
    TErrorDisplayOff(const TErrorDisplayOff&) = delete;
    TErrorDisplayOff& operator=(const TErrorDisplayOff&) = delete;

private:
    IErrorReport& m_report;
};

// The guard ends on return, so only TBean::Create runs with the display off; the InitNew that
// callers run next reports normally.
std::unique_ptr<TBean> CreateQuietBean(std::string_view type, TKS_Sts& sts) {
    const TErrorDisplayOff quiet(sts);
    return TBean::Create(type, &sts);
}

// "Beans\T\NAME.dev" names the template "T\NAME": the six-character folder and the extension go.
std::string LocalTemplateName(std::string_view fileName) {
    constexpr std::size_t FolderPrefix = 6;
    // Too short to hold anything behind the folder prefix. Without this test, substr would throw
    // for a name shorter than six characters.
    if (fileName.size() <= FolderPrefix) {
        return {};
    }
    std::string name(fileName.substr(FolderPrefix));
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("\\/");
    // Only a dot behind the last separator starts an extension. For "Beans\T.x\NAME" the rest is
    // "T.x\NAME", with the dot at 1 and the slash at 3, so nothing is cut.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        name.resize(dot);
    }
    return name;
}

// The peripherals a bean's items hold, each once, in the order the items give them.
std::vector<std::string> UsedPeripherals(TComp& bean) {
    std::vector<std::string> names;
    bean.EnumAllocatedPeripherals(0, [&names](std::string_view name, int) {
        // Names are compared with SameText, so of two spellings it takes as equal the first one
        // met stays in the list.
        if (std::none_of(names.begin(), names.end(),
                         [name](const std::string& known) { return SameText(known, name); })) {
            names.emplace_back(name);
        }
    });
    return names;
}

// The highest component number of a component and the beans its inheritance items hold.
std::int64_t HighestNumber(const TComp& comp, int depth) {
    // The number is kept in 64 bits so that the caller can add 1 to the largest 32-bit number
    // without overflow.
    std::int64_t highest = comp.CompNumb();
    const auto* bean = dynamic_cast<const TBean*>(&comp);
    // A component that is not a TBean counts with its own number only. The depth limit ends the
    // recursion even if inheritance items should lead back to a bean already visited.
    if (bean == nullptr || depth > 64) {
        return highest;
    }
    for (TInspItem* item : bean->InheritItems()) {
        const auto* inhr = dynamic_cast<const TInhrItem*>(item);
        if (inhr != nullptr && inhr->inheritedBean() != nullptr) {
            highest = std::max(highest, HighestNumber(*inhr->inheritedBean(), depth + 1));
        }
    }
    return highest;
}

} // namespace

// Sets the counter to the first number that is free after a load. Making a bean draws numbers, and
// the section read afterwards can replace them. With 40 before, 45 after the making and a section
// that holds number 12, the result is max(40, 13) = 40; a section that holds 57 gives 58. The
// counter never falls below the value it had before the load.
void GiveBackDrawnNumbers(TKS_Sts& sts, std::int32_t before, const TComp& comp) {
    const std::int64_t highest = HighestNumber(comp, 0);
    const std::int64_t counter = std::max<std::int64_t>(before, highest + 1);
    // When the next number would not fit the 32-bit counter, the counter stays as it stands.
    if (counter <= INT32_MAX) {
        sts.NodeIdCounter = static_cast<std::int32_t>(counter);
    }
}

// --- from the catalogue ------------------------------------------------------------------------

std::string TProject::TargetCpuVariant(const std::vector<std::string>& variants) const {
    if (m_targetCpu.Bean() == nullptr) {
        return {};
    }
    const ICpuBean* model = CpuModelOf(*m_targetCpu.Bean());
    // Variants are named by CPU or, for peripheral-initialization beans, by CPU family.
    const std::string names[] = {model != nullptr ? model->CpuName()
                                                  : m_targetCpu.Bean()->GetTypeName(),
                                 model != nullptr ? model->FamilyName() : std::string()};
    // The CPU name is tried against all variants before the family name, so a variant for the
    // exact CPU wins over one for its family. An empty name is skipped, and the result is spelled
    // as in the list of variants.
    for (const std::string& name : names) {
        const auto listed = std::find_if(variants.begin(), variants.end(), [&](const auto& v) {
            return !name.empty() && SameText(v, name);
        });
        if (listed != variants.end()) {
            return *listed;
        }
    }
    return {};
}

// Turns a bean type into the type name of its variant. With the variants "A" and "B", type "X"
// becomes "X_B" when the target CPU is "B", and "X_A", the first listed, when there is no target
// CPU or none of its names is listed. A type without variants comes back unchanged.
std::string TProject::VariantTypeForTargetCpu(std::string_view type) const {
    const std::vector<std::string> variants = ProjectEnvironment().CpuVariants(type);
    if (variants.empty()) {
        return std::string(type);
    }
    const std::string listed = TargetCpuVariant(variants);
    return std::string(type) + "_" + (!listed.empty() ? listed : variants.front());
}

// The class of the type picks one of four ways to make the component. fromCatalogue is raised only
// for a CPU and a CPU template; AddBean hands it to SetUpAddedCpuBean, which then chooses
// language, compiler and number format. A null result means that nothing was made, and AddBean
// stops there.
std::unique_ptr<TComp> TProject::CreateCatalogueBean(std::string_view typeName,
                                                     bool& fromCatalogue) {
    IProjectEnvironment& env = ProjectEnvironment();
    std::string type(typeName);
    int compClass = env.FindCompType(type);
    // A bean type listed with CPU variants is classified once more as its variant; the variant
    // itself is not looked at for variants again.
    if (compClass == CompClassBean && !env.CpuVariants(type).empty()) {
        // From here on type is the variant's name, so the error text at the end also quotes the
        // variant when the second look-up finds no class for it.
        type = VariantTypeForTargetCpu(type);
        compClass = env.FindCompType(type);
    }
    if (compClass == CompClassCpu) {
        std::unique_ptr<TComp> cpu = CreateCpuBean(FindCpuModelIndex(type), false, 1, m_status);
        if (cpu == nullptr) {
            ShowMessageBox(INTERNAL_ERROR, "Cannot create selected CPU-bean");
        }
        fromCatalogue = true;
        return cpu;
    }
    if (compClass == CompClassBean) {
        std::unique_ptr<TBean> bean = CreateQuietBean(type, *m_status);
        if (bean == nullptr) {
            ShowMessageBox(INTERNAL_ERROR, "Cannot create selected bean");
            return nullptr;
        }
        bean->InitNew(AssignBeanNameToPrph());
        return bean;
    }
    if (compClass == CompClassCpuTemplate) {
        fromCatalogue = true;
        // Here rename is false, so the bean records the type as its template name and is not given
        // a unique name made from it.
        return AddBeanFromTemplate(type, TemplateFileName(type, true), false, true);
    }
    if (compClass == CompClassBeanTemplate) {
        return AddBeanFromTemplate(type, TemplateFileName(type, false), false, false);
    }
    throw std::runtime_error("Unknown component: " + Quoted(type));
}

// Adds one bean in a fixed order: make it, ask about a further instance, set it up, put it in the
// project, then run its first initialization. The argument has three meanings: the template file
// for LocalTemplateType, the variant for a CPU bean and the peripherals for other beans. The last
// two parameters are not used.
TComp* TProject::AddBean(std::string_view typeName, std::string_view argument,
                         bool assignPeripherals, bool, bool) {
    // Read before anything is made, because making the bean already moves the counter and a
    // declined bean must put it back.
    const std::int32_t numbersBefore = m_status->NodeIdCounter;
    std::string devices(argument);
    bool fromCatalogue = false;
    std::unique_ptr<TComp> bean;
    if (typeName == LocalTemplateType) {
        bean = AddBeanFromTemplate(LocalTemplateName(argument), argument, false, false);
        // The argument was a file name here; left in place, it would reach AssignPeripheralsToBean
        // as a list of devices.
        devices.clear();
    } else {
        bean = CreateCatalogueBean(typeName, fromCatalogue);
    }
    if (bean == nullptr) {
        return nullptr;
    }
    // Asked before AddNode, so that a refusal has nothing to take out of the project's lists.
    if (!AcceptFurtherInstance(*bean)) {
        // The declined bean goes with the numbers it drew: the project stays as it was.
        bean.reset();
        m_status->NodeIdCounter = numbersBefore;
        return nullptr;
    }
    // The move into AddNode empties the owning pointer, so the later steps reach the bean through
    // this one.
    TComp* added = bean.get();
    {
        // The bean reports nothing until it is part of the project, also when a step fails.
        const TValueGuard<bool> quiet(added->m_messagesOff, true);
        if (auto* full = dynamic_cast<TBean*>(added)) {
            full->SetListsMode(true, false);
        }
        if (added->IsCpuBean()) {
            SetUpAddedCpuBean(*added, argument, fromCatalogue);
        } else {
            added->SetEnabled(true);
        }
        AddNode(std::move(bean));
    }
    // The re-check enters every enabled bean again; the entry is made now so that the next bean
    // of the group is asked about even before a re-check ran.
    const auto* full = dynamic_cast<const TBean*>(added);
    if (full != nullptr && added->GetEnabled() && !full->OneInstanceKey().empty() &&
        std::none_of(m_oneInstanceBeans.begin(), m_oneInstanceBeans.end(),
                     [added](const auto& entry) { return entry.second == added; })) {
        m_oneInstanceBeans.emplace_back(full->OneInstanceKey(), added);
    }
    // The change is announced before the initialization script runs; by then the bean is a node of
    // the project and its display name can be used.
    Changed("Add bean to project " + added->GetDisplayName());
    InitialiseAddedBean(*added, devices, assignPeripherals);
    return added;
}

// A local template file wins over the catalogue name when both are given. The flag reaches AddBean
// as assignPeripherals.
TComp* TProject::AddSharedBean(std::string_view templateName, std::string_view localTemplate,
                               bool flag) {
    if (!localTemplate.empty()) {
        return AddBean(LocalTemplateType, localTemplate, flag, flag, AutoConnectBean());
    }
    return AddBean(templateName, "", flag, flag, AutoConnectBean());
}

// Agrees without a question when the bean has no one-instance key, when no bean of the project
// holds that key, or when the holder is this bean itself. Otherwise the user decides, and any
// answer but Yes counts as a refusal.
bool TProject::AcceptFurtherInstance(TComp& bean) const {
    const auto* full = dynamic_cast<const TBean*>(&bean);
    if (full == nullptr || full->OneInstanceKey().empty()) {
        return true;
    }
    const std::string& key = full->OneInstanceKey();
    const auto held = std::find_if(m_oneInstanceBeans.begin(), m_oneInstanceBeans.end(),
                                   [&](const auto& entry) { return SameText(entry.first, key); });
    if (held == m_oneInstanceBeans.end() || held->second == &bean) {
        return true;
    }
    std::string question;
    // A key that differs from both type names is put before the question as its first line. A key
    // equal to one of them would only repeat the name, so the second question names the base type
    // instead.
    if (!SameText(key, bean.GetTypeName()) && !SameText(key, bean.GetBaseTypeName())) {
        question =
            key + "\rDo you realy want to add new instance of the bean " + bean.GetTypeName() + "?";
    } else {
        question = "Only one instance of bean " + bean.GetBaseTypeName() +
                   " is supported in the project. \rDo you realy want to add new instance?";
    }
    return ShowMessageBox(YN_CNFRM, question) == ModalYes;
}

// The steps build on each other: model, enabling, variant, and then language, compiler and number
// format. The later choices ask the environment by CPU name, so the variant has to be selected
// before them.
void TProject::SetUpAddedCpuBean(TComp& cpu, std::string_view variant, bool fromCatalogue) {
    ICpuBean* model = CpuModelOf(cpu);
    // A temporary CPU without a pending one stands in for no target CPU at all: the new bean
    // becomes the CPU the project works with, so its model is loaded now.
    const bool noTargetCpu = m_targetCpu.Bean() == nullptr || (m_targetCpu.Temporary() != nullptr &&
                                                               m_targetCpu.Pending() == nullptr);
    if (noTargetCpu && model != nullptr) {
        std::string reason;
        // A failed model is reported but does not stop the work: the CPU is still enabled and set
        // up with what the model offers.
        if (!model->InitModel(reason)) {
            ShowMessageBox(INTERNAL_ERROR,
                           cpu.GetTypeName() + ": CPU database initialization failed (" +
                               (reason.empty() ? std::string("no detailed info") : reason) + ")");
        }
    }
    cpu.SetEnabled(true);
    if (model == nullptr) {
        return;
    }
    if (!variant.empty()) {
        (void)model->SelectVariant(variant);
    }
    // A CPU made from a local template file stops here, so the choices below do not replace
    // settings that came with the template.
    if (!fromCatalogue) {
        return;
    }
    IProjectEnvironment& env = ProjectEnvironment();
    const std::string cpuName = model->CpuName();
    std::string compiler;
    // Language and compiler are chosen only where there is no choice. With two languages, or one
    // language and two compilers, compiler stays empty and the notation step below is skipped.
    if (const std::vector<std::string> languages = env.LanguagesForCpu(cpuName);
        languages.size() == 1) {
        model->SetDestLanguage(languages.front());
        if (const std::vector<std::string> compilers =
                env.CompilersForCpu(languages.front(), cpuName);
            compilers.size() == 1) {
            compiler = compilers.front();
            model->SetDestCompiler(compiler);
        }
    }
    const bool preferHex = env.PreferHexNumberFormat();
    if (preferHex && !compiler.empty()) {
        const TCompilerHexNotation notation = env.CompilerHexNotation(compiler);
        // Starts from the model's present flags and only adds to them, so a notation the compiler
        // does not offer leaves its flag as it was.
        std::uint8_t flags = model->HexFormatFlags();
        if (notation.highLevel) {
            flags |= THexFormat::HighLevel;
        }
        if (notation.assembler) {
            flags |= THexFormat::Assembler;
        }
        model->SetHexFormatFlags(flags);
    }
    model->CheckCompilerGlobalValues();
    // Without a compiler there is no notation to ask for, so the preference for hex numbers
    // switches on every format. The model is asked, not the local name, which is also empty when
    // several compilers were on offer.
    if (preferHex && !model->HasCompiler()) {
        model->SetHexFormatFlags(THexFormat::All);
    }
    model->SetDestDebugger("none");
}

// Runs the first set-up of a bean that is already in the project. With assignPeripherals, a bean
// other than a CPU gets the script and then its peripherals, and no re-check is started here. In
// the other cases the script is followed by RecheckAll if the bean is enabled.
void TProject::InitialiseAddedBean(TComp& bean, std::string_view devices, bool assignPeripherals) {
    auto* full = dynamic_cast<TBean*>(&bean);
    // Counts a component that is not a TBean as a placeholder too, so full is dereferenced only
    // where it is not null.
    const bool placeholder = full == nullptr || full->IsPlaceholder();
    if (assignPeripherals && !bean.IsCpuBean()) {
        if (!placeholder) {
            // The script comes first, so the peripherals are assigned to the bean as the script
            // leaves it.
            full->RunChangeScriptFile(BeanInitialization);
            (void)AssignPeripheralsToBean(bean, devices, std::nullopt);
        }
        return;
    }
    if (!placeholder) {
        full->RunChangeScriptFile(BeanInitialization);
    }
    if (bean.GetEnabled()) {
        (void)RecheckAll();
    }
}

// --- from a component section ------------------------------------------------------------------

std::unique_ptr<TComp> TProject::MakeComponentForLoad(std::string_view typeName,
                                                      bool fromTemplate) {
    // Tries three makers in turn: a known CPU model, the placeholder for a CPU type that cannot be
    // made, and last a bean from the catalogue. The row decides between the last two: below
    // CompKindFirstBean the type is taken for a CPU.
    const int row = FindCpuModelIndex(typeName);
    std::unique_ptr<TComp> comp = CreateCpuBean(row, false, fromTemplate ? 2 : 1, m_status);
    if (comp != nullptr) {
        return comp;
    }
    if (row < CompKindFirstBean) {
        // nullptr when no placeholder maker is registered; the reader counts the section.
        return CreateUnsupportedCpuBean(typeName, m_status);
    }
    // Callers make the component before their try block, so this exception leaves them as well and
    // is not turned into the message about a failed load.
    if (ProjectEnvironment().FindCompType(typeName) != CompClassBean) {
        throw std::runtime_error("Internal error, cannot create object named " + Quoted(typeName));
    }
    comp = CreateQuietBean(typeName, *m_status);
    if (comp == nullptr) {
        ShowMessageBox(INTERNAL_ERROR, "Can't create bean " + Quoted(typeName));
        throw std::runtime_error("Internal error, cannot create bean " + Quoted(typeName));
    }
    return comp;
}

std::unique_ptr<TComp> TProject::CreateBeanForLoad(std::string_view deviceName,
                                                   std::string_view shortcut, bool fromTemplate,
                                                   int& cursor, const TLines& lines,
                                                   std::string_view typeName) {
    // The same function serves project sections and templates. A template is initialised first and
    // then loaded over that state; a project section is read directly and has its rules checked.
    // An exception while reading is shown to the user, and the component is still returned in the
    // state it had reached.
    const std::int32_t before = m_status->NodeIdCounter;
    std::unique_ptr<TComp> comp = MakeComponentForLoad(typeName, fromTemplate);
    if (comp == nullptr) {
        return nullptr;
    }
    try {
        if (!deviceName.empty()) {
            comp->SetName(deviceName);
        }
        if (fromTemplate) {
            const bool enabled = comp->GetEnabled();
            // The bean stays disabled while the template is read; its former state returns on both
            // ways out, before the outer handler sees an exception.
            comp->SetEnabled(false);
            try {
                if (auto* full = dynamic_cast<TBean*>(comp.get()); full && !shortcut.empty()) {
                    full->SetShortcut(shortcut);
                }
                comp->InitNew(AssignBeanNameToPrph());
                (void)comp->LoadFromTemplate({}, lines, cursor);
            } catch (const std::exception&) {
                comp->SetEnabled(enabled);
                throw;
            }
            comp->SetEnabled(enabled);
        } else {
            if (!comp->ReadStateText(lines, cursor)) {
                // This text is not shown. The throw only leads to the handler below, which names
                // the bean in its message.
                throw std::runtime_error("IN LOADING");
            }
            (void)comp->CheckRules();
            // The last step of the try block, so the counter is corrected only after a section was
            // read and checked without an exception.
            GiveBackDrawnNumbers(*m_status, before, *comp);
        }
    } catch (const std::exception&) {
        ShowMessageBox(ERROR, LoadFailureText(deviceName));
    }
    return comp;
}

std::unique_ptr<TComp> TProject::CreateBeanForLoadFromStorage(std::string_view deviceName,
                                                              TAbstractStorage& storage,
                                                              std::string_view typeName) {
    // The storage counterpart of the project-section way in CreateBeanForLoad, with the same
    // order: make, name, read, check the rules, give back numbers.
    const std::int32_t before = m_status->NodeIdCounter;
    std::unique_ptr<TComp> comp = MakeComponentForLoad(typeName, false);
    if (comp == nullptr) {
        return nullptr;
    }
    try {
        if (!deviceName.empty()) {
            comp->SetName(deviceName);
        }
        if (!comp->ReadStateStorage(storage)) {
            throw std::runtime_error("IN LOADING");
        }
        (void)comp->CheckRules();
        GiveBackDrawnNumbers(*m_status, before, *comp);
    } catch (const std::exception&) {
        ShowMessageBox(ERROR, LoadFailureText(deviceName));
    }
    return comp;
}

std::unique_ptr<TComp> TProject::LoadBean(std::string_view name, std::string_view kind, int& cursor,
                                          const TLines& lines) {
    return LoadBeanWith(name, kind, [&](TComp& bean) { return bean.ReadStateText(lines, cursor); });
}

std::unique_ptr<TComp> TProject::LoadBeanFromStorage(std::string_view name, std::string_view kind,
                                                     TAbstractStorage& storage) {
    return LoadBeanWith(name, kind, [&](TComp& bean) { return bean.ReadStateStorage(storage); });
}

// Shared body of LoadBean and LoadBeanFromStorage, which differ only in the readState they pass.
// Unlike CreateBeanForLoad it makes only a TBean, with no CPU and no placeholder, and runs InitNew
// before the state is read.
std::unique_ptr<TComp> TProject::LoadBeanWith(std::string_view name, std::string_view kind,
                                              const std::function<bool(TComp&)>& readState) {
    const std::int32_t before = m_status->NodeIdCounter;
    std::unique_ptr<TBean> bean = TBean::Create(kind, m_status);
    if (bean == nullptr) {
        ShowMessageBox(INTERNAL_ERROR, "Cannot create bean " + Quoted(kind));
        return nullptr;
    }
    try {
        bean->InitNew(AssignBeanNameToPrph());
        // Set after InitNew, so a name given during initialization does not replace the one from
        // the file.
        if (!name.empty()) {
            bean->SetName(name);
        }
        if (!readState(*bean)) {
            throw std::runtime_error("IN LOADING");
        }
    } catch (const std::exception&) {
        ShowMessageBox(ERROR, LoadFailureText(name));
    }
    // Stands behind the handler, so the counter is corrected after a failed read as well.
    GiveBackDrawnNumbers(*m_status, before, *bean);
    return bean;
}

// --- from templates ----------------------------------------------------------------------------

std::string TProject::ResolveTemplateBeanType(std::string_view type, bool isCpu) const {
    // First replaces a type the environment does not know by its new name, if it has one, and then
    // picks the variant for the target CPU. The order matters, because variants are looked up
    // under the present name. A CPU type skips the variant step.
    IProjectEnvironment& env = ProjectEnvironment();
    std::string resolved(type);
    if (env.FindCompType(resolved) == CompClassNone) {
        (void)env.ResolveRenamedBean(resolved);
    }
    if (!isCpu && env.FindCompType(resolved) == CompClassBean) {
        resolved = VariantTypeForTargetCpu(resolved);
    }
    return resolved;
}

std::unique_ptr<TComp> TProject::AddBeanFromTemplate(std::string_view templateName,
                                                     std::string_view fileName, bool rename,
                                                     bool isCpu) {
    const std::optional<TLines> lines = DataFiles().LoadDataFile(fileName);
    if (!lines) {
        return nullptr;
    }
    return AddBeanFromTemplateLines(*lines, rename, isCpu, templateName);
}

std::unique_ptr<TComp> TProject::AddBeanFromTemplateLines(const TLines& lines, bool rename,
                                                          bool isCpu, std::string_view name) {
    std::unique_ptr<TComp> bean;
    {
        // Saves the flag for the end of the block without changing it yet. It is raised only after
        // the header has been read, and the old value returns on every exit, including an
        // exception.
        const TValueGuard<bool> pasting(m_status->PastingBeans, m_status->PastingBeans);
        const auto loading = m_file.MarkLoading();
        int cursor = 0;
        const TBeanTemplateHeader header = ReadBeanTemplateHeader(lines, cursor);
        m_status->PastingBeans = true;
        // The cursor stands behind the header now, so the load goes on with the bean's own
        // section.
        bean = CreateBeanForLoad({}, header.shortcut, true, cursor, lines,
                                 ResolveTemplateBeanType(header.beanType, isCpu));
        if (bean == nullptr) {
            return nullptr;
        }
        // A template keeps the number of the bean it was made from; a second bean of it needs
        // a number of its own.
        if (FindNodeById(4, bean->GetId()) != nullptr) {
            bean->AssignNewId();
        }
        auto* full = dynamic_cast<TBean*>(bean.get());
        if (rename) {
            bean->AssignUniqueName(name);
        } else if (full != nullptr) {
            full->SetTemplateName(name);
        }
        bean->SetDescription(header.description);
        const int icon = Shell().GetBeanImageIndex(bean->GetFilesDir() + bean->GetTypeName() + "\\",
                                                   header.icon);
        // A negative index means that no image was found for the header's icon, and the bean keeps
        // the one it has.
        if (icon >= 0) {
            bean->SetIconIndex(static_cast<std::int16_t>(icon));
        }
    }
    // The mark set in the block has ended, so Loading() is true here only when this call is part
    // of a larger load; the inherited beans are then not renamed at this point.
    if (!m_file.Loading()) {
        RenameInheritedBeans(bean.get());
    }
    return bean;
}

std::unique_ptr<TComp> TProject::CreateInheritedBean(std::string_view type, TInspItem& item) {
    std::unique_ptr<TBean> bean = CreateQuietBean(type, *m_status);
    if (bean == nullptr) {
        return nullptr;
    }
    // The kind flag and the owning item are set before InitNew, so that the initialization already
    // sees an inherited bean. The bean is not entered in the project's lists here; the caller owns
    // it.
    bean->SetKindFlag(true);
    bean->SetInheritItem(&item);
    bean->InitNew(AssignBeanNameToPrph());
    return bean;
}

// Makes a bean named after nameBase: it gets a unique name built on it, and no template name is
// recorded.
std::unique_ptr<TComp> TProject::AddBeanFromTemplateLines(const TLines& lines,
                                                          std::string_view nameBase) {
    return AddBeanFromTemplateLines(lines, true, false, nameBase);
}

std::string TProject::TemplateBeanType(const TLines& templateLines) const {
    int cursor = 0;
    try {
        return ResolveTemplateBeanType(ReadBeanTemplateHeader(templateLines, cursor).beanType,
                                       false);
    } catch (const std::runtime_error&) {
        return {}; // a broken header names no type
    }
}

// Writes the bean as a template file below the user's data folder. fileName receives the
// template's name, not a path, and stays empty when there is no bean, the dialog is cancelled, no
// name is given or the file is not written.
void TProject::SaveBeanAsTemplate(std::string_view templateName, std::string_view description,
                                  std::string& fileName, TComp* bean) {
    fileName.clear();
    if (bean == nullptr) {
        return;
    }
    auto* full = dynamic_cast<TBean*>(bean);
    const bool isCpu = bean->IsCpuBean();
    IProjectEnvironment& env = ProjectEnvironment();
    std::string name(templateName);
    // The proposed name is the one given, else the bean's template name as a single file name,
    // "T\NAME" becoming "T_NAME", else the device name.
    if (name.empty() && full != nullptr) {
        name = BackslashesToUnderscores(full->TemplateName());
    }
    if (name.empty()) {
        name = bean->GetDeviceName();
    }
    TBeanTemplateHeader header;
    header.beanType = bean->GetTypeName();
    header.icon = bean->IconName();
    // The dialog asks the author; its answer is written.
    header.author.clear();
    header.description = description.empty() ? bean->GetTypeDescription() : description;
    if (full != nullptr) {
        header.categories = full->Categories();
    }
    std::vector<std::string> peripherals;
    // The template is tied to a CPU only when the bean uses peripherals, there is a target CPU and
    // the bean is not itself a CPU.
    if (m_targetCpu.Bean() != nullptr && !isCpu) {
        peripherals = UsedPeripherals(*bean);
        if (!peripherals.empty()) {
            header.prphSettingsForCpu = TargetCpuType();
        }
    }
    TBeanTemplateRequest request = TemplateDialogRequest(name, header, bean->GetFilesDir());
    request.bean = bean;
    request.peripherals = std::move(peripherals);
    request.templates = env.TemplateNames(isCpu);
    if (!TemplateDialog().RunBeanTemplateDialog(request) || request.name.empty()) {
        return;
    }
    // Only the fields the dialog lets the user edit are taken back; bean type and categories stay
    // as read from the bean.
    header.icon = request.icon;
    header.prphSettingsForCpu = request.prphSettingsForCpu;
    header.author = request.author;
    header.description = request.description;
    header.prphMode = request.prphMode;
    TLines lines;
    WriteBeanTemplateHeader(lines, header);
    if (full != nullptr) {
        // The section carries the new template name; the bean keeps its own.
        const std::string current = full->TemplateName();
        full->SetTemplateName(request.name);
        try {
            bean->SaveSection(lines);
        } catch (const std::exception&) {
            full->SetTemplateName(current);
            throw;
        }
        full->SetTemplateName(current);
    } else {
        bean->SaveSection(lines);
    }
    WriteSection(lines, "_end_", true);
    const std::string root = UserDataRoot();
    const std::string target = ResolveUnderRoot(root, TemplateFileName(request.name, isCpu));
    // Returning here leaves fileName empty and the other kind's file and the catalogue untouched.
    if (!SaveStringsAsking(lines, target)) {
        return;
    }
    // A template name stands for one kind: the other kind's file goes, but only once the new
    // file is written, so a failed save loses neither.
    (void)RemoveFile(ResolveUnderRoot(root, TemplateFileName(request.name, !isCpu)));
    // Both files have changed on disk, so cached paths are dropped before the environment looks
    // for templates again.
    InvalidatePathCache();
    fileName = request.name;
    env.RemoveTemplate(request.name, isCpu);
    env.RescanTemplates(*m_status);
}

// Loads the bean's own template over its present settings. Each check that fails beeps and leaves
// the bean unchanged. A component that is not a TBean has an empty name here and leaves at the
// first check, before full is used.
bool TProject::RestoreTemplateSettings(TComp& bean) {
    auto* full = dynamic_cast<TBean*>(&bean);
    const bool isCpu = bean.IsCpuBean();
    const std::string name = full != nullptr ? full->TemplateName() : std::string();
    if (name.empty() || !CatalogueServices().TemplateCategories(name, isCpu).has_value()) {
        ItemBeep(m_status);
        return false;
    }
    const std::optional<TLines> lines = DataFiles().LoadDataFile(TemplateFileName(name, isCpu));
    if (!lines) {
        ItemBeep(m_status);
        return false;
    }
    int cursor = 0;
    const TBeanTemplateHeader header = ReadBeanTemplateHeader(*lines, cursor);
    // The header's type is resolved as it was when the bean was made, renaming and CPU variant
    // included, since the bean carries the resolved name.
    if (!SameText(ResolveTemplateBeanType(header.beanType, isCpu), bean.GetTypeName())) {
        ItemBeep(m_status);
        return false;
    }
    {
        const TValueGuard<bool> stored(m_status->NoAutoSelect, true);
        (void)full->LoadFromTemplate(name, *lines, cursor);
    }
    Changed("Restore default template settings " + name);
    return true;
}

} // namespace ds
