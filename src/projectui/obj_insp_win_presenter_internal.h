#pragma once
// What the inspector presenter's files share: the tab captions, the page kinds, the inspect
// modes and the small item and bean tests.

#include <string_view>

namespace ds {

class TBean;
class TComp;
class TInspItem;

constexpr std::string_view TabProperties = "&Properties";
constexpr std::string_view TabMethods = "&Methods";
constexpr std::string_view TabEvents = "&Events";
constexpr std::string_view TabBuildOptions = "&Build options";
constexpr std::string_view TabDebugger = "&Debugger";
constexpr std::string_view TabUsed = "&Used";
constexpr std::string_view TabRegisters = "&Registers";
constexpr std::string_view TabComment = "&Comment";

// Page kinds.
constexpr int PageUsed = 0;
constexpr int PageComment = 1;
constexpr int PageItems = 3;
constexpr int PageDebugger = 4;

constexpr int ModeConfiguration = 1;
constexpr int ModeBean = 4;
constexpr int ModeUserModule = 6;

constexpr int MinimumColumnGap = 50;

[[nodiscard]] TBean* AsBean(TComp* comp);
[[nodiscard]] bool IsGroup(const TInspItem& item);
[[nodiscard]] bool GroupOpen(const TInspItem& item);

} // namespace ds
