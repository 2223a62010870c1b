#pragma once
// What the CPU bean uses of the target compiler descriptions of code generation: finding one by
// the name a project stores (the bean's choice, its symbols, its change script and the update run
// all ask here), and the property list its description file gives the CPU bean. Code generation
// registers its implementation at start-up; the null stand-in knows none.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TCpu;
class TInspList;
struct TCompilerDesc;

struct TCompilerChoice {
    // The name a project stores ("DestCompiler").
    std::string Name;
    // The description's file name without folder and extension; its change script shares it.
    std::string FileName;
};

class ICompilerDescs {
public:
    virtual ~ICompilerDescs();
    // The description a project names by its description text (older texts included); nullptr
    // when none has the name.
    [[nodiscard]] virtual const TCompilerDesc* Description(std::string_view name) const = 0;
    // The same description as the CPU bean stores its choice; nullopt when none has the name.
    [[nodiscard]] std::optional<TCompilerChoice> FindCompilerDesc(std::string_view name) const;
    // The compiler's property list for the CPU bean; nullptr when the file gives none.
    [[nodiscard]] virtual std::unique_ptr<TInspList>
    LoadCompilerProperties(TCpu& cpu, std::string_view fileName) const = 0;
};

class TNullCompilerDescs final : public ICompilerDescs {
public:
    [[nodiscard]] const TCompilerDesc* Description(std::string_view) const override {
        return nullptr;
    }
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadCompilerProperties(TCpu&, std::string_view) const override;
};

// The registered descriptions, or the null stand-in.
[[nodiscard]] ICompilerDescs& CompilerDescs();
// nullptr puts the null stand-in back. The caller keeps the descriptions alive while registered.
void SetCompilerDescs(ICompilerDescs* descs);

} // namespace ds
