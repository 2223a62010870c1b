#pragma once
// The Code Generation window as the project's generate command reaches it: each reset connects
// the window to the current project's record (its cancel flag and its count of generated lines)
// and to the driver's progress calls, so one window serves every project of the program.

#include "project/i_project_windows.h"

#include <functional>
#include <string_view>

namespace ds {

class TGenerationDriver;
class TGenerationWinPresenter;
struct TKS_Sts;

class TGenerationWinLink final : public IGenProgressWindow {
public:
    // currentStatus answers the record of the project that generates (nullptr: none). The
    // presenter and the driver outlive the link.
    TGenerationWinLink(TGenerationWinPresenter& presenter, TGenerationDriver& driver,
                       std::function<TKS_Sts*()> currentStatus);
    ~TGenerationWinLink() override;
    TGenerationWinLink(const TGenerationWinLink&) = delete;
    TGenerationWinLink& operator=(const TGenerationWinLink&) = delete;

    [[nodiscard]] bool IsVisible() const override;
    void Reset(std::string_view projectName) override;
    void Show() override;
    void Hide() override;
    void ShowFailedModal() override;
    void CountMessage(int counter, int delta) override;

private:
    void Disconnect();

    TGenerationWinPresenter& m_presenter;
    TGenerationDriver& m_driver;
    std::function<TKS_Sts*()> m_currentStatus;
    TKS_Sts* m_connected = nullptr;
};

} // namespace ds
