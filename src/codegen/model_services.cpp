/*
 * Brings the model's process-wide services up and takes them down again. A start sets the data
 * roots, registers the item classes by name, loads the compiler and debugger descriptions,
 * publishes the services through global setters, and reads the environment last. The setters
 * receive raw pointers while the objects belong to this class, so the destructor clears the
 * pointers before the members are destroyed. Problems that don't stop a start are gathered as text
 * for the caller to show.
 */
#include "codegen/model_services.h"

#include "codegen/generation_driver.h"
#include "codegen/item_attributes.h"

#include "hwitems/hw_item_classes.h"
#include "hwitems/hw_pin_rules.h"

#include "cpu/bean_manager.h"
#include "cpu/compiler_descs.h"
#include "cpu/cpu_families.h"
#include "cpu/cpu_project_services.h"
#include "cpu/debugger_descs.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/i_cpu_gen_services.h"
#include "cpu/i_cpu_project.h"
#include "cpu/i_debugger_descs.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/environment_start.h"
#include "environment/project_environment.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "items/i_catalogue_services.h"
#include "items/i_item_owner.h"
#include "items/item_class_registry.h"
#include "items/type_spec.h"
#include "platform/clock.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/i_generation_driver.h"
#include "project/i_project_environment.h"
#include "project/inhr_item.h"
#include "project/interface_registry.h"
#include "project/project_item_owner.h"
#include "template/compiler_desc.h"

#include <optional>
#include <string>
#include <utility>

namespace ds {

TModelServices::TModelServices()
    : m_compilers(std::make_unique<TCompilerDescriptions>()),
      m_debuggers(std::make_unique<TDebuggerDescs>()) {}

// In the reverse order of the start, so no service outlives what it answers from.
TModelServices::~TModelServices() {
    // An object that never reached Start has set no global, so there is nothing to undo.
    if (!m_started) {
        return;
    }
    // The pointer is withdrawn before its driver is destroyed. The services without a reset here
    // live until the members are destroyed after this body, when their global pointers are already
    // null.
    SetGenerationDriver(nullptr);
    m_generationDriver.reset();
    m_itemAttributes.reset();
    SetItemOwner(nullptr);
    SetPinRules(nullptr);
    SetCpuProject(nullptr);
    SetProjectEnvironment(nullptr);
    SetCpuGenServices(nullptr);
    SetCompilerDescs(nullptr);
    SetDebuggerDescs(nullptr);
    SetCatalogueServices(nullptr);
    SetCompCatalogue(nullptr);
    ResetCatalogue();
    ResetEnvironment();
    ClearCpuBeanFactories();
    ClearInterfaces();
    FreeTypeSpecs();
    DoneGlobalStatus();
    SetDataFiles(nullptr);
    DoneDataRoots();
}

void TModelServices::Start(const TModelStartInputs& inputs) {
    // Set before the first step that can throw: when a later step fails, the destructor still runs
    // the whole teardown over the half-finished start.
    m_started = true;
    InitDataRoots(inputs.roots);
    if (!inputs.userDataRoot.empty()) {
        // A returned text is only a warning; it is kept for StartProblems and the start goes on.
        if (std::optional<std::string> warning = SetUserDataRoot(inputs.userDataRoot)) {
            m_problems.push_back(std::move(*warning));
        }
    }
    SetDataFiles(nullptr);
    InitGlobalStatus();
    // Bean, project and type files name their item classes; the loaders make them by name.
    RegisterItemClasses();
    RegisterBeanItemClasses();
    RegisterInheritanceItemClasses();
    RegisterCpuBeanClasses();
    RegisterHwItemClasses();
    (void)BeanManagerTypicalSettingsColour();
    // The catalogue makes CPU beans to describe CPU types, and a CPU bean takes its compiler's
    // description at once, so the descriptions come first.
    m_compilers->Load(DataFiles());
    for (const std::string& problem : m_compilers->Problems()) {
        m_problems.push_back(problem);
    }
    // A CPU bean loaded with a project offers and loads its debugger from these.
    m_debuggers->Load(DataFiles());
    // The services must be published before StartEnvironment, because the CPU beans made while the
    // catalogue is read reach the descriptions through them.
    RegisterServices();
    SetCpuGenServices(inputs.cpuGenServices);
    StartEnvironment(GlobalStatus());
}

// Creates each service and publishes its raw pointer straight after. The objects built over
// *m_compilers rely on the constructor having made it, and on its being declared first in the
// class, so that it is destroyed last.
void TModelServices::RegisterServices() {
    m_compilerDescs = std::make_unique<TCompilerDescsOver>(*m_compilers);
    SetCompilerDescs(m_compilerDescs.get());
    SetDebuggerDescs(m_debuggers.get());
    m_projectEnvironment = std::make_unique<TProjectEnvironment>(*m_compilers);
    SetProjectEnvironment(m_projectEnvironment.get());
    m_cpuProject = std::make_unique<TCpuProjectServices>();
    SetCpuProject(m_cpuProject.get());
    m_itemOwner = std::make_unique<TProjectItemOwner>();
    SetItemOwner(m_itemOwner.get());
    SetPinRules(&HwPinRules());
    m_itemAttributes = std::make_unique<TItemAttributesRegistration>();
    m_generationDriver = std::make_unique<TGenerationDriver>(CurrentClock());
    SetGenerationDriver(m_generationDriver.get());
}

std::unique_ptr<TModelServices> StartModel(const TModelStartInputs& inputs) {
    // The unique_ptr owns the object while Start runs, so an exception destroys it and undoes the
    // registrations before it reaches the caller.
    auto services = std::make_unique<TModelServices>();
    services->Start(inputs);
    return services;
}

} // namespace ds
