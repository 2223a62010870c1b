/*
 * Passes the project's and the CPU bean's calls on to the Target CPU panel or to callbacks that
 * the windows set. Calls that act on the drawing go through Built(), which asks the panel source
 * not to create anything, so they do nothing while there is no panel; the two commands that pick a
 * view ask for it to be made. A command whose callback is not set does nothing. The constructor
 * registers the object as both the views and the windows, and the destructor takes both
 * registrations back.
 */
#include "cpuviews/cpu_views.h"

#include "cpuviews/block_diagram.h"
#include "cpuviews/cpu_panel_presenter.h"
#include "cpuviews/structure_texts.h"
#include "devices/device_feature_set.h"
#include "environment/project_options.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"

#include <bitset>
#include <utility>

namespace ds {

namespace {

// The features come as the text of a bit set: the highest bit first.
std::bitset<DeviceFeatureBitCount> FeatureBitsOfText(std::string_view features) {
    // The last character is bit 0: for "0110" the loop reads '0', '1', '1', '0' from the end and
    // sets bits 1 and 2. A shorter text leaves the higher bits clear, and the surplus characters
    // at the front of a longer one are ignored.
    std::bitset<DeviceFeatureBitCount> bits;
    const std::size_t n = std::min<std::size_t>(features.size(), DeviceFeatureBitCount);
    for (std::size_t i = 0; i < n; ++i) {
        if (features[features.size() - 1 - i] == '1') {
            bits.set(i);
        }
    }
    return bits;
}

} // namespace

bool CanRenamePeripheralFeatures(std::string_view features, bool frozen) {
    if (frozen) {
        return false;
    }
    const std::bitset<DeviceFeatureBitCount> bits = FeatureBitsOfText(features);
    static constexpr std::string_view Renameable[] = {
        "TIMER", "TCOUNTER", "T_CAP", "T_FREE", "W_CON",         "PORT",
        "ADC_C", "SERIAL",   "CAN",   "ISPIN",  "TIMEDUNIVERSAL"};
    for (const std::string_view keyword : Renameable) {
        const int bit = FeatureBit(keyword);
        // A negative bit number is skipped first: cast to size_t it would be huge and test() would
        // throw.
        if (bit >= 0 && bits.test(static_cast<std::size_t>(bit))) {
            return true;
        }
    }
    return false;
}

TCpuViews::TCpuViews(TPanelSource panel) : m_panel(std::move(panel)) {
    SetCpuViews(this);
    SetCpuWindows(this);
}

TCpuViews::~TCpuViews() {
    SetCpuWindows(nullptr);
    SetCpuViews(nullptr);
}

void TCpuViews::ClearStatusBar() {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->ClearStatusBar();
    }
}

void TCpuViews::ClearUsage(bool flag) {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->ClearUsage(flag);
    }
}

void TCpuViews::BeginUpdate() {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->BeginUpdate();
    }
}

void TCpuViews::EndUpdate() {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->EndUpdate();
    }
}

bool TCpuViews::CpuPanelShown() const {
    return panelShown && panelShown();
}

void TCpuViews::FillUsage() {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->FillUsage();
    }
}

void TCpuViews::MarkResource(std::string_view name, int state, int kind) {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->MarkResource(name, state, kind);
    }
}

void TCpuViews::ClearHighlights() {
    // Inside the project's refresh the drawing is locked and repaints at its end; on its own the
    // change repaints at once.
    TCpuPanelPresenter* panel = Built();
    if (panel == nullptr) {
        return;
    }
    TIOView& drawing = panel->Drawing();
    // Saved so that the end puts back whatever state was found; setting true there would release a
    // lock held by the caller.
    const bool unlocked = drawing.Unlocked();
    drawing.SetUnlocked(false);
    (void)panel->ClearHighlights();
    drawing.SetUnlocked(unlocked);
}

// A window never built shows the user names, as a window just built does.
bool TCpuViews::ShowsDefaultNames() const {
    const TCpuPanelPresenter* panel = Built();
    return panel != nullptr && panel->ShowsDefaultNames();
}

void TCpuViews::ShowPackage(std::string_view caption) {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->ShowPackage(caption);
    }
}

void TCpuViews::ClearView(std::string_view caption) {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->ClearView(caption);
    }
}

void TCpuViews::ApplyBackground() {
    if (TCpuPanelPresenter* panel = Built()) {
        panel->ApplyBackground();
    }
}

void TCpuViews::ShowTargetCpu() {
    if (showPanel) {
        showPanel();
    }
}

void TCpuViews::ShowTargetCpuPackage() {
    // Asking with true afterwards requests a presenter even when showPanel is not set; the null
    // test covers a source that still gives none.
    ShowTargetCpu();
    // The bottom view is a package view too and stays.
    TCpuPanelPresenter* panel = m_panel(true);
    if (panel != nullptr && panel->ViewMode() == TCpuViewMode::BlockDiagram) {
        panel->SelectView(TCpuViewMode::Package);
    }
}

void TCpuViews::ShowTargetCpuBlockDiagram() {
    ShowTargetCpu();
    TCpuPanelPresenter* panel = m_panel(true);
    if (panel != nullptr && panel->ViewMode() != TCpuViewMode::BlockDiagram) {
        panel->SelectView(TCpuViewMode::BlockDiagram);
    }
}

bool TCpuViews::TargetCpuHasBlockDiagram(std::string_view cpuType) const {
    // The window is made at start and built when first shown: the CPU's file decides.
    return !cpuType.empty() && DataFiles().DataFileExistsInRoots(BlockDiagramFileName(cpuType, ""));
}

bool TCpuViews::HasPeripheralStructure(std::string_view features) const {
    const std::bitset<DeviceFeatureBitCount> bits = FeatureBitsOfText(features);
    TDeviceFeatureSet set;
    for (int bit = 0; bit < DeviceFeatureBitCount; ++bit) {
        if (bits.test(static_cast<std::size_t>(bit))) {
            set.Include(bit);
        }
    }
    return HasStructureView(set);
}

void TCpuViews::ShowPeripheralStructure(std::string_view device) {
    if (showPeripheralStructure) {
        showPeripheralStructure(device);
    }
}

void TCpuViews::ShowResourceMeter() {
    if (showMeter) {
        showMeter();
    }
}

void TCpuViews::ShowMemoryMap() {
    if (showMemoryMap) {
        showMemoryMap();
    }
}

bool TCpuViews::MemoryMapExists() const {
    return memoryMapExists && memoryMapExists();
}

void TCpuViews::UpdateMemoryMap() {
    if (updateMemoryMap) {
        updateMemoryMap();
    }
}

void TCpuViews::ShowCpuStructure(TComp* cpu) {
    if (showCpuStructure) {
        showCpuStructure(cpu);
    }
}

void TCpuViews::RefreshStructure() {
    if (refreshStructure) {
        refreshStructure();
    }
}

void TCpuViews::CpuBeanDestroyed(const TCpu& cpu) {
    if (cpuBeanDestroyed) {
        cpuBeanDestroyed(cpu);
    }
}

void TCpuViews::ShowCpuTypesOverview() {
    if (showCpuTypes) {
        showCpuTypes();
    }
}

void TCpuViews::ShowCpuParametersOverview() {
    if (showCpuParams) {
        showCpuParams();
    }
}

void TCpuViews::CloseCpuBrowsers() {
    if (closeCpuBrowsers) {
        closeCpuBrowsers();
    }
}

int TCpuViews::RunPeripheralNamesDialog(TComp& cpu) {
    constexpr int Cancelled = 2;
    // Without an editor the caller gets 2, the value ExecuteNewResNameDlg also returns for a
    // cancelled dialog.
    return namesDialog ? namesDialog(cpu) : Cancelled;
}

void TCpuViews::UpdateMeters() {
    if (updateMeters) {
        updateMeters();
    }
}

bool TCpuViews::CanRenamePeripheral(std::string_view features, const TKS_Sts& status) const {
    return CanRenamePeripheralFeatures(features, status.Frozen);
}

// A new name must be a peripheral name, as the names editor asks: an empty one would leave the
// device reachable by no name. The dialog opens again with what was typed until it is one or
// the user cancels.
int TCpuViews::ExecuteNewResNameDlg(std::string& newName, std::string_view defaultName,
                                    std::string& hint, bool& renameInBeans) {
    constexpr int Cancelled = 2;
    constexpr int Accepted = 1;
    constexpr int MaxAttempts = 100;
    if (!newResNameDialog) {
        return Cancelled;
    }
    // The dialog edits copies, and the caller's three values are written together once a name is
    // accepted. A cancel, even after several refused names, leaves them as they were, while the
    // copies carry the typed text into the next round.
    std::string name = newName;
    std::string text = hint;
    bool inBeans = renameInBeans;
    // Bounds the loop for a dialog callback that keeps accepting a bad name: after 100 refused
    // names the result is cancelled.
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const int result = newResNameDialog(name, defaultName, text, inBeans);
        if (result != Accepted) {
            return result;
        }
        std::string message;
        const TKS_Sts* sts = CurrentStatus();
        // A result of 2 means the name is refused, and message then goes into the error box. With
        // no current status there is nothing to check against, so the name is taken as typed.
        if (sts == nullptr || CheckIdentifier(IdentAnyFirstChar, name, message, *sts) != 2) {
            newName = name;
            hint = text;
            renameInBeans = inBeans;
            return result;
        }
        (void)ShowMessageBox(ERROR, "Error in new peripheral name, " + message);
    }
    return Cancelled;
}

void TCpuViews::RefreshCpuPanel() {
    if (TCpuPanelPresenter* panel = Built()) {
        // A built panel refreshes through Shown(); without one the project is asked for the
        // refresh directly.
        panel->Shown();
    } else if (refreshProject) {
        refreshProject();
    }
}

std::optional<std::vector<std::string>> TCpuViews::PackageButtonNames() const {
    TCpuPanelPresenter* panel = Built();
    // No value means there are no package buttons to report: no panel, the block diagram in view,
    // or the window not shown. An empty list instead means a package drawing with no buttons. The
    // null test must stay first because ViewMode() is called on the panel.
    if (panel == nullptr || panel->ViewMode() == TCpuViewMode::BlockDiagram || !CpuPanelShown()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    TIOView& drawing = panel->Drawing();
    // Button numbers start at 1 and the last one is included, so three buttons are read as 1, 2
    // and 3.
    for (int b = 1; b <= drawing.BarNumOfButtons(); ++b) {
        names.push_back(drawing.GetBarButtonName(b));
    }
    return names;
}

} // namespace ds
