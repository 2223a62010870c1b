#pragma once
// The model's own windows, made with the main window: each is installed as the model's interface
// it implements while it lives, and the headless answers come back when it goes.

#include "codegen/generation_win_link.h"
#include "codegen/ui/generation_win.h"
#include "codegen/ui/smart_bean_gen_dlg.h"
#include "foundation/ks_sts.h"
#include "hwitems/ui/timing_editor_dlg.h"
#include "items/ui/default_value_question_dlg.h"
#include "project/ui/choose_shared_bean_dlg.h"
#include "shell/ui/running_tool_win.h"
#include "shell/ui/tool_questions_dlg.h"

#include <functional>
#include <memory>

namespace ds {

// The model's own windows: the Code Generation window and the questions of smart generation,
// of a missing shared bean and of a remembered default value. Installed for their life; the
// headless answers come back when they go.
class TModelWindows final {
public:
    explicit TModelWindows(std::function<TKS_Sts*()> currentStatus);
    ~TModelWindows();
    TModelWindows(const TModelWindows&) = delete;
    TModelWindows& operator=(const TModelWindows&) = delete;

    [[nodiscard]] TGenerationWin& GenerationWin() { return m_generationWin; }
    [[nodiscard]] TRunningToolWin& RunningTool() { return m_runningTool; }

private:
    TGenerationWin m_generationWin;
    std::unique_ptr<TGenerationWinLink> m_link;
    TSmartBeanGenDlg m_smartQuestion;
    TChooseSharedBeanDlg m_chooser;
    TDefaultValueQuestion m_defaultQuestion;
    TTimingEditorWindow m_timingEditor;
    TToolQuestionsDlg m_toolQuestions;
    TRunningToolWin m_runningTool;
};

} // namespace ds
