#pragma once
// The Browser's model: the symbols of the debugged program as the library knows them from the
// object file (globals, and per module its statics), functions with their parameters and
// locals, each shown as its C declaration; the hint, watch expression and find-as-you-type of
// a tree item.

#include "debugger/debug_window_sync.h"
#include "debugger/ksdbg_abi.h"
#include "shell/desktop_file.h"

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TDebuggerLibrary;

// The library's symbol lists.
class ISymbolSource {
public:
    virtual ~ISymbolSource();
    // The object information is loaded; without it there is no list.
    [[nodiscard]] virtual bool HasObjectInfo() = 0;
    // The units from the root unit through the next links.
    [[nodiscard]] virtual std::vector<const ksdbgUnit*> Units() = 0;
    // The symbols of a unit, or of all units for 65535.
    [[nodiscard]] virtual std::vector<const ksdbgSymbol*> AllSymbols(std::uint16_t unit) = 0;
    [[nodiscard]] virtual const ksdbgUnit* FindUnitName(std::string_view name) = 0;
    [[nodiscard]] virtual bool FindUnitNr(std::uint16_t unit) = 0;
};

// The answers of the library the getter gives (null: no run, no lists).
class TLibrarySymbolSource final : public ISymbolSource {
public:
    explicit TLibrarySymbolSource(std::function<const TDebuggerLibrary*()> library)
        : m_library(std::move(library)) {}
    [[nodiscard]] bool HasObjectInfo() override;
    [[nodiscard]] std::vector<const ksdbgUnit*> Units() override;
    [[nodiscard]] std::vector<const ksdbgSymbol*> AllSymbols(std::uint16_t unit) override;
    [[nodiscard]] const ksdbgUnit* FindUnitName(std::string_view name) override;
    [[nodiscard]] bool FindUnitNr(std::uint16_t unit) override;

private:
    std::function<const TDebuggerLibrary*()> m_library;
};

namespace BrowserImage {
inline constexpr int Module = 1;
inline constexpr int Globals = 2;
inline constexpr int Function = 3;
inline constexpr int Variable = 4;
inline constexpr int Parameter = 5;
} // namespace BrowserImage

struct TBrowserNode {
    std::string Text;
    int Image = 0;
    // The record the item stands for; none for the root items.
    const ksdbgSymbol* Symbol = nullptr;
    std::vector<TBrowserNode> Children;
};

// The C declarator around text for the type (text alone without a type).
[[nodiscard]] std::string DeclText(std::string text, bool parenthesize, const ksdbgType* type);

[[nodiscard]] std::vector<const ksdbgSymbol*> GetGlobalVariables(ISymbolSource& source);
[[nodiscard]] std::vector<const ksdbgSymbol*> GetGlobalFunctions(ISymbolSource& source);
[[nodiscard]] std::vector<const ksdbgSymbol*> GetModuleVariables(ISymbolSource& source,
                                                                 std::string_view module);
[[nodiscard]] std::vector<const ksdbgSymbol*> GetModuleFunctions(ISymbolSource& source,
                                                                 std::string_view module);
[[nodiscard]] std::vector<const ksdbgSymbol*> GetFunctionLocals(const ksdbgSymbol& function);

// "Global Symbols" with the globals, then an item per module with its statics.
[[nodiscard]] std::vector<TBrowserNode> BuildBrowserTree(ISymbolSource& source);

// The hint of an item; empty for none.
[[nodiscard]] std::string BrowserHint(const TBrowserNode& node);
// The watch expression of an item under its parent ("\module.name" for a module's variable).
[[nodiscard]] std::string BrowserWatchExpression(const TBrowserNode& node,
                                                 const TBrowserNode* parent);
// The item the find text selects among the children of a top-level item: the first whose name
// starts with or sorts after the text (exact byte order), else the last; -1 without children.
[[nodiscard]] int FindBrowserChild(const TBrowserNode& top, std::string_view find);
// The caption for the find text.
[[nodiscard]] std::string BrowserCaption(std::string_view find);

// Kept between openings.
struct TBrowseState {
    TRect Rect;
    TDebugWindowSync Sync;
};

// The section "Browser": "Rect", "WindowVisible".
class TBrowseDesktopSection final : public IDesktopSection {
public:
    TBrowseDesktopSection(TBrowseState& state, std::function<std::optional<TRect>()> openRect)
        : m_state(state), m_openRect(std::move(openRect)) {}
    [[nodiscard]] std::string_view SectionName() const override { return "Browser"; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

private:
    TBrowseState& m_state;
    std::function<std::optional<TRect>()> m_openRect;
};

} // namespace ds
