#pragma once
// The compiler descriptions the program loaded at start-up, as the CPU bean asks for them: a
// project names a compiler by its description text (older texts included), and its properties
// come from the description file "Config\Compiler\NAME.cmplr".

#include "cpu/i_compiler_descs.h"
#include "template/compiler_desc.h"

namespace ds {

class TCompilerDescsOver final : public ICompilerDescs {
public:
    // The descriptions must outlive this object.
    explicit TCompilerDescsOver(const TCompilerDescriptions& descriptions)
        : m_descriptions(descriptions) {}
    ~TCompilerDescsOver() override;

    [[nodiscard]] std::optional<TCompilerChoice>
    FindCompilerDesc(std::string_view name) const override;
    // nullptr when the file cannot be read; throws the description's format errors.
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadCompilerProperties(TCpu& cpu, std::string_view fileName) const override;

private:
    const TCompilerDescriptions& m_descriptions;
};

} // namespace ds
