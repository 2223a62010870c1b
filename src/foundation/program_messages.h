#pragma once
// The program's fixed message table (18 entries, some with "%s" arguments) that the model and
// the timing checks show or append to error texts. The texts are kept exactly as users and
// stored files know them, spelling included.

#include "foundation/message_box.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ds {

constexpr int ProgramMessageCount = 18;

// The entries that units show or append by number: each caller names its entry here, so a text
// that several units show stays one entry of the table.
inline constexpr int MsgProjectLoadFailed = 0;
inline constexpr int MsgRegenerateBeforeFreezing = 2;
inline constexpr int MsgBeanSettingError = 3;
inline constexpr int MsgTargetCpuNotSelected = 4;
inline constexpr int MsgUserModuleSettingError = 5;
inline constexpr int MsgCpuDisabled = 7;
inline constexpr int MsgResolutionFailed = 10;
inline constexpr int MsgIntervalTooWide = 11;
inline constexpr int MsgSubClockOff = 12;
inline constexpr int MsgIncompatible = 13;
inline constexpr int MsgImpossibleItems = 14;
inline constexpr int MsgClockTooLow = 15;

// The text of entry index; throws std::runtime_error for an index outside 0-17.
std::string GetProgramMessage(int index);

// Entry index with each "%s" replaced by the next argument ("%%" gives "%"). Throws
// std::runtime_error when the entry asks for more arguments than given; extra arguments are
// ignored.
std::string FormatProgramMessage(int index, std::initializer_list<std::string_view> args = {});

// What the user reads when a project file cannot be loaded, from whichever command loaded it:
// entry 0 with the file, a carriage return and the reason in parentheses.
[[nodiscard]] std::string ProjectLoadFailureText(std::string_view file, std::string_view reason);

// FormatProgramMessage shown through ShowMessageBox.
int ShowProgramMessage(TMsgFlags flags, int index,
                       std::initializer_list<std::string_view> args = {});

} // namespace ds
