// The timing dialog's input check and results: the requested value and precision parsed, the
// requirement solved by the CPU model in each enabled speed mode, and the achieved value,
// prescaler and error shown per mode.
#include "hwitems/timing_editor.h"

#include "hwitems/timing_editor_internal.h"

#include "hwitems/prph_item.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "project/project.h"

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"

#include <algorithm>
#include <cmath>

namespace ds {

namespace {

// The Errors window stays quiet while the dialog solves the project's timings anew.
class TQuietErrors {
public:
    explicit TQuietErrors(TKS_Sts* status) : m_status(status) {
        if (m_status != nullptr) {
            m_status->ErrorReport().EnableDisplay(false);
        }
    }
    ~TQuietErrors() {
        if (m_status != nullptr) {
            m_status->ErrorReport().EnableDisplay(true);
        }
    }
    TQuietErrors(const TQuietErrors&) = delete;
    TQuietErrors& operator=(const TQuietErrors&) = delete;

private:
    TKS_Sts* m_status;
};

// Bean checks started from inside wait while the dialog solves the project's timings anew (the
// status record's guard of checks, its old value restored afterwards): handing in the A/D
// requests tells the CPU of resources in use, which would otherwise check the marked beans and
// solve every timing again in the middle of the dialog's solve.
class THeldBeanChecks {
public:
    explicit THeldBeanChecks(TKS_Sts* status)
        : m_status(status), m_old(status != nullptr && status->ReallocGuard) {
        if (m_status != nullptr) {
            m_status->ReallocGuard = true;
        }
    }
    ~THeldBeanChecks() {
        if (m_status != nullptr) {
            m_status->ReallocGuard = m_old;
        }
    }
    THeldBeanChecks(const THeldBeanChecks&) = delete;
    THeldBeanChecks& operator=(const THeldBeanChecks&) = delete;

private:
    TKS_Sts* m_status;
    bool m_old;
};

// The item's requirement replaced by the dialog's while a request is built from it.
class TTimingSwap {
public:
    TTimingSwap(TTmngItem& item, const TTotalTiming& timing)
        : m_item(item), m_saved(item.Timing()) {
        m_item.Timing() = timing;
    }
    ~TTimingSwap() { m_item.Timing() = m_saved; }
    TTimingSwap(const TTimingSwap&) = delete;
    TTimingSwap& operator=(const TTimingSwap&) = delete;

private:
    TTmngItem& m_item;
    TTotalTiming m_saved;
};

std::string WithoutMnemonic(std::string text) {
    if (!text.empty() && text.front() == '&') {
        text.erase(0, 1);
    }
    return text;
}

std::string PercentText(TExtended value) {
    return (value < 0.003L ? FloatToText6Trim(value) : FloatToText3Trim(value)) + "%";
}

} // namespace

std::string TTimingEditorPresenter::ValidateInput() {
    if (m_loading) {
        return {};
    }
    const TUnitTypes allowed = m_args.item != nullptr ? m_args.item->UnitTypes() : TUnitTypes{};
    m_reqRec = TTimingRec{};
    m_reqRec.Text = Trimmed(m_reqValue) + " " + CurrentUnit();
    // A percentage of the main timing's value.
    m_reqRec.Reference = m_args.mainTiming != nullptr ? &WholePercentage() : nullptr;
    if (std::string message = EvaluateTimingRec(m_reqRec, allowed); !message.empty()) {
        return WithoutMnemonic(m_reqLabel + " " + message);
    }
    m_precRec = TTimingRec{};
    m_precRec.Text =
        m_precInPercent ? Trimmed(m_precValue) + "%" : Trimmed(m_precValue) + " " + CurrentUnit();
    m_precRec.Reference = &m_reqRec;
    if (std::string message = EvaluateTimingRec(m_precRec, allowed); !message.empty()) {
        return WithoutMnemonic(m_precLabel + " " + message);
    }
    return {};
}

void TTimingEditorPresenter::ShowTimingStatus(std::string text) {
    if (text.empty()) {
        const std::uint8_t setting = SettingOfIndex();
        TDeviceFeatureSet features;
        if (m_cpu != nullptr && !m_device.empty() && m_cpu->IsDevice(m_device)) {
            m_cpu->GetTimingFeatures(m_device, features);
        }
        if (m_cpu == nullptr) {
            text =
                "Timing setting is not available, " + std::string(TTmngItem::TargetCpuNotSelected);
        } else if (m_cpu->HasSharedDeviceEntry(m_device) && setting != TTotalTiming::FixedValue) {
            text = "Runtime setting is not supported for shared RTI";
        } else if (features.Contains(FeatT_FREE) && setting == TTotalTiming::FromInterval) {
            text = "Runtime setting from interval cannot be used for free running";
        } else if (m_device.empty()) {
            text = "Timing setting is not available, unassigned peripheral";
        } else if (!DeviceKnown()) {
            text = "Timing setting is not available, unknown peripheral \"" + m_device + "\"";
        }
    }
    m_status = text;
    m_view.SetText(TTimingControl::ErrorMessage, text);
    m_view.SetHint(TTimingControl::ErrorMessage,
                   text.empty() ? "Timing setting O.K." : "Timing setting error: " + text);
}

std::string TTimingEditorPresenter::BuildRequest(const TTotalTiming& timing, bool editFields,
                                                 TTimingRequest& request) {
    if (m_cpu == nullptr || m_args.item == nullptr) {
        return std::string(TTmngItem::TargetCpuNotSelected);
    }
    TTmngItem& item = *m_args.item;
    std::string message;
    int result = 0;
    {
        const TTimingSwap swap(item, timing);
        result = item.BuildTimingRequest(request, message);
    }
    if (result == 2) {
        m_request = request;
        return {};
    }
    if (!message.empty()) {
        return message;
    }
    // The item's error is answered for the runtime values too, whose check shows it after "Error
    // in the list: " or "Error in the interval: ": an empty answer would pass the failed build
    // on to the model as if it were whole.
    if (item.hasError()) {
        return item.errorText();
    }
    return editFields ? "Internal error: do_decodeTotalTiming" : std::string();
}

TTimingModeResult TTimingEditorPresenter::SolveInModel(int mode, const TTotalTiming& timing) {
    TTmngItem& item = *m_args.item;
    TCpu& cpu = *m_cpu;
    TTimingRequest request{};
    const bool editFields = timing.RuntimeSetting == TTotalTiming::FixedValue;
    // A request this dialog built before may have failed and left its error on the item, whose
    // timing state the dialog's builds do not move; the timing cycle would never clear it, and
    // every later solve of the session would answer it. Each solve starts without it.
    item.clearTmgError();
    item.clearError();
    if (std::string error = BuildRequest(timing, editFields, request); !error.empty()) {
        return {error};
    }
    const auto internal = [&](std::string text,
                              TTimingModeResult::TInternal step) -> TTimingModeResult {
        if (item.hasError()) {
            return {item.errorText()};
        }
        if (m_args.mainTiming != nullptr && m_args.mainTiming->hasError()) {
            return {m_args.mainTiming->errorText()};
        }
        return {std::move(text), 0, 0, step};
    };
    if (m_args.mainTiming != nullptr && !m_args.mainTiming->hasError()) {
        // A compare value is computed from its main timing; the item's own request of the mode
        // is lent for it and given back. The item reads the request in the unit kind of its
        // requirement, so it is lent the dialog's requirement too: a value typed in "ms" for an
        // item that holds a percentage is not taken for a percentage.
        const TTimingRequest saved = item.Request(mode);
        item.clearTmgError();
        {
            const TTimingSwap swap(item, timing);
            item.StoreTimingRequest(mode, request);
            item.setTiming();
            (void)item.checkTiming(false);
        }
        request = item.Request(mode);
        item.Request(mode) = saved;
        if (item.hasError()) {
            return {item.errorText()};
        }
    } else {
        TKS_Sts* const status = item.list() != nullptr ? item.status() : nullptr;
        const TQuietErrors quiet(status);
        const THeldBeanChecks held(status);
        if (status != nullptr && status->Project != nullptr) {
            status->Project->ResubmitBeanTimings();
        }
        item.clearTmgError();
        const std::string name(SpeedModeNames[static_cast<std::size_t>(mode)]);
        if (!cpu.SetDeviceTiming(m_device, &item, request)) {
            return internal("SET TIMING 2 INTERNAL ERROR in " + name + " speed mode",
                            TTimingModeResult::TInternal::SetTiming);
        }
        cpu.RequestADTimings();
        if (!cpu.TimingBuild() && item.hasError()) {
            return {item.errorText()};
        }
        (void)cpu.CheckADTimings();
        if (!cpu.GetActualTiming(&item, m_device, request, timing.RuntimeSetting)) {
            return internal("Timing setting failed because of another timing settings" +
                                cpu.GetSpeedModeSuffix(),
                            TTimingModeResult::TInternal::GetActualTiming);
        }
        if (item.hasError()) {
            return {item.errorText()};
        }
    }
    return {{},
            request.At(1).Achieved,
            request.At(1).Prescaler,
            TTimingModeResult::TInternal::None,
            request.At(1).Divider};
}

std::string TTimingEditorPresenter::ShownValue(TExtended ticks, std::string& error) const {
    const TUnitType kind = m_kind == TUnitType::unitPRCNT ? m_mainKind : m_kind;
    const auto divided = [&](TExtended t) {
        TExtended v = m_cpu->TicksToValue(UnitTypeToRecKind(kind), t);
        const TExtended d =
            m_args.periphery != nullptr ? std::max(1, m_args.periphery->getDivisorValue()) : 1;
        return kind == TUnitType::unitBAUD || kind == TUnitType::unitBITS ? v / d : v * d;
    };
    const TExtended value = divided(ticks);
    TExtended requested = m_reqRec.Value;
    TExtended reference = requested;
    if (m_kind == TUnitType::unitPRCNT) {
        requested =
            divided(m_mainTicks[static_cast<std::size_t>(CurrentMode())]) * m_reqRec.Value / 100;
        reference = value;
    } else if (std::fabs(requested) < 1e-9L) {
        reference = std::fabs(value) >= 1e-9L ? value : 1;
    }
    const TExtended difference = std::fabs(value - requested);
    if (!m_precInPercent) {
        error = FormatTimingValue(m_displayKind, m_displayUnit, " ", difference);
    } else if (reference == 0) {
        error = PercentText(0);
    } else {
        error = PercentText(difference / std::fabs(reference) * 100);
    }
    return FormatTimingValue(m_displayKind, m_displayUnit, " ", value);
}

void TTimingEditorPresenter::SolveAndShowResults() {
    if (m_loading) {
        return;
    }
    const std::array<bool, 3>& active = m_args.active;
    for (std::size_t m = 0; m < 3; ++m) {
        m_view.SetText(SetValueOf[m], active[m] ? "none" : "disabled");
        m_view.SetText(SetPrescOf[m], "");
        m_view.SetText(SetOverOf[m], "");
        m_view.SetText(AdjErrOf[m], "");
    }
    if (!m_status.empty() || m_cpu == nullptr || m_args.item == nullptr || !DeviceKnown()) {
        return;
    }
    const bool anyActive = std::any_of(active.begin(), active.end(), [](bool a) { return a; });
    const TTotalTiming timing = ApplyToTiming(true);
    // Solving switches the CPU through the modes; it gets back the mode it had at opening,
    // also when solving throws.
    const TSpeedModeRestore restore(m_cpu);
    for (int m = 0; m < 3; ++m) {
        const auto mode = static_cast<std::size_t>(m);
        if (anyActive ? !active[mode] : m > 0) {
            continue;
        }
        if (m > 0 && m_args.item->IsOnlyHighSpeedOff()) {
            break;
        }
        (void)m_cpu->SetSpeedMode(static_cast<TSpeedMode>(m));
        if (!active[mode] || m_device.empty()) {
            // Not solved, but an input the request cannot take is reported.
            TTimingRequest request{};
            if (std::string error = BuildRequest(timing, true, request); !error.empty()) {
                ShowTimingStatus(error);
                break;
            }
            continue;
        }
        const TTimingModeResult result = m_solver ? m_solver(m, timing) : SolveInModel(m, timing);
        if (!result.Error.empty()) {
            ShowTimingStatus(result.Error);
            break;
        }
        std::string error;
        m_view.SetText(SetValueOf[mode], ShownValue(result.Ticks, error));
        m_view.SetText(SetPrescOf[mode], std::to_string(result.Prescaler));
        m_view.SetText(SetOverOf[mode], std::to_string(result.OverCount));
        m_view.SetText(AdjErrOf[mode], error);
        if (SettingOfIndex() != TTotalTiming::FixedValue) {
            CheckRuntimeValues(m);
        }
    }
}

void TTimingEditorPresenter::CheckRuntimeValues(int mode) {
    const std::uint8_t setting = SettingOfIndex();
    const TTotalTiming timing = ApplyToTiming(false);
    struct TIntervalCheck {
        TTmngItem& item;
        TIntervalCheck(TTmngItem& i, bool on) : item(i) { item.SetIntervalCheck(on); }
        ~TIntervalCheck() { item.SetIntervalCheck(false); }
        TIntervalCheck(const TIntervalCheck&) = delete;
        TIntervalCheck& operator=(const TIntervalCheck&) = delete;
    } check(*m_args.item, setting == TTotalTiming::FromInterval);
    const TTimingModeResult result = m_solver ? m_solver(mode, timing) : SolveInModel(mode, timing);
    if (!result.Error.empty()) {
        const std::string name(SpeedModeNames[static_cast<std::size_t>(mode)]);
        switch (result.Internal) {
        case TTimingModeResult::TInternal::SetTiming:
            ShowTimingStatus("CPU MODEL - SET TIMING 2 INTERNAL ERROR in " + name + " speed mode");
            break;
        case TTimingModeResult::TInternal::GetActualTiming:
            ShowTimingStatus("CPU MODEL - GET ACTUAL TIMING 2 INTERNAL ERROR in " + name +
                             " speed mode");
            break;
        case TTimingModeResult::TInternal::None:
            ShowTimingStatus((setting == TTotalTiming::FromInterval ? "Error in the interval: "
                                                                    : "Error in the list: ") +
                             result.Error);
            break;
        }
        return;
    }
    m_view.SetText(SetPrescOf[static_cast<std::size_t>(mode)], std::to_string(result.Prescaler));
}

} // namespace ds
