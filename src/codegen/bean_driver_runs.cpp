/*
 * Runs the driver generation of the project's beans, then in a separate call that of the CPU bean,
 * and gathers what the runs give back in the shared generation state. Text goes straight into the
 * state's line lists through the section pointers, while project files and time stamp lines are
 * appended after each run. Both paths append to the same lists, so the order of the runs is the
 * order of the entries. The CPU's run also turns the state's shared handlers into macro lists, so
 * these must be filled in before GenerateCpuModule is called.
 */
#include "codegen/bean_driver_runs.h"

#include "codegen/generation_run_state.h"

#include "cpu/cpu_bean.h"
#include "foundation/data_files.h"
#include "platform/path_resolver.h"
#include "project/bean.h"
#include "project/project.h"
#include "project/steady_type_counts.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view BeanErrorText =
    "There are errors in this bean, it is impossible to generate code";

// The sections a bean's or the CPU's driver run writes into: the run's shared ones and the
// three collections.
[[nodiscard]] std::vector<std::pair<std::string, TTextLines*>>
DriverSections(TGenerationRunState& state) {
    // The pointers lead into the state itself: what a run writes to a section is in the shared
    // lists without copying back, and the state must outlive the parameter. Name i of the
    // collection sections must belong to collected[i].
    return {{"CommentSection", &state.comments},
            {"LinkerSection", &state.linker},
            {"MakerSection", &state.maker},
            {"ProjectSection", &state.projectLines},
            {std::string(CollectionSectionNames[0]), &state.collected[0]},
            {std::string(CollectionSectionNames[1]), &state.collected[1]},
            {std::string(CollectionSectionNames[2]), &state.collected[2]}};
}

} // namespace

// Step 12.
void TBeanDriverRuns::GenerateBeans() {
    // Every bean's driver asks for the same templates and includes; nothing here asks the user.
    const TSteadyDataRoots steady(DataFiles());
    const TSteadyFolderTimes steadyFolders;
    const TSteadyTypeCounts steadyCounts(m_state.project.Nodes());
    std::vector<TComp*> ordered;
    m_state.project.OrderBeansByDependency(ordered, BeanErrorText, false);
    TMacroProcParam param;
    // The settings the beans' symbols are defined under in this generation: a bean takes its
    // symbols kept from the last one when they are the same and nothing else changed.
    const std::string symbolsKey = m_state.mp.RunSettings(nullptr);
    for (TComp* comp : ordered) {
        auto* bean = dynamic_cast<TBean*>(comp);
        if (bean == nullptr) {
            continue;
        }
        // Recorded before its driver runs, so a bean during which the user cancels is in the list
        // too.
        m_state.generated.push_back(bean);
        m_state.ShowModule(bean->GetDeviceName());
        bean->DefineSymbols(true, &symbolsKey);
        param.sections = DriverSections(m_state);
        std::vector<TExtraFileEntry> extraObjects;
        TWrittenFiles projectFiles;
        bean->generateDriver(param, m_state.run.PendingFiles, projectFiles, &extraObjects,
                             &m_state.eventModules, &m_state.isrs);
        // Only entries with a file become user modules; the others are dropped with the local
        // list.
        for (TExtraFileEntry& extra : extraObjects) {
            if (extra.file != nullptr) {
                m_state.run.UserModules.push_back(std::move(extra));
            }
        }
        for (const auto& [file, kind] : projectFiles) {
            m_state.extraFiles.push_back({file, kind});
        }
        m_state.run.StampLines.insert(m_state.run.StampLines.end(), bean->TimeStampLines().begin(),
                                      bean->TimeStampLines().end());
        // Asked only after the bean's results are stored, so a cancelled run never leaves half of
        // them behind; the progress is not stepped for that bean.
        if (m_state.Cancelled()) {
            break;
        }
        m_state.StepProgress();
    }
}

// For a key H with the handlers A and B this defines SharedEventHandlers_H as A, B,
// SharedEventHandlers_DST_H as the device names of A and B, and puts H into SharedEventHandlers.
// With no shared handlers only the last list is defined, and it is empty.
void TBeanDriverRuns::DefineSharedHandlerLists() {
    std::vector<std::string> names;
    for (const auto& [handler, beans] : m_state.sharedHandlers) {
        names.push_back(handler);
        std::vector<std::string> handlers(beans.begin(), beans.end());
        std::vector<std::string> devices;
        for (const std::string& each : handlers) {
            // A handler that no component has adds an empty name, which keeps both lists the same
            // length and their positions matched.
            devices.push_back(DeviceOfHandler(each));
        }
        m_state.mp.DefineList("SharedEventHandlers_DST_" + handler,
                              std::make_unique<TListInfo>(std::move(devices)));
        // The handlers are moved away here, so the device names have to be looked up before.
        m_state.mp.DefineList("SharedEventHandlers_" + handler,
                              std::make_unique<TListInfo>(std::move(handlers)));
    }
    m_state.mp.DefineList("SharedEventHandlers", std::make_unique<TListInfo>(std::move(names)));
}

// Step 18.
void TBeanDriverRuns::GenerateCpuModule() {
    TCpu* cpu = m_state.Cpu();
    if (cpu == nullptr) {
        return;
    }
    m_state.ShowModule(cpu->GetDeviceName());
    // Checked before anything is defined or recorded: a CPU with errors does not get into the
    // generated list.
    if (cpu->GetErrorFlags() != 0) {
        cpu->ReportGenerationError(0, BeanErrorText);
        return;
    }
    m_state.mp.ClearCurrentLists();
    cpu->DefineSymbols(true);
    DefineSharedHandlerLists();
    m_state.generated.push_back(cpu);
    TMacroProcParam param;
    param.sections = DriverSections(m_state);
    TWrittenFiles projectFiles;
    {
        // As a bean's driver: the same includes again and again, and no question to the user.
        const TSteadyDataRoots steady(DataFiles());
        const TSteadyFolderTimes steadyFolders;
        // Null for the extra objects: unlike a bean's run, this one adds no user modules.
        cpu->generateDriver(param, m_state.run.PendingFiles, projectFiles, nullptr,
                            &m_state.eventModules, &m_state.isrs);
    }
    for (const auto& [file, kind] : projectFiles) {
        m_state.extraFiles.push_back({file, kind});
    }
    m_state.run.StampLines.insert(m_state.run.StampLines.end(), cpu->TimeStampLines().begin(),
                                  cpu->TimeStampLines().end());
}

// Searches the components in project order for an event with exactly this handler name. The first
// match wins when several share the name; without a match the result is empty.
std::string TBeanDriverRuns::DeviceOfHandler(std::string_view handler) const {
    for (int b = 0; b < m_state.project.GetBeanCount(); ++b) {
        const TComp* comp = m_state.project.GetBean(b);
        for (int i = 0; i < comp->GetEventCount(); ++i) {
            if (comp->GetEventHandlerName(i) == handler) {
                return comp->GetDeviceName();
            }
        }
    }
    return {};
}

} // namespace ds
