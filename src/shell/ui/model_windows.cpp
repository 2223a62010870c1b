#include "shell/ui/model_windows.h"

#include "codegen/generation_driver.h"
#include "codegen/i_smart_bean_action.h"
#include "hwitems/i_timing_editor.h"
#include "items/glbl_item.h"
#include "project/i_generation_driver.h"
#include "project/i_project_windows.h"
#include "project/shared_bean_chooser.h"
#include "shell/running_tool.h"
#include "shell/tool_macros.h"

#include <utility>

namespace ds {

TModelWindows::TModelWindows(std::function<TKS_Sts*()> currentStatus) {
    if (auto* driver = dynamic_cast<TGenerationDriver*>(&GenerationDriver())) {
        m_link = std::make_unique<TGenerationWinLink>(m_generationWin.Presenter(), *driver,
                                                      std::move(currentStatus));
        SetGenProgressWindow(m_link.get());
    }
    SetSmartBeanAction(&m_smartQuestion.Presenter());
    SetSharedBeanChooserDialog(&m_chooser.Presenter());
    SetDefaultValueQuestion(&m_defaultQuestion.Presenter());
    SetTimingEditor(&m_timingEditor);
    SetToolQuestions(&m_toolQuestions);
    SetRunningToolWindow(&m_runningTool.Presenter());
}

TModelWindows::~TModelWindows() {
    SetRunningToolWindow(nullptr);
    SetToolQuestions(nullptr);
    SetTimingEditor(nullptr);
    SetDefaultValueQuestion(nullptr);
    SetSharedBeanChooserDialog(nullptr);
    SetSmartBeanAction(nullptr);
    if (m_link) {
        SetGenProgressWindow(nullptr);
    }
}

} // namespace ds
