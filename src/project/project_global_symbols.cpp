// The project's global macro symbols: those of the target CPU, or without one the program's
// predefined symbols, defined afresh whenever what they describe may have changed.

#include "project/comp.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_environment.h"
#include "project/project.h"

#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"

#include <algorithm>
#include <set>
#include <string>

namespace ds {

namespace {

std::set<std::string, TextLess> SymbolNames(const TSymbolList& list) {
    std::set<std::string, TextLess> names;
    for (int i = 0; i < list.Count(); ++i) {
        names.emplace(list.Name(i));
    }
    return names;
}

} // namespace

void TProject::UpdateGlobalSymbols(bool resetAll) {
    TMacroProcessor* const mp = Status().MacroProcessor.get();
    if (mp == nullptr) {
        return;
    }
    TSymbolList& globals = mp->GlobalSymbols();
    if (resetAll) {
        globals.Clear();
    } else {
        // Only what this project defined goes: a value that changed since (a new project name,
        // another clock) must not meet its old definition, which would be refused.
        const std::set<std::string, TextLess> own(m_ownGlobalSymbols.begin(),
                                                  m_ownGlobalSymbols.end());
        for (int i = globals.Count() - 1; i >= 0; --i) {
            if (own.count(std::string(globals.Name(i))) != 0) {
                globals.Delete(i);
            }
        }
    }
    m_ownGlobalSymbols.clear();
    const std::set<std::string, TextLess> before = SymbolNames(globals);
    if (ICpuBean* const cpu = TargetCpu()) {
        cpu->DefineCpuSymbols();
    } else {
        std::string operatingSystemId;
        for (int i = 0; i < GetBeanCount() && operatingSystemId.empty(); ++i) {
            const TComp* const bean = GetBean(i);
            if (bean->GetEnabled()) {
                operatingSystemId = bean->m_operatingSystemId;
            }
        }
        ProjectEnvironment().DefinePredefinedSymbols(Status(), operatingSystemId);
    }
    for (const std::string& name : SymbolNames(globals)) {
        if (before.count(name) == 0) {
            m_ownGlobalSymbols.push_back(name);
        }
    }
}

} // namespace ds
