/*
 * Installs the windows this object owns as the model's interfaces and withdraws them in the
 * destructor. For the three questions it installs small adapters instead of dialogs: the first
 * question makes the dialog, keeps it in the owner and forwards the call, and later ones reuse it.
 * The progress window is bound separately, by ConnectGenerationDriver, because it needs a driver
 * that registers itself later.
 */
#include "shell/ui/model_windows.h"

#include "codegen/ui/smart_bean_gen_dlg.h"
#include "items/ui/default_value_question_dlg.h"
#include "project/ui/choose_shared_bean_dlg.h"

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

// What is installed are addresses of members, so they hold only as long as this object lives.
TModelWindows::TModelWindows(std::function<TKS_Sts*()> currentStatus)
    : m_currentStatus(std::move(currentStatus)) {
    SetSmartBeanAction(&m_lazySmartQuestion);
    SetSharedBeanChooserDialog(&m_lazyChooser);
    SetDefaultValueQuestion(&m_lazyDefaultQuestion);
    SetTimingEditor(&m_timingEditor);
    SetToolQuestions(&m_toolQuestions);
    SetRunningToolWindow(&m_runningTool.Presenter());
}

// The body runs before any member is destroyed, so the model lets go of each window while it still
// exists. The progress window is withdrawn only if m_link shows that it was installed here.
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

// m_link is set only when the cast succeeds, so a call made too early changes nothing and a later
// one can still bind.
void TModelWindows::ConnectGenerationDriver() {
    if (m_link) {
        return;
    }
    if (auto* driver = dynamic_cast<TGenerationDriver*>(&GenerationDriver())) {
        m_link = std::make_unique<TGenerationWinLink>(m_generationWin.Presenter(), *driver,
                                                      m_currentStatus);
        SetGenProgressWindow(m_link.get());
    }
}

int TModelWindows::TLazySmartQuestion::AskSmartBeanAction(std::string_view fileName) {
    if (!m_owner.m_smartQuestion) {
        m_owner.m_smartQuestion = std::make_unique<TSmartBeanGenDlg>();
    }
    return m_owner.m_smartQuestion->Presenter().AskSmartBeanAction(fileName);
}

std::optional<int> TModelWindows::TLazyChooser::Choose(std::string_view header,
                                                       const TSharedBeanChoices& choices) {
    if (!m_owner.m_chooser) {
        m_owner.m_chooser = std::make_unique<TChooseSharedBeanDlg>();
    }
    return m_owner.m_chooser->Presenter().Choose(header, choices);
}

std::optional<int> TModelWindows::TLazyDefaultQuestion::Ask(std::string_view question,
                                                            std::string_view defaultValue,
                                                            std::string_view newValue, int mode) {
    if (!m_owner.m_defaultQuestion) {
        m_owner.m_defaultQuestion = std::make_unique<TDefaultValueQuestion>();
    }
    return m_owner.m_defaultQuestion->Presenter().Ask(question, defaultValue, newValue, mode);
}

} // namespace ds
