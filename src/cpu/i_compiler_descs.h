#pragma once
// What the CPU bean uses of the target compiler descriptions of code generation: finding one by
// the name a project stores, and the property list its description file gives the CPU bean.
// Code generation registers its implementation at start-up; the null stand-in knows none.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TCpu;
class TInspList;

struct TCompilerChoice {
    // The name a project stores ("DestCompiler").
    std::string Name;
    // The description's file name without folder and extension; its change script shares it.
    std::string FileName;
};

class ICompilerDescs {
public:
    virtual ~ICompilerDescs();
    // nullopt when no description has the name.
    [[nodiscard]] virtual std::optional<TCompilerChoice>
    FindCompilerDesc(std::string_view name) const = 0;
    // The compiler's property list for the CPU bean; nullptr when the file gives none.
    [[nodiscard]] virtual std::unique_ptr<TInspList>
    LoadCompilerProperties(TCpu& cpu, std::string_view fileName) const = 0;
};

class TNullCompilerDescs final : public ICompilerDescs {
public:
    [[nodiscard]] std::optional<TCompilerChoice> FindCompilerDesc(std::string_view) const override {
        return std::nullopt;
    }
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadCompilerProperties(TCpu&, std::string_view) const override;
};

// The registered descriptions, or the null stand-in.
[[nodiscard]] ICompilerDescs& CompilerDescs();
// nullptr puts the null stand-in back. The caller keeps the descriptions alive while registered.
void SetCompilerDescs(ICompilerDescs* descs);

} // namespace ds
