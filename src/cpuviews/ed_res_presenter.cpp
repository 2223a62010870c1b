/*
 * Runs the editing of a CPU's peripheral names and hints behind a view. Choosing a type fills the
 * entry list from the CPU's devices, choosing an entry loads its name and hint, and edited text
 * stays in this object until leaving a field or closing with OK writes it to the CPU. Sorted lists
 * of current and default names serve the duplicate checks, so the current list must follow each
 * rename. The frozen flag is read once at construction and blocks both renaming and hint changes.
 */
#include "cpuviews/ed_res_presenter.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "environment/project_options.h"
#include "foundation/ascii.h"
#include "foundation/i_message_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "items/i_shell.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

IEdResView::~IEdResView() = default;

namespace {

constexpr std::string_view NoneText = "(none)";

// The first entry equal to text ignoring case, or end.
std::vector<std::string>::const_iterator FindSameText(const std::vector<std::string>& list,
                                                      std::string_view text) {
    return std::find_if(list.begin(), list.end(),
                        [text](const std::string& entry) { return SameText(entry, text); });
}

} // namespace

TEdResPresenter::TEdResPresenter(IEdResView& view, TCpu* cpu, std::string_view cpuBeanName,
                                 const TKS_Sts& sts)
    : m_view(view), m_cpu(cpu), m_sts(sts), m_frozen(sts.Frozen) {
    if (m_cpu == nullptr) {
        m_view.SetCaption("Peripheral names editor");
        m_view.ShowEntries({}, -1);
        return;
    }
    m_view.SetCaption("Peripheral names editor of " + m_cpu->GetVariantName() + " (" +
                      std::string(cpuBeanName) + ")");
    Rebuild();
    // Compares neighbours only, which relies on Rebuild having sorted the names. It starts at 1,
    // so an empty or single-name list makes no comparison.
    for (std::size_t i = 1; i < m_currentNames.size(); ++i) {
        if (m_currentNames[i] == m_currentNames[i - 1]) {
            (void)ShowMessageBox(INTERNAL_ERROR,
                                 "Duplicate CPU peripheral name: \"" + m_currentNames[i] + "\"");
        }
    }
    SelectType(TResType::All);
}

void TEdResPresenter::Rebuild() {
    const auto all = m_cpu->FindDevices({}, {}, nullptr);
    m_currentNames = all ? *all : std::vector<std::string>{};
    std::sort(m_currentNames.begin(), m_currentNames.end(), TextLess{});
    m_defaultNames.clear();
    for (const std::string& name : m_currentNames) {
        m_defaultNames.push_back(m_cpu->GetDeviceDefaultName(name));
    }
    std::sort(m_defaultNames.begin(), m_defaultNames.end(), TextLess{});
}

std::vector<std::string> TEdResPresenter::Devices(TResType type) const {
    std::vector<std::string> found;
    // Each call appends the devices that have the required features and none of the forbidden
    // ones; several calls for one type act as an OR.
    const auto add = [&](std::initializer_list<std::string_view> required,
                         const TDeviceFeatureSet& forbidden) {
        const auto list = m_cpu->FindDevices(FeatureSetOf(required), forbidden, nullptr);
        if (list) {
            found.insert(found.end(), list->begin(), list->end());
        }
    };
    const TDeviceFeatureSet t = FeatureSetOf({"INTERRUPT", "ISPIN", "EXTERN", "INTERN"});
    const auto timers = [&] {
        // The exclusions split the timers between the queries: a device with TIMER and T_FREE
        // comes from a TIMER query, since the T_FREE query forbids TIMER, and one with TIMER and
        // PWM comes from the PWM query. A device with both TCOUNTER and TIMER can still be found
        // twice.
        add({"TCOUNTER"}, t);
        add({"TIMER"}, t + FeatureSetOf({"PWM"}));
        add({"TIMER", "PWM"}, t);
        add({"T_FREE"}, t + FeatureSetOf({"TIMER"}));
        add({"T_CAP"}, t + FeatureSetOf({"TIMER", "T_FREE"}));
    };
    switch (type) {
    case TResType::Pins:
        add({"ISPIN"}, FeatureSetOf({"INTERN"}));
        break;
    case TResType::IoPins:
        add({"PORT", "ISPIN"}, FeatureSetOf({"INTERN"}));
        break;
    case TResType::IoPorts:
        add({"PORT"}, FeatureSetOf({"INTERRUPT", "ISPIN", "INTERN"}));
        break;
    case TResType::Timers:
        timers();
        break;
    case TResType::Watchdogs:
        add({"W_CON"}, {});
        break;
    case TResType::Converters:
        add({"ADC_C"}, FeatureSetOf({"INTERRUPT", "INTERN"}));
        add({"ADC", "ISPIN"}, FeatureSetOf({"INTERRUPT", "INTERN"}));
        break;
    case TResType::Communication:
        add({"SERIAL"}, FeatureSetOf({"INTERRUPT", "ISPIN", "INTERN"}));
        add({"CAN"}, FeatureSetOf({"INTERRUPT", "ISPIN"}));
        break;
    case TResType::ExternInterrupts:
        add({"INTERRUPT", "ISPIN"}, FeatureSetOf({"INTERN"}));
        break;
    case TResType::All:
        timers();
        // Pins that are also ports are left to the PORT query below. Converter and interrupt pins
        // need no query of their own here, as one of these two finds them.
        add({"ISPIN"}, FeatureSetOf({"PORT", "INTERN"}));
        add({"PORT"}, FeatureSetOf({"INTERN"}));
        add({"W_CON"}, {});
        add({"ADC_C"}, FeatureSetOf({"INTERRUPT", "INTERN"}));
        add({"SERIAL"}, FeatureSetOf({"INTERRUPT", "ISPIN", "INTERN"}));
        add({"CAN"}, FeatureSetOf({"INTERRUPT", "ISPIN"}));
        break;
    }
    // The queries may overlap, and unique removes only neighbours, so the sort has to come first.
    std::sort(found.begin(), found.end(), TextLess{});
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void TEdResPresenter::SelectType(TResType type) {
    if (m_cpu == nullptr) {
        return;
    }
    m_type = type;
    Fill();
}

void TEdResPresenter::Fill() {
    m_entries = Devices(m_type);
    // Keeps the position, not the device, across a refill: index 7 in a list that now has 5
    // entries falls back to 0, and so does -1 as soon as there are entries.
    if (m_entries.empty()) {
        m_selected = -1;
    } else if (m_selected < 0 || m_selected >= static_cast<int>(m_entries.size())) {
        m_selected = 0;
    }
    m_view.ShowEntries(m_entries, m_selected);
    ShowSelection();
}

void TEdResPresenter::SelectEntry(int index) {
    m_selected = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1;
    ShowSelection();
}

void TEdResPresenter::ShowSelection() {
    // An empty m_currentName marks that nothing is selected; NewHintExit and CopyDefault test it
    // before they use the CPU.
    if (m_selected < 0) {
        m_currentName.clear();
        m_currentHint.clear();
        m_nameText = NoneText;
        m_hintText.clear();
        m_nameEnabled = false;
        m_view.ShowFields(NoneText, false, NoneText, {});
        m_view.SetListHint("None peripheral of selected type in this CPU");
        return;
    }
    m_currentName = m_entries[static_cast<std::size_t>(m_selected)];
    m_currentHint = m_cpu->GetDeviceHint(m_currentName);
    m_nameText = m_currentName;
    m_hintText = m_currentHint;
    m_nameEnabled = !m_frozen;
    m_view.ShowFields(m_currentName, m_nameEnabled, m_cpu->GetDeviceDefaultName(m_currentName),
                      m_currentHint);
    if (highlightDevice) {
        highlightDevice(m_currentName);
    }
    m_view.SetListHint({});
}

void TEdResPresenter::SetNameText(std::string_view text) {
    m_nameText = text;
    EntryFollowsName();
}

void TEdResPresenter::EntryFollowsName() {
    if (m_selected >= 0) {
        m_view.ShowEntryText(m_selected, m_nameText);
    }
}

std::string TEdResPresenter::EntryHint(int index) const {
    if (m_cpu == nullptr || index < 0 || index >= static_cast<int>(m_entries.size())) {
        return {};
    }
    const std::string& entry = m_entries[static_cast<std::size_t>(index)];
    return entry + ": " + m_cpu->GetDeviceHint(entry);
}

void TEdResPresenter::Help() {
    Shell().ShowHelpTopic("CPUperipherals");
}

bool TEdResPresenter::ValidateNewName() {
    // An unchanged name must pass here, because it is itself in m_currentNames and would be
    // reported as a duplicate below.
    if (!m_nameEnabled || m_nameText == m_currentName) {
        return true;
    }
    std::string message;
    if (CheckIdentifier(IdentAnyFirstChar, m_nameText, message, m_sts) == 2) {
        (void)ShowMessageBox(ERROR, "Error in new peripheral name, " + message);
        m_view.FocusNewName();
        return false;
    }
    const auto current = FindSameText(m_currentNames, m_nameText);
    if (current != m_currentNames.end() && *current == m_nameText) {
        if (ShowMessageBox(YN_CNFRM, "Duplicated name in CPU: \"" + m_nameText +
                                         "\" with another peripheral name. Restore default?") ==
            ModalYes) {
            CopyDefault();
        }
        // False is returned even after the default was put back, so the restored text is checked
        // anew at the next exit or close rather than applied now.
        m_view.FocusNewName();
        return false;
    }
    const auto byDefault = FindSameText(m_defaultNames, m_nameText);
    if (byDefault == m_defaultNames.end() || *byDefault != m_nameText) {
        return true; // unknown, or another's default name in another case only
    }
    // A device may go back to its own default name; another device's default counts as a clash.
    if (m_cpu->GetDeviceDefaultName(m_currentName) == m_nameText) {
        return true;
    }
    if (ShowMessageBox(YN_CNFRM, "Duplicated name in CPU: \"" + m_nameText +
                                     "\" with default name of another peripheral. Restore "
                                     "default?") == ModalYes) {
        CopyDefault();
    }
    m_view.FocusNewName();
    return false;
}

void TEdResPresenter::NewNameExit() {
    if (!m_nameEnabled || m_nameText == m_currentName || !ValidateNewName()) {
        return;
    }
    const std::string newName = m_nameText;
    const auto it = std::find(m_currentNames.begin(), m_currentNames.end(), m_currentName);
    if (it == m_currentNames.end()) {
        throw std::runtime_error("Original name not found in sorted list");
    }
    // The old name is taken out and the new one put in at its sorted place, which keeps the order
    // that upper_bound depends on.
    m_currentNames.erase(it);
    m_currentNames.insert(
        std::upper_bound(m_currentNames.begin(), m_currentNames.end(), newName, TextLess{}),
        newName);
    // Needs the old name as the key, so m_currentName changes only after it.
    m_cpu->NameSet(m_currentName, newName);
    m_cpu->NameBuild();
    m_currentName = newName;
    // The new name can sort to another place: with entries A, B, C, renaming A to D gives B, C, D
    // and the selection moves from 0 to 2. If the name is not in the list, find gives the end,
    // which becomes -1.
    m_entries = Devices(m_type);
    m_selected = static_cast<int>(std::find(m_entries.begin(), m_entries.end(), newName) -
                                  m_entries.begin());
    if (m_selected >= static_cast<int>(m_entries.size())) {
        m_selected = -1;
    }
    m_view.ShowEntries(m_entries, m_selected);
}

void TEdResPresenter::NewHintExit() {
    if (m_frozen || m_currentName.empty()) {
        return;
    }
    m_cpu->HintSet(m_currentName, m_hintText);
    m_currentHint = m_hintText;
}

void TEdResPresenter::CopyDefault() {
    if (m_currentName.empty()) {
        return;
    }
    // Puts only the text back; the CPU keeps its present name until NewNameExit.
    m_nameText = m_cpu->GetDeviceDefaultName(m_currentName);
    m_view.ShowFields(m_nameText, m_nameEnabled, m_cpu->GetDeviceDefaultName(m_currentName),
                      m_hintText);
    EntryFollowsName();
    m_view.FocusNewName();
}

void TEdResPresenter::RestoreAllDefaults() {
    if (m_frozen || m_cpu == nullptr) {
        return;
    }
    if (ShowMessageBox(YN_CNFRM, "Do you really want to restore all default peripheral names?") !=
        ModalYes) {
        return;
    }
    m_cpu->NameDefault();
    Rebuild();
    Fill();
}

bool TEdResPresenter::CloseQuery(bool ok) {
    // The first cancel with pending edits puts the old texts back and refuses to close; the second
    // finds nothing changed and returns true. With TIM1 typed over as X, the first call shows TIM1
    // again and returns false.
    if (!ok) {
        const bool nameRestored = m_nameEnabled && m_nameText != m_currentName;
        const bool hintRestored = m_hintText != m_currentHint;
        if (!nameRestored && !hintRestored) {
            return true;
        }
        if (nameRestored) {
            m_nameText = m_currentName;
        }
        m_hintText = m_currentHint;
        m_view.ShowFields(m_nameText, m_nameEnabled,
                          m_currentName.empty() ? std::string(NoneText)
                                                : m_cpu->GetDeviceDefaultName(m_currentName),
                          m_hintText);
        if (nameRestored) {
            EntryFollowsName();
            // Selected, so that the user sees what came back and may type over it.
            m_view.FocusNewName();
        }
        return false;
    }
    if (m_cpu == nullptr) {
        return true;
    }
    // NewNameExit returns nothing, so the check is made here first to learn whether closing must
    // stop.
    if (!ValidateNewName()) {
        return false;
    }
    // The name goes first: the hint is stored under m_currentName, which is the new name by then.
    NewNameExit();
    NewHintExit();
    return true;
}

} // namespace ds
