#pragma once
// Small text helpers the parts of the bean timing dialog's presenter share.

#include "hwitems/timing_editor.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace ds {

inline constexpr std::array<TTimingControl, 3> SetValueOf = {
    TTimingControl::SetValueH, TTimingControl::SetValueL, TTimingControl::SetValueS};
inline constexpr std::array<TTimingControl, 3> SetPrescOf = {
    TTimingControl::SetPrescH, TTimingControl::SetPrescL, TTimingControl::SetPrescS};
inline constexpr std::array<TTimingControl, 3> SetOverOf = {
    TTimingControl::SetOverH, TTimingControl::SetOverL, TTimingControl::SetOverS};
inline constexpr std::array<TTimingControl, 3> AdjErrOf = {
    TTimingControl::AdjErrH, TTimingControl::AdjErrL, TTimingControl::AdjErrS};
inline constexpr std::array<std::string_view, 3> SpeedModeNames = {"high", "low", "slow"};

// What a requested "%" value is evaluated against: the percentage comes out as the value, and the
// dialog takes that share of the main timing's achieved value itself.
inline const TTimingRec& WholePercentage() {
    static const TTimingRec whole{"", RecKindPercent, 100, nullptr};
    return whole;
}

// "1 ms" as value and unit, split at the first blank.
inline std::pair<std::string, std::string> SplitValueAndUnit(std::string_view text) {
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) {
        return {std::string(text), {}};
    }
    return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

inline std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

} // namespace ds
