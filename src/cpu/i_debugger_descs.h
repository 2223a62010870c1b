#pragma once
// What the CPU bean uses of the debugger descriptions of the debugger front end above it: finding
// one by name, the names usable for a CPU, and the property list a description gives the CPU
// bean. The front end registers its implementation at start-up; the null stand-in knows none.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;
class TInspList;

struct TDebuggerDesc {
    // The text the user picks (the CPU bean's debugger property) and the key of a search.
    std::string Name;
    // The description file's base name.
    std::string FileName;
    // nullopt: the description names no CPU families (or variants) and so suits every CPU.
    std::optional<std::vector<std::string>> Families;
    std::optional<std::vector<std::string>> Variants;
    // Off: a changed debugger setting only marks the project modified, it needs no generation.
    bool PropertyChangeNeedGeneration = true;
    // Base name of the debugger library, loaded when debugging starts.
    std::string DbgDllName{};
};

class IDebuggerDescs {
public:
    virtual ~IDebuggerDescs();
    // nullptr when no description has the name.
    [[nodiscard]] virtual const TDebuggerDesc* FindDebuggerDesc(std::string_view name) const = 0;
    // The descriptions usable for the CPU, "none" first; an empty family and variant ask for
    // every description (the documentation index lists them all).
    [[nodiscard]] virtual std::vector<std::string>
    GetDebuggersForTarget(std::string_view family, std::string_view variant) const = 0;
    // The debugger's property list for the CPU bean; nullptr when the file gives none.
    [[nodiscard]] virtual std::unique_ptr<TInspList>
    LoadDebuggerProperties(TCpu& cpu, std::string_view fileName) const = 0;
};

class TNullDebuggerDescs final : public IDebuggerDescs {
public:
    [[nodiscard]] const TDebuggerDesc* FindDebuggerDesc(std::string_view) const override {
        return nullptr;
    }
    [[nodiscard]] std::vector<std::string> GetDebuggersForTarget(std::string_view,
                                                                 std::string_view) const override {
        return {"none"};
    }
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadDebuggerProperties(TCpu&, std::string_view) const override;
};

// The registered descriptions, or the null stand-in.
[[nodiscard]] IDebuggerDescs& DebuggerDescs();
// nullptr puts the null stand-in back. The caller keeps the descriptions alive while registered.
void SetDebuggerDescs(IDebuggerDescs* descs);

} // namespace ds
