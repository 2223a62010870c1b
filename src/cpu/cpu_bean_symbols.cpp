// The CPU bean's own symbol list: the interrupt vector table and the global priority device's
// special values (kept after the first complete pass of a loaded model), the CPU identity and
// memory sizes, the priorities beans chose, the initialisation of unused pins and the symbols
// of the compiler's and debugger's property lists.

#include "cpu/cpu_bean.h"

#include "cpu/i_pin_rules.h"
#include "items/insp_list.h"
#include "template/list_info.h"
#include "template/macro_processor.h"

#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <cmath>

namespace ds {

namespace {

// Defines the symbols that describe the CPU to the macro processor, in two stages. ClearSymbols
// lays the ground with interrupt vectors and device specials, and restores that ground from
// m_cachedVectorList once it is filled. DefineOwnSymbols adds the bean's current values on top,
// ending with those of the tools' property lists. Symbols are computed through the owner's
// MacroProcessor, and without one both methods stop after the base class's part.
constexpr std::string_view VectorAddressMark = "(InterruptVectorAddress)";

// The pull mode asked of a pin for the pull option of the unused pins.
int PullModeOf(std::uint8_t option) {
    // The options do not follow the order of the modes, so an option must not be passed to
    // ResolvePullMode directly.
    switch (option) {
    case 0:
        return 5;
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 5;
    }
}

} // namespace

void TCpu::ClearSymbols() {
    m_mainSourceChecked = false;
    TBean::ClearSymbols();
    // The copy replaces the whole symbol list, including what the base class left in it, and needs
    // neither the owner nor a device search.
    if (m_cachedVectorList.has_value()) {
        Symbols() = *m_cachedVectorList;
        return;
    }
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || sts->MacroProcessor == nullptr) {
        return;
    }
    TMacroProcessor& mp = *sts->MacroProcessor;
    const std::vector<std::string> vectors =
        ListOrEmpty(FindDevices(FeatureSetOf({"INTERRUPT"}), FeatureSetOf({"ISPIN"}), nullptr));
    const std::vector<std::string> globals = ListOrEmpty(GetDeviceSpecials(m_globalPriorityDevice));
    // Goes from the last line to the first, so where a name repeats, the earliest line is defined
    // last.
    for (auto it = globals.rbegin(); it != globals.rend(); ++it) {
        const std::string_view line = *it;
        // Cuts the name in two steps: "ABC(x)=5" gives "ABC(x)" and then "ABC". A line without
        // either sign is used whole.
        const std::string_view head = line.substr(0, line.find('='));
        mp.Define(head.substr(0, head.find('(')), LineValue(line));
    }
    // The first vector decides. Without an address mark this stays false and the later vectors are
    // skipped; once true it is not cleared, so each later vector is searched.
    bool addressFound = false;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const std::string& vector = vectors[i];
        const std::string symbol = "iv" + vector;
        mp.Define(symbol, "defaultInt");
        mp.AddToListSymbol("InterruptVectors", symbol);
        mp.Define(symbol + "_No", GetDeviceSpecialValue(vector, "IntNum"));
        TDeviceFeatureSet features;
        GetDeviceFeatures(vector, features);
        if (HasFeature(features, "SWINT")) {
            mp.Define(symbol + "_SWint", "");
        }
        if (HasFeature(features, "RESETINT")) {
            mp.Define(symbol + "_RESET", "");
        }
        // Addresses are listed only while every vector from the first on has one.
        if (i != 0 && !addressFound) {
            continue;
        }
        const std::vector<std::string> specials = ListOrEmpty(GetDeviceSpecials(vector));
        // The search starts at the end and stops at the first hit, so a vector adds at most one
        // address, from its last marked line.
        for (auto it = specials.rbegin(); it != specials.rend(); ++it) {
            if (it->find(VectorAddressMark) != std::string::npos) {
                mp.AddToListSymbol("InterruptVectorAddrs", LineValue(*it));
                addressFound = true;
                break;
            }
        }
    }
    // A list built before the model is ready must not be kept, since each later call would return
    // it without looking at the devices again.
    if (m_modelReady) {
        m_cachedVectorList = Symbols();
    }
}

void TCpu::DefineOwnSymbols() {
    m_mainSourceChecked = false;
    TBean::DefineOwnSymbols();
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || sts->MacroProcessor == nullptr) {
        return;
    }
    TMacroProcessor& mp = *sts->MacroProcessor;
    const double rom = GetOnChipROM();
    // The ROM size is rounded by itself before the sum, ties going to the even number: 2.5 counts
    // as 2 and 3.5 as 4.
    const TExtended code = RoundHalfEven(static_cast<TExtended>(rom)) + GetOnChipOTP() +
                           GetOnChipFLASH() + GetOnChipEPROM();
    const std::pair<std::string_view, std::string> rows[] = {
        {"CPUvariant", GetVariantName()},
        {"CPUtype", TBean::GetTypeName()},
        {"CPUfamily", m_cpuFamily},
        {"CPUsubFamily", m_cpuSubFamily},
        {"CPUproducer", m_cpuProducer},
        {"CPUmanualVersion", m_manualVersion},
        {"OnChipRAM", FloatToIntText(GetOnChipRAM())},
        {"OnChipROM", FloatToIntText(rom)},
        {"OnChipOTP", FloatToIntText(GetOnChipOTP())},
        {"OnChipFLASH", FloatToIntText(GetOnChipFLASH())},
        {"OnChipEPROM", FloatToIntText(GetOnChipEPROM())},
        {"OnChipCODE", FloatToIntText(code)},
    };
    for (const auto& [name, value] : rows) {
        mp.Define(name, value);
    }
    const auto priorities = m_priorityUsers.ChosenPriorities();
    for (auto it = priorities.rbegin(); it != priorities.rend(); ++it) {
        // Uses the "iv" prefix of the vector symbols, so a priority chosen for X becomes
        // ivX_Priority beside ivX and ivX_No.
        mp.Define("iv" + it->first + "_Priority", std::to_string(it->second));
    }
    TUnusedPinSettings settings;
    // Only the project's current CPU sets up unused pins, even if another CPU bean has the option
    // switched on.
    if (GetUnusedPinSettings(settings) && sts->Cpu == this) {
        DefineUnusedPinSymbols(mp, settings);
    }
    DefineToolPropertySymbols();
}

void TCpu::DefineUnusedPinSymbols(TMacroProcessor& mp, const TUnusedPinSettings& settings) {
    std::vector<std::uint16_t> states;
    std::vector<std::string> pins =
        ListOrEmpty(FindDevices(FeatureSetOf({"PORT", "ISPIN"}), {}, &states));
    // Runs backwards because states is not shortened along with pins: erasing from the end keeps
    // the indexes still to be tested in step. A, B, C with states 0, 1, 0 leaves A and C.
    for (std::size_t i = pins.size(); i-- > 0;) {
        if (i < states.size() && states[i] != 0) {
            pins.erase(pins.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    const IPinRules& rules = PinRules();
    for (const std::string& pin : pins) {
        TDeviceFeatureSet features;
        GetDeviceFeatures(pin, features);
        const bool input = HasFeature(features, "PIN");
        const bool output = HasFeature(features, "POUT");
        // A pin that cannot go the asked way goes the other way it can.
        const bool asInput =
            input && (settings.Direction == 0 || (settings.Direction == 1 && !output));
        // Direction 0 asks for input and 1 for output. The two flags are never both true, and a
        // pin with neither ability gets no direction but stays in the list.
        const bool asOutput =
            output && (settings.Direction == 1 || (settings.Direction == 0 && !input));
        if (asInput) {
            mp.Define("InitUnusedPinDir_" + pin, "INPUT");
            if (settings.Pull != 5) {
                const int mode = rules.ResolvePullMode(PullModeOf(settings.Pull), features);
                // Only the modes 0 to 2 are given a symbol; when the rules answer 3 or more, no
                // pull is defined for the pin.
                if (mode < 3) {
                    mp.Define("InitUnusedPinPull_" + pin, rules.PullModeToSymbol(mode));
                }
            }
        } else if (asOutput) {
            mp.Define("InitUnusedPinDir_" + pin, "OUTPUT");
            // 3 stands for no open-drain symbol both as a setting and as the answer of the rules,
            // hence the two tests.
            if (settings.OpenDrain != 3) {
                const int mode = rules.ResolveOpenDrainMode(settings.OpenDrain, features);
                if (mode != 3) {
                    mp.Define("InitUnusedPinODE_" + pin, rules.OpenDrainModeToSymbol(mode));
                }
            }
            if (settings.OutputValue <= 1) {
                mp.Define("InitUnusedPinOutputValue_" + pin, settings.OutputValue == 0 ? "0" : "1");
            }
        }
        // One port object serves all pins, so makeDefines has to run before the next pin
        // overwrites its symbol and text.
        if (m_unusedPinPort != nullptr) {
            m_unusedPinPort->setSymbol("InitUnusedPin_" + pin);
            m_unusedPinPort->setText(pin);
            m_unusedPinPort->makeDefines();
        }
    }
    // Built after the erasing, so it names only the pins that were handled, and it is defined even
    // when none is left.
    mp.DefineList("InitUnusedPinList", std::make_unique<TListInfo>(pins));
}

bool TCpu::GetUnusedPinSettings(TUnusedPinSettings& settings) const {
    // Reset first, so an option whose item is absent keeps its default and nothing from an earlier
    // use shows through.
    settings = TUnusedPinSettings{};
    if (m_initUnusedPinsItem == nullptr) {
        return false;
    }
    const int direction = GetEnumItemIndex("InitUnusedIOpins");
    if (direction != 1 && direction != 2) {
        return false;
    }
    // The item's entries 1 and 2 become the directions 0 and 1; any other index has already
    // returned false, meaning no initialisation.
    settings.Direction = direction == 1 ? 0 : 1;
    if (m_initUnusedPullItem != nullptr) {
        settings.Pull = static_cast<std::uint8_t>(GetEnumItemIndex("InitUnusedIOPull"));
    }
    if (m_initUnusedOdeItem != nullptr) {
        settings.OpenDrain = static_cast<std::uint8_t>(GetEnumItemIndex("InitUnusedIO_ODE"));
    }
    if (m_initUnusedOutputItem != nullptr) {
        const int value = GetEnumItemIndex("InitUnusedIO_OutputValue");
        // The entries 1 and 2 stand for the levels 0 and 1. Any other index leaves the default
        // level setting.
        if (value == 1 || value == 2) {
            settings.OutputValue = static_cast<std::uint8_t>(value - 1);
        }
    }
    return true;
}

void TCpu::DefineToolPropertySymbols() {
    // Either list may be null, as a tool can be without properties. The debugger's defines come
    // after the compiler's.
    for (TInspList* const list : {m_compilerProperties.get(), m_debuggerProperties.get()}) {
        if (list != nullptr) {
            list->MakeDefines();
        }
    }
}

// Takes over both lists and destroys the former ones. The tool names stay as they are and no
// change script runs, unlike in SetDestCompiler and SetDestDebugger.
void TCpu::SetToolPropertyLists(std::unique_ptr<TInspList> compiler,
                                std::unique_ptr<TInspList> debugger) {
    m_compilerProperties = std::move(compiler);
    m_debuggerProperties = std::move(debugger);
}

} // namespace ds
