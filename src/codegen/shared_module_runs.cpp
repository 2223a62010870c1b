/*
 * Expands each template listed in the project-wide symbol "SharedModules" into a module of its
 * own. The symbol's value is brought into packed-list form and split, and each item then runs
 * through the macro processor, which spreads the template's output over line lists. Header, code
 * and assembler text belong to one module and are entered as its files; the other sections go to
 * lists in the run state that the modules share.
 */
#include "codegen/shared_module_runs.h"

#include "codegen/generation_run_state.h"

#include "cpu/cpu_bean.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/packed_list.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ds {

// Step 14: the shared modules a template named in the packed list "SharedModules".
void TSharedModuleRuns::GenerateSharedModules() {
    // A project-wide symbol: the templates of the run define it (%define_prj).
    std::optional<std::string> shared = m_state.mp.SymbolValue("SharedModules");
    // A value that starts with '[' goes through MakePackedList with ',' as separator first;
    // whatever is still no packed list afterwards ends the step without a module.
    if (shared && !shared->empty() && shared->front() == '[') {
        *shared = MakePackedList(*shared, ',', true);
    }
    if (!shared || !IsPackedList(*shared)) {
        return;
    }
    // The value and its items are copies, so a template that redefines "SharedModules" while the
    // loop below runs does not change which modules are made.
    std::vector<std::string> items;
    for (int i = 0; i < PackedItemCount(*shared); ++i) {
        items.push_back(GetPackedItem(*shared, i));
    }
    for (const std::string& item : items) {
        if (!item.empty()) {
            GenerateSharedModule(item);
        }
    }
}

void TSharedModuleRuns::GenerateSharedModule(const std::string& item) {
    const std::string name = NameWithoutExt(item);
    AddSorted(m_state.modules, name);
    m_state.ShowModule(name);
    m_state.SelectRunTables();
    // The template reads its own name from these symbols, so they must be defined before
    // ProcessDriverFile runs.
    for (const char* symbol : {"DeviceType", "DeviceName", "ModuleName", "DeviceModule"}) {
        m_state.mp.Define(symbol, name);
    }
    // The event module is entered once, with no handlers yet; names that differ only in case count
    // as the same module.
    if (m_state.Cpu() != nullptr && (m_state.CpuUsesEvents() || m_state.isrFlag)) {
        const std::string module = m_state.Cpu()->GetEventModuleName();
        if (std::none_of(m_state.eventModules.begin(), m_state.eventModules.end(),
                         [&](const auto& e) { return SameText(e.first, module); })) {
            m_state.eventModules.emplace_back(module, std::vector<std::string>{});
        }
    }
    for (const auto& [module, handlers] : m_state.eventModules) {
        m_state.mp.AppendToListSymbol("EventModules", module);
    }
    TLines header, code, assembler;
    TMacroProcParam param;
    param.sourceName = "Drivers\\" + item;
    param.destination = &code;
    param.sections = {
        {"InterfaceSection", &header},         {"AssemblerSection", &assembler},
        {"CommentSection", &m_state.comments}, {"LinkerSection", &m_state.linker},
        {"MakerSection", &m_state.maker},      {"ProjectSection", &m_state.projectLines}};
    param.timeStampLines = &m_state.run.StampLines;
    // The stamp list may already hold lines of earlier templates. Its size before the expansion
    // marks where this module's stamps begin, so it has to be taken before ProcessDriverFile.
    const std::size_t firstStamp = m_state.run.StampLines.size();
    m_state.mp.ProcessDriverFile(param);
    // Recorded under the drivers folder, written to the code folder (EnterModuleFile).
    MoveRunStampLines(m_state.run.StampLines, firstStamp, m_state.sts.DriversDirAbs, name,
                      m_state.ModuleDestinations(name));
    m_state.sharedModules.push_back(name);
    m_state.EnterModuleFile(header, TModuleKind::Header, name, TPendingKind::SharedModule,
                            "Error in writing header of the main module");
    m_state.EnterModuleFile(code, TModuleKind::Code, name, TPendingKind::SharedModule,
                            "Error in writing implementation of the main module");
    m_state.EnterModuleFile(assembler, TModuleKind::Asembl, name, TPendingKind::SharedModule,
                            "Error in writing assembler module");
}

} // namespace ds
