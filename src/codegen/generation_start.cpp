#include "codegen/generation_start.h"

#include "codegen/generated_files.h"
#include "codegen/generation_run_state.h"

#include "cpu/cpu_bean.h"
#include "environment/generation_info.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "items/i_shell.h"
#include "project/bean.h"
#include "project/documentation.h"
#include "project/evnt_item.h"
#include "project/program_options.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ds {

// Step 2.
void TGenerationStart::TakeOldFileSet() {
    if (ProgramOptions().DelUnusedPreviouslyGenFiles) {
        m_state.oldFiles =
            m_state.project.getGeneratedFiles(0xB41E, LastGenerationListsOf(m_state.sts));
        m_state.oldExtra2 =
            m_state.project.getGeneratedFiles(0x8000, LastGenerationListsOf(m_state.sts));
    }
    const TGenerationInfo& last = m_state.sts.GenerationInfo;
    m_state.lastProjectDir = last.LastGenProjectDir;
    m_state.lastCodeDir =
        last.LastGenEventsDir.empty() ? m_state.sts.EventsDirAbs : last.LastGenEventsDir;
    // Before the first generation the modules have no other place than the current one.
    m_state.lastDriversDir =
        last.LastGenDriversDir.empty() ? m_state.sts.DriversDirAbs : last.LastGenDriversDir;
}

// Steps 3 to 5.
void TGenerationStart::Start() {
    m_state.started = true;
    // The window's total counts the lines of this generation's template runs.
    m_state.sts.TemplateRun.TotalGeneratedLines = 0;
    m_state.project.SetLastGenerationFailed(true);
    m_state.project.SetGenerating(true);
    (void)m_state.Errors().DeleteMessages(0xC00, "");
    // A project loaded or checked just before, and not changed since, is not checked again.
    (void)m_state.project.RecheckAllIfChanged();
    // A full re-check defines the project's global symbols afresh; a skipped one leaves those of
    // the last check or run, whose "TimeStamp" would date this run's modules back to then.
    m_state.project.UpdateGlobalSymbols(false);
    m_state.mp.SetDriverExtension("drv");
    m_state.mp.SetExpandTabs(m_state.sts.Compiler != nullptr && m_state.sts.Compiler->ReplaceTabs);
    m_state.mp.SetUsedFiles(std::make_unique<TTextLines>());
    // The documents this run writes mark themselves generated again; a clean run drops the rest.
    for (const auto& node : m_state.project.NodeList(static_cast<int>(TNodeKind::Documentation))) {
        auto* const document = dynamic_cast<TDocumentation*>(node.get());
        if (document != nullptr && document->DocState() == TDocumentation::GeneratedDocument) {
            document->SetDocState(TDocumentation::StaleDocument);
        }
    }
    Shell().BeginBusy("Code generation");
    m_state.busy = true;
    // What a run that died left in the folders this one writes goes first, also from a folder
    // this run then finds nothing to write in.
    for (const std::string* folder :
         {&m_state.sts.ProjectDir, &m_state.sts.EventsDirAbs, &m_state.sts.DriversDirAbs,
          &m_state.sts.DocDirAbs, &m_state.sts.BinaryDirAbs}) {
        SweepDeadTemporaries(*folder);
    }
    const TGenerationInfo& last = m_state.sts.GenerationInfo;
    m_state.moduleLists.lastModules =
        m_state.sts.GenerationContents && m_state.sts.GenerationContents->GenAllModules
            ? *m_state.sts.GenerationContents->GenAllModules
            : std::vector<std::string>{};
    m_state.moduleLists.lastExternal =
        m_state.sts.GenerationContents && m_state.sts.GenerationContents->GenExternModules
            ? *m_state.sts.GenerationContents->GenExternModules
            : std::vector<std::string>{};
    m_state.renames.lastProjectName = last.LastGenProjectName;
    m_state.renames.projectName = m_state.sts.ProjectName;
    CollectRenames();
}

// What smart update renames in the user's modules: for beans generated last time and active
// now, the code ids of their init-code items, their device names and their used events' handler
// names as the last generation recorded them; beans from last to first, then the CPU, each after
// the beans linked to it.
void TGenerationStart::CollectRenames() {
    for (int i = m_state.project.GetBeanCount(); i-- > 0;) {
        if (auto* bean = dynamic_cast<TBean*>(m_state.project.GetBean(i))) {
            for (TBean* each : LinkedFirst(*bean)) {
                AddRenames(*each);
            }
        }
    }
    if (m_state.Cpu() != nullptr) {
        AddRenames(*m_state.Cpu());
    }
}

void TGenerationStart::AddRenames(TBean& bean) {
    const bool listed = std::any_of(m_state.renames.beans.begin(), m_state.renames.beans.end(),
                                    [&](const TBeanRenames& r) { return r.owner == &bean; });
    if (listed || !bean.Generated() || !bean.IsActive()) {
        return;
    }
    TBeanRenames renames;
    renames.owner = &bean;
    renames.device = {bean.GenCompName(), bean.GetDeviceName(), bean.EventMarker("BEAN")};
    // An init-code item's id is usually made of the bean's symbols, so it follows the bean's
    // name; user code calling the initialization by its old name must follow it too.
    const std::vector<TInspItem*>& initCode = bean.InitCodeItems();
    for (std::size_t i = 0; i < initCode.size(); ++i) {
        const auto* item = dynamic_cast<const TInitCodeItem*>(initCode[i]);
        if (item == nullptr) {
            continue;
        }
        renames.items.push_back({item->generatedCodeId(), item->getExpandedCodeId(),
                                 bean.EventMarker("I" + std::to_string(i) + "-")});
    }
    for (int i = 0; i < bean.GetEventCount(); ++i) {
        if (!bean.GetGeneratedEventFlag(i) || !bean.IsEventUsed(i)) {
            continue;
        }
        renames.events.push_back(
            {{bean.GetGeneratedEventHandlerName(i), bean.GetEventHandlerName(i),
              bean.EventMarker("E" + std::to_string(i) + "-")},
             bean.GetEventDeclaration(i)});
    }
    m_state.renames.beans.push_back(std::move(renames));
}

} // namespace ds
