// The project's configurations (creating one, storing the current state into the active one,
// switching to another), and the project's generated, bean and external module nodes that
// follow the files of the last generation.

#include "project/project_configurations.h"

#include "project/project.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/i_generation_driver.h"
#include "project/item_bool_list.h"
#include "project/program.h"
#include "project/project_internal.h"

#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

namespace {

constexpr int BeanKind = 4;
constexpr int CpuKind = 2;
constexpr int UserModuleKind = 11;

// A CPU bean whose description was not found: it keeps its lines but can never be the target.
[[nodiscard]] bool IsPlaceholderCpu(const TComp& cpu) {
    const auto* bean = dynamic_cast<const TBean*>(&cpu);
    return (bean != nullptr && bean->IsPlaceholder()) || cpu.KindIndex() == CompKindUnsupported;
}

// The nodes of a list, the last first (the order every walk over the lists keeps).
template <class T> [[nodiscard]] std::vector<T*> FromLast(const TProject& project, int kind) {
    std::vector<T*> out;
    const auto& list = project.NodeList(kind);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (auto* node = dynamic_cast<T*>(it->get())) {
            out.push_back(node);
        }
    }
    return out;
}

// Sets a node's entry; a node that somehow has none gets one, so storing the state before a
// save can never fail on a list that missed a node.
void StoreEntry(TItemBoolList* list, std::int32_t id, bool value) {
    if (list == nullptr) {
        return;
    }
    if (list->IndexOf(id) < 0) {
        list->Add(id, value);
        return;
    }
    list->SetValue(id, value);
}

// The entry of a node, or its current state when the list has none.
[[nodiscard]] bool EntryOr(const TItemBoolList* list, std::int32_t id, bool current) {
    return list != nullptr && list->IndexOf(id) >= 0 ? list->GetValue(id) : current;
}

void CheckBean(TComp& comp) {
    if (auto* bean = dynamic_cast<TBean*>(&comp)) {
        bean->Check();
    }
}

// The extension of a file name without its dot; empty when the name part has none.
[[nodiscard]] std::string_view ExtensionOf(std::string_view file) {
    const std::size_t slash = file.find_last_of("\\/");
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return file.substr(dot + 1);
}

// The lists rebuilt from the generated files, their module type, the driver's selection and the
// file kinds whose compiler extensions they take (-1 ends the kinds).
struct TGeneratedRow {
    int kind;
    std::string_view typeName;
    unsigned flags;
    std::array<int, 4> fileKinds;
};

constexpr std::array<TGeneratedRow, 3> GeneratedRows = {{
    {12, "generated", 0x3000, {0, 1, 2, 3}},
    {13, "bean_module", 0x6, {0, 1, 2, -1}},
    {14, "external", 0x4000, {0, 1, 2, 9}},
}};

// The file of a module node as the filtered list names it.
[[nodiscard]] std::string ModuleFileOf(const TPrjNode& node) {
    if (const auto* module = dynamic_cast<const TGeneratedProgram*>(&node)) {
        return module->SubDir() + module->GetName() + module->GetFileExt();
    }
    return node.GetName();
}

// The file kind of the row whose compiler extension the file has; -1 for none.
[[nodiscard]] int AcceptedKind(const TGeneratedRow& row, const TCompilerDesc* compiler,
                               std::string_view file) {
    const std::string_view ext = ExtensionOf(file);
    if (compiler == nullptr || ext.empty()) {
        return -1;
    }
    for (const int kind : row.fileKinds) {
        if (kind < 0) {
            break;
        }
        const std::string& accepted = compiler->Ext(static_cast<TModuleKind>(kind));
        if (!accepted.empty() && SameText(accepted, ext)) {
            return kind;
        }
    }
    return -1;
}

} // namespace

TProjectConfigurations::TProjectConfigurations(TProject& project) : m_project(project) {}

TConfiguration* TProjectConfigurations::Create() {
    auto configuration = std::make_unique<TConfiguration>(&m_project.Status());
    const auto configurations = FromLast<TConfiguration>(m_project, 1);
    const auto nameTaken = [&](std::string_view name) {
        return std::any_of(configurations.begin(), configurations.end(),
                           [&](const TConfiguration* c) { return SameText(c->GetName(), name); });
    };
    // There are fewer configurations than numbers tried, so the search always ends.
    for (std::size_t n = 1; n <= configurations.size() + 1; ++n) {
        const std::string name = "Configuration" + std::to_string(n);
        if (!nameTaken(name)) {
            configuration->SetName(name);
            break;
        }
    }
    const TComp* const target = m_project.TargetCpuBean();
    configuration->SetTargetCPU(target != nullptr ? target->GetId() : 0);
    for (const int kind : {BeanKind, UserModuleKind}) {
        TItemBoolList* list = configuration->GetBoolList(kind);
        if (list == nullptr || m_project.NodeList(kind).empty()) {
            continue;
        }
        for (const TPrjNode* node : FromLast<TPrjNode>(m_project, kind)) {
            list->Add(node->GetId(), node->IsEnabled());
        }
    }
    auto* added = dynamic_cast<TConfiguration*>(m_project.AddNode(std::move(configuration)));
    if (m_active == nullptr) {
        m_project.SelectActiveConfiguration(added);
    }
    m_project.Changed("Create new project configuration");
    return added;
}

void TProjectConfigurations::StoreState() {
    TConfiguration* const active = m_active;
    if (active == nullptr) {
        return;
    }
    RecordTargetCpu();
    for (const TComp* bean : FromLast<TComp>(m_project, BeanKind)) {
        StoreEntry(active->GetBoolList(BeanKind), bean->GetId(), bean->GetEnabled());
    }
    for (const TUserProgram* module : FromLast<TUserProgram>(m_project, UserModuleKind)) {
        StoreEntry(active->GetBoolList(UserModuleKind), module->GetId(), module->IsEnabled());
    }
}

void TProjectConfigurations::RecordTargetCpu() const {
    TConfiguration* const active = m_active;
    if (active == nullptr) {
        return;
    }
    const std::int32_t remembered = active->TargetCPU();
    active->SetTargetCPU(0);
    bool placeholderKept = false;
    bool found = false;
    for (const TComp* cpu : FromLast<TComp>(m_project, CpuKind)) {
        if (cpu->GetEnabled()) {
            active->SetTargetCPU(cpu->GetId());
            found = true;
            break;
        }
        placeholderKept = placeholderKept || (IsPlaceholderCpu(*cpu) && cpu->GetId() == remembered);
    }
    // A CPU bean whose description is missing today still names the configuration's CPU.
    if (!found && placeholderKept) {
        active->SetTargetCPU(remembered);
    }
}

void TProjectConfigurations::Select(TConfiguration* configuration) {
    std::exception_ptr failure;
    {
        const TValueGuard<bool> guard(m_project.Status().ReallocGuard, true);
        try {
            Apply(configuration);
        } catch (...) {
            failure = std::current_exception(); // passed on once the project is re-checked
        }
    }
    m_project.RecheckAll();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TProjectConfigurations::Apply(TConfiguration* configuration) {
    // The leaving configuration keeps what was changed while it was active.
    StoreState();
    for (TConfiguration* other : FromLast<TConfiguration>(m_project, 1)) {
        if (other->IsEnabled()) {
            other->SetEnabled(false);
        }
    }
    m_active = configuration;
    if (configuration == nullptr) {
        return;
    }
    const TItemBoolList* beans = configuration->GetBoolList(BeanKind);
    for (TComp* bean : FromLast<TComp>(m_project, BeanKind)) {
        if (bean->GetEnabled() && !EntryOr(beans, bean->GetId(), true)) {
            m_project.EnableDisableBean(*bean, false);
            CheckBean(*bean);
        }
    }
    TComp* target = nullptr;
    for (TComp* cpu : FromLast<TComp>(m_project, CpuKind)) {
        if (cpu->GetId() == configuration->TargetCPU() && !IsPlaceholderCpu(*cpu)) {
            target = cpu;
            break;
        }
    }
    m_project.SelectTargetCpu(target);
    for (TComp* bean : FromLast<TComp>(m_project, BeanKind)) {
        const bool wanted = EntryOr(beans, bean->GetId(), bean->GetEnabled());
        if (wanted == bean->GetEnabled()) {
            continue;
        }
        m_project.EnableDisableBean(*bean, wanted);
        if (!wanted) {
            CheckBean(*bean);
        }
    }
    const TItemBoolList* modules = configuration->GetBoolList(UserModuleKind);
    for (TUserProgram* module : FromLast<TUserProgram>(m_project, UserModuleKind)) {
        const bool wanted = EntryOr(modules, module->GetId(), module->IsEnabled());
        if (wanted != module->IsEnabled()) {
            module->SetEnabled(wanted);
        }
    }
    configuration->SetEnabled(true);
    m_project.Changed("Select active configuration " + configuration->GetName());
}

void TProject::FilterGeneratedFileList(std::vector<std::string>& files) const {
    const std::string& destination = m_status->EventsDirAbs;
    for (std::string& file : files) {
        if (!destination.empty() && StartsText(destination, file)) {
            file.erase(0, destination.size());
        }
    }
    const TCompilerDesc* compiler = m_status->Compiler;
    if (compiler == nullptr) {
        return;
    }
    const std::string& header = compiler->Ext(TModuleKind::Header);
    const std::string& code = compiler->Ext(TModuleKind::Code);
    if (header.empty() || code.empty()) {
        return;
    }
    const auto hasCodeTwin = [&](const std::string& file) {
        const std::string_view stem =
            std::string_view(file).substr(0, file.size() - header.size() - 1);
        return std::any_of(files.begin(), files.end(), [&](const std::string& other) {
            return other.size() == stem.size() + 1 + code.size() &&
                   SameText(std::string_view(other).substr(0, stem.size() + 1),
                            std::string_view(file).substr(0, stem.size() + 1)) &&
                   SameText(ExtensionOf(other), code);
        });
    };
    std::vector<std::string> kept;
    for (const std::string& file : files) {
        if (!(SameText(ExtensionOf(file), header) && hasCodeTwin(file))) {
            kept.push_back(file);
        }
    }
    files = std::move(kept);
}

void TProject::AddGeneratedModules() {
    for (const TGeneratedRow& row : GeneratedRows) {
        std::vector<std::string> files = GenerationDriver().getGeneratedFiles(*this, row.flags);
        FilterGeneratedFileList(files);
        for (TPrjNode* node : FromLast<TPrjNode>(*this, row.kind)) {
            const std::string file = ModuleFileOf(*node);
            const auto at = std::find_if(files.begin(), files.end(),
                                         [&](const std::string& f) { return SameText(f, file); });
            if (at != files.end()) {
                files.erase(at);
                continue;
            }
            (void)DeleteItem(node); // the node is freed here: its file is no longer generated
        }
        std::stable_sort(files.begin(), files.end(), TextLess{});
        for (const std::string& file : files) {
            AddGeneratedModule(row.typeName, AcceptedKind(row, m_status->Compiler, file), file);
        }
    }
}

void TProject::AddGeneratedModule(std::string_view typeName, int fileKind, std::string_view file) {
    if (fileKind < 0) {
        return;
    }
    std::unique_ptr<TProgram> made = CreateProgramOfType(typeName, m_status);
    auto* module = dynamic_cast<TGeneratedProgram*>(made.get());
    if (module == nullptr) {
        return; // the module type's description is missing: nothing can show the file
    }
    const std::size_t slash = file.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = file.substr(nameStart);
    module->SetFileKind(fileKind);
    module->SetName(name.substr(0, name.rfind('.')));
    module->SetSubDir(file.substr(0, nameStart));
    AddNode(std::move(made));
}

} // namespace ds
