/*
 * Connects the progress window's presenter to the driver for the life of the link, and to a status
 * record from Reset until Hide. While connected, the presenter is the line sink of the record's
 * macro owner. The presenter and driver are held by reference and must outlive the link.
 */
#include "codegen/generation_win_link.h"

#include "codegen/generation_driver.h"
#include "codegen/generation_win_presenter.h"

#include "foundation/ks_sts.h"
#include "template/status_macro_owner.h"

#include <utility>

namespace ds {

TGenerationWinLink::TGenerationWinLink(TGenerationWinPresenter& presenter,
                                       TGenerationDriver& driver,
                                       std::function<TKS_Sts*()> currentStatus)
    : m_presenter(presenter), m_driver(driver), m_currentStatus(std::move(currentStatus)) {
    m_driver.SetProgress(&m_presenter);
}

TGenerationWinLink::~TGenerationWinLink() {
    Disconnect();
    m_driver.SetProgress(nullptr);
}

bool TGenerationWinLink::IsVisible() const {
    return m_presenter.IsVisible();
}

void TGenerationWinLink::Reset(std::string_view projectName) {
    // The previous record loses its sink first, since the callback may now return another one.
    // Without a record the presenter is still reset, with a null status.
    Disconnect();
    TKS_Sts* status = m_currentStatus ? m_currentStatus() : nullptr;
    if (status != nullptr) {
        m_connected = status;
        if (status->MacroOwner) {
            status->MacroOwner->SetLineSink(&m_presenter);
        }
    }
    m_presenter.SetStatus(status);
    m_presenter.Reset(projectName);
}

void TGenerationWinLink::Show() {
    m_presenter.Show();
}

// The run is over: the record, which may go with its project, is let go. The error display
// after it only closes the window.
void TGenerationWinLink::Hide() {
    m_presenter.Hide();
    Disconnect();
}

void TGenerationWinLink::ShowFailedModal() {
    m_presenter.ShowFailedModal();
}

void TGenerationWinLink::CountMessage(int counter, int delta) {
    // Only the sign of delta counts: 3 raises the counter by one call, and 0 changes nothing.
    if (delta > 0) {
        m_presenter.IncMessageCount(counter);
    } else if (delta < 0) {
        m_presenter.DecMessageCount(counter);
    }
}

void TGenerationWinLink::Disconnect() {
    // The sink is taken from the remembered record, which must therefore still exist here.
    // Clearing m_connected makes a repeated call harmless, as when the destructor follows Hide.
    if (m_connected != nullptr && m_connected->MacroOwner) {
        m_connected->MacroOwner->SetLineSink(nullptr);
    }
    m_connected = nullptr;
    m_presenter.SetStatus(nullptr);
}

} // namespace ds
