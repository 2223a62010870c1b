#pragma once
// The model's own windows, made with the main window: each is installed as the model's interface
// it implements while it lives, and the headless answers come back when it goes.

#include "codegen/generation_win_link.h"
#include "codegen/i_smart_bean_action.h"
#include "codegen/ui/generation_win.h"
#include "foundation/ks_sts.h"
#include "hwitems/ui/timing_editor_dlg.h"
#include "items/glbl_item.h"
#include "project/shared_bean_chooser.h"
#include "shell/ui/running_tool_win.h"
#include "shell/ui/tool_questions_dlg.h"

#include <functional>
#include <memory>

namespace ds {

class TChooseSharedBeanDlg;
class TDefaultValueQuestion;
class TSmartBeanGenDlg;

// The model's own windows: the Code Generation window and the questions of smart generation,
// of a missing shared bean and of a remembered default value. Installed for their life; the
// headless answers come back when they go. The three questions are made on their first use and
// kept: most runs ask none of them, and made at start their widgets would cost every start.
class TModelWindows final {
public:
    explicit TModelWindows(std::function<TKS_Sts*()> currentStatus);
    ~TModelWindows();
    TModelWindows(const TModelWindows&) = delete;
    TModelWindows& operator=(const TModelWindows&) = delete;

    // Binds the Code Generation window to the generation driver registered now, as the model's
    // progress window; the model registers its driver when it starts, after these windows are
    // made. Nothing when the driver is no generation driver of the model, or once bound.
    void ConnectGenerationDriver();

    [[nodiscard]] TGenerationWin& GenerationWin() { return m_generationWin; }
    [[nodiscard]] TRunningToolWin& RunningTool() { return m_runningTool; }
    // The questions as they stand: null until first asked.
    [[nodiscard]] TSmartBeanGenDlg* SmartQuestion() const { return m_smartQuestion.get(); }
    [[nodiscard]] TChooseSharedBeanDlg* Chooser() const { return m_chooser.get(); }
    [[nodiscard]] TDefaultValueQuestion* DefaultQuestion() const { return m_defaultQuestion.get(); }

private:
    class TLazySmartQuestion final : public ISmartBeanAction {
    public:
        explicit TLazySmartQuestion(TModelWindows& owner) : m_owner(owner) {}
        [[nodiscard]] int AskSmartBeanAction(std::string_view fileName) override;

    private:
        TModelWindows& m_owner;
    };
    class TLazyChooser final : public ISharedBeanChooserDialog {
    public:
        explicit TLazyChooser(TModelWindows& owner) : m_owner(owner) {}
        [[nodiscard]] std::optional<int> Choose(std::string_view header,
                                                const TSharedBeanChoices& choices) override;

    private:
        TModelWindows& m_owner;
    };
    class TLazyDefaultQuestion final : public IDefaultValueQuestion {
    public:
        explicit TLazyDefaultQuestion(TModelWindows& owner) : m_owner(owner) {}
        [[nodiscard]] std::optional<int> Ask(std::string_view question,
                                             std::string_view defaultValue,
                                             std::string_view newValue, int mode) override;

    private:
        TModelWindows& m_owner;
    };

    std::function<TKS_Sts*()> m_currentStatus;
    TGenerationWin m_generationWin;
    std::unique_ptr<TGenerationWinLink> m_link;
    std::unique_ptr<TSmartBeanGenDlg> m_smartQuestion;
    std::unique_ptr<TChooseSharedBeanDlg> m_chooser;
    std::unique_ptr<TDefaultValueQuestion> m_defaultQuestion;
    TLazySmartQuestion m_lazySmartQuestion{*this};
    TLazyChooser m_lazyChooser{*this};
    TLazyDefaultQuestion m_lazyDefaultQuestion{*this};
    TTimingEditorWindow m_timingEditor;
    TToolQuestionsDlg m_toolQuestions;
    TRunningToolWin m_runningTool;
};

} // namespace ds
