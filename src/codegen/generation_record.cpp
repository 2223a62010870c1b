/*
 * Carries the result of a run from the run's state into the project and its status record. The
 * outcome, the generation lists and the beans' marks are set first, and only then is the
 * generation information saved with that outcome. A save that throws turns the run into a failed
 * one.
 */
#include "codegen/generation_record.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_run_state.h"

#include "cpu/cpu_bean.h"
#include "environment/generation_info.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "items/i_source_editor.h"
#include "project/prj_node.h"
#include "project/project.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace ds {

// Step 28.
void TGenerationRecord::RecordFinalState() {
    // Counted again because the commit and the steps after it may have added errors since the
    // driver's own count.
    m_state.failed = m_state.Errors().ErrorCount() > 0;
    m_state.project.SetLastGenerationFailed(m_state.failed);
    // A bean last generated as "AD1" and now called "AD2" has its file renamed in the editor; one
    // without an earlier generated name is skipped.
    for (TComp* comp : m_state.generated) {
        if (!comp->GenCompName().empty() && comp->GenCompName() != comp->GetDeviceName()) {
            SourceEditor().RenameFileInEditor(comp->GenCompName(), comp->GetDeviceName());
        }
    }
    // Copied now, because the driver detaches this list from the macro processor when the run
    // finishes. Without a list the project keeps its former one.
    if (const TTextLines* used = m_state.mp.UsedFiles()) {
        m_state.project.UsedSourceFiles() = *used;
    }
    m_state.project.SetGeneratedCpu(m_state.Cpu());
    if (m_state.sts.GenerationContents) {
        TGenerationContents& gen = *m_state.sts.GenerationContents;
        std::vector<TGenEventModule> events;
        for (const auto& [name, handlers] : m_state.eventModules) {
            events.push_back({name, handlers});
        }
        gen.GenEventModules = std::move(events);
        gen.GenAllModules = m_state.modules;
        gen.GenExternModules = m_state.externModules;
        gen.GenSharedModules = m_state.sharedModules;
        gen.GenExtraFiles = m_state.extraFiles;
        // The CPU bean is left out: a run that generated the CPU, "AD1" and "TI1" records "AD1"
        // and "TI1".
        std::vector<std::string> beanModules;
        for (TComp* comp : m_state.generated) {
            if (!comp->IsCpuBean()) {
                beanModules.push_back(comp->GetDeviceName());
            }
        }
        gen.GenBeanModules = std::move(beanModules);
    }
    for (int i = 0; i < m_state.project.GetBeanCount(); ++i) {
        TComp* comp = m_state.project.GetBean(i);
        // Beans this run did not generate lose their mark but keep the method positions they had.
        const bool generated = std::find(m_state.generated.begin(), m_state.generated.end(),
                                         comp) != m_state.generated.end();
        comp->SetGenerated(generated);
        if (generated) {
            comp->CopyMethodPositions();
        }
    }
    // At most the run's own CPU bean stays marked; with no CPU, all marks here are cleared.
    for (const auto& node : m_state.project.NodeList(static_cast<int>(TNodeKind::CpuBean))) {
        if (auto* comp = dynamic_cast<TComp*>(node.get())) {
            comp->SetGenerated(comp == m_state.Cpu());
        }
    }
    // Files the user kept out of the review hold older code: the record names the project as it
    // was generated last, so that the code stays out of date when the project is opened again.
    if (!m_state.reviewSkipped) {
        m_state.project.SetGeneratedStamp(m_state.project.ModificationStamp());
    }
    try {
        m_state.project.SaveGenerationInfo(!m_state.failed);
    } catch (const std::exception& e) {
        // The failure becomes an error entry instead of leaving the function. Both flags were set
        // before the save, so both are corrected here; the driver reads the project's one to
        // report the result.
        m_state.Errors().AddGroupMessage(GenerationError, CodeGeneratorGroup, e.what());
        m_state.failed = true;
        m_state.project.SetLastGenerationFailed(true);
    }
    // The handlers are dropped only after the save, so they are still in the record while it runs;
    // the module names stay.
    if (m_state.sts.GenerationContents && m_state.sts.GenerationContents->GenEventModules) {
        for (TGenEventModule& module : *m_state.sts.GenerationContents->GenEventModules) {
            module.Methods.reset();
        }
    }
}

} // namespace ds
