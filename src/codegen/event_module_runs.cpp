/*
 * Expands the driver template "Drivers\Event.src" once for each event module of the run and merges
 * the result with the handlers of the beans and the CPU. The module list is first sorted and made
 * unique, since both the run's module list and the loop over the modules rely on it. For each
 * module the handler symbols are defined before the template runs, the stubs are collected after
 * it, and ComposeEventModule joins both into header and code. The texts end as temporary files
 * entered in the run's pending files. All steps share the run state and its one macro processor.
 */
#include "codegen/event_module_runs.h"

#include "codegen/generation_run_state.h"

#include "cpu/cpu_bean.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/name_registry.h"
#include "platform/path_resolver.h"
#include "project/bean.h"
#include "project/project.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ds {

namespace {

// Calls use(bean, event index) for each used event of an active component's beans (linked beans
// first) whose handlers go into the event module.
template <typename TUse> void ForEachUsedEvent(TComp& comp, const std::string& module, TUse use) {
    // A component that is no bean, or an inactive one, adds nothing. Activity is tested on the
    // component alone, not on the beans linked to it.
    auto* bean = dynamic_cast<TBean*>(&comp);
    if (bean == nullptr || !bean->IsActive()) {
        return;
    }
    for (TBean* each : LinkedFirst(*bean)) {
        // Each linked bean is matched by its own module name, so one component can feed several
        // modules. Names merged as equal in GenerateEventModules also match here, as both use
        // SameText.
        if (!SameText(each->GetEventModuleName(), module)) {
            continue;
        }
        for (int i = 0; i < each->GetEventCount(); ++i) {
            if (each->IsEventUsed(i)) {
                use(*each, i);
            }
        }
    }
}

} // namespace

// DefineEventHandlerSymbols of one component (linked beans first).
void TEventModuleRuns::DefineHandlerSymbols(TComp& comp, const std::string& module,
                                            std::vector<std::string>& handlers) {
    ForEachUsedEvent(comp, module, [&](TBean& each, int i) {
        const std::string handler = each.GetEventHandlerName(i);
        // This leaves only the lambda, so the walk goes on with the next event.
        if (handler.empty()) {
            return;
        }
        m_state.mp.AppendToListSymbol("MethodList", handler);
        m_state.mp.Define(handler + "_Hint",
                          EventHandlerHint(each.GetEventHint(i),
                                           m_state.mp.SymbolValue("Prefix").value_or(""), module,
                                           each.GetDeviceName()));
        // The list and the hint symbol are set for each named event, while this check keeps a
        // handler shared by several events to one entry in the vector.
        if (!ContainsText(handlers, handler)) {
            handlers.push_back(handler);
        }
    });
}

void TEventModuleRuns::CollectStubs(TComp& comp, const std::string& module,
                                    std::vector<THandlerStub>& stubs) {
    ForEachUsedEvent(comp, module, [&](TBean& each, int i) {
        THandlerStub stub;
        stub.name = each.GetEventHandlerName(i);
        // The last argument picks the part, 0 for the header lines and 1 for the code lines; a
        // null result leaves that part of the stub empty.
        if (const TLines* header = each.GetEventImplementation(each.GetEventName(i), 0)) {
            stub.header = *header;
        }
        if (const TLines* code = each.GetEventImplementation(each.GetEventName(i), 1)) {
            stub.code = *code;
        }
        stub.declaration = each.GetEventDeclaration(i);
        stubs.push_back(std::move(stub));
    });
}

// Step 19.
void TEventModuleRuns::GenerateEventModules() {
    std::sort(m_state.eventModules.begin(), m_state.eventModules.end(),
              [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
    // std::unique drops only neighbours, hence the sort before it. Of equal names one entry
    // survives with its own handlers; DefineHandlerSymbols later adds the missing ones from the
    // beans.
    m_state.eventModules.erase(
        std::unique(m_state.eventModules.begin(), m_state.eventModules.end(),
                    [](const auto& a, const auto& b) { return SameText(a.first, b.first); }),
        m_state.eventModules.end());
    for (const auto& [name, handlers] : m_state.eventModules) {
        AddSorted(m_state.modules, name);
    }
    m_state.moduleLists.runModules = m_state.modules;
    // Counting down with the test before the decrement is safe for an unsigned index: three
    // modules give 2, 1, 0, and an empty list gives no pass.
    for (std::size_t i = m_state.eventModules.size(); i-- > 0;) {
        GenerateEventModule(i);
    }
    m_state.mp.ClearCurrentLists();
    m_state.mp.ResetTables();
}

void TEventModuleRuns::GenerateEventModule(std::size_t index) {
    const std::string module = m_state.eventModules[index].first;
    // A reference, so handlers found below stay in the run state after this module is done.
    std::vector<std::string>& handlers = m_state.eventModules[index].second;
    m_state.ShowModule(module);
    m_state.SelectRunTables();
    m_state.mp.Define("EventModule", module);
    m_state.mp.Define("ModuleName", module);
    m_state.mp.Define("DeviceName", module);
    m_state.mp.Define("DeviceType", "Events");
    // Beans go from last to first and the CPU comes after them; the stubs below are collected in
    // the same order.
    for (int b = m_state.project.GetBeanCount(); b-- > 0;) {
        DefineHandlerSymbols(*m_state.project.GetBean(b), module, handlers);
    }
    if (m_state.Cpu() != nullptr) {
        DefineHandlerSymbols(*m_state.Cpu(), module, handlers);
    }
    TEventModuleGeneration generation;
    generation.name = module;
    TMacroProcParam param;
    param.sourceName = "Drivers\\Event.src";
    param.destination = &generation.code;
    // Text of these sections leaves the main output for its own part. Comments go to the run's
    // shared list, not to this module.
    param.sections = {{"InterfaceSection", &generation.header},
                      {"EventInterfaceSection", &generation.headerEnd},
                      {"EventImplementationSection", &generation.codeEnd},
                      {"CommentSection", &m_state.comments}};
    std::vector<TExtraFileEntry> extraFiles;
    param.extraFiles = &extraFiles;
    // The run names both code parts after one module file, so its stamps are told apart by the
    // part they went into; the module's lines are numbered only once the parts are joined.
    std::vector<std::pair<const TTextLines*, std::size_t>> stamps;
    param.timeStampOutputs = &stamps;
    {
        // The braces end both guards right after the template run, before stubs are collected and
        // files written.
        const TSteadyDataRoots steady(DataFiles());
        const TSteadyFolderTimes steadyFolders;
        m_state.mp.ProcessDriverFile(param);
    }
    // Stamps are sorted by the address of the part they point to, so the parts must stay in place
    // until here. A stamp in the shared comments matches none and is dropped.
    for (const auto& [part, line] : stamps) {
        for (const auto& [lines, list] :
             {std::pair{&generation.header, &generation.headerStamps},
              std::pair{&generation.code, &generation.codeStamps},
              std::pair{&generation.headerEnd, &generation.headerEndStamps},
              std::pair{&generation.codeEnd, &generation.codeEndStamps}}) {
            if (part == lines) {
                list->push_back(line);
            }
        }
    }
    m_state.StepProgress();
    for (int b = m_state.project.GetBeanCount(); b-- > 0;) {
        CollectStubs(*m_state.project.GetBean(b), module, generation.stubs);
    }
    if (m_state.Cpu() != nullptr) {
        CollectStubs(*m_state.Cpu(), module, generation.stubs);
        // The interrupt routines go only into the module that the CPU itself names.
        if (m_state.sts.GenerateISRs && SameText(module, m_state.Cpu()->GetEventModuleName())) {
            generation.isrs = m_state.isrs;
        }
    }
    TEventModuleFiles files;
    const std::string code = "." + GeneratedFileExt(m_state.sts, TModuleKind::Code);
    const std::string header = "." + GeneratedFileExt(m_state.sts, TModuleKind::Header);
    files.code = m_state.sts.EventsDirAbs + module + code;
    files.header = m_state.sts.EventsDirAbs + module + header;
    files.lastCode = m_state.lastCodeDir + module + code;
    files.lastHeader = m_state.lastCodeDir + module + header;
    files.eventsDirectory = m_state.sts.CodeDir;
    files.inLastGeneration = ContainsText(m_state.moduleLists.lastModules, module);
    files.useExisting = m_state.sts.UseExistingModules;
    const TEventModuleTexts texts = ComposeEventModule(
        m_state.SyncInput(), generation, m_state.sts.OverwriteEvents == 3 ? &files : nullptr);
    for (const auto& [lines, lineStamps, kind] :
         {std::tuple{&texts.header, &texts.headerStamps, TModuleKind::Header},
          std::tuple{&texts.code, &texts.codeStamps, TModuleKind::Code}}) {
        if (lines->empty()) {
            continue;
        }
        const std::string destination = m_state.ModuleDestination(kind, module);
        const auto temp = SaveToTempFileIfChanged(&m_state.sts, *lines, destination, module);
        if (!temp) {
            m_state.Errors().AddGroupMessage(mfError | mfGeneration, module,
                                             "Error during writing into file: \"" + destination +
                                                 "\"");
            // The failed part gets no stamps and no pending entry, but the loop still handles the
            // other part.
            continue;
        }
        // The user-module policy looks the stamps up under the file the module is written to.
        for (const std::size_t line : *lineStamps) {
            m_state.run.StampLines.emplace_back(destination, line);
        }
        // The entry has the form "temporary=destination"; the destination itself is not replaced
        // here.
        m_state.run.PendingFiles.emplace_back(*temp + "=" + destination, TPendingKind::UserModule);
    }
}

} // namespace ds
