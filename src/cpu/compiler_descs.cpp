/*
 * Answers the CPU bean's compiler queries from the loaded descriptions, and builds a compiler's
 * property list by reading its description file and parsing it for the CPU's owner.
 */
#include "cpu/compiler_descs.h"

#include "cpu/cpu_bean.h"
#include "items/compiler_items.h"
#include "items/insp_list.h"

#include "foundation/data_files.h"

namespace ds {

TCompilerDescsOver::~TCompilerDescsOver() = default;

std::optional<TCompilerChoice> TCompilerDescsOver::FindCompilerDesc(std::string_view name) const {
    const TCompilerDesc* const desc = m_descriptions.FindCompilerDesc(name);
    if (desc == nullptr) {
        return std::nullopt;
    }
    return TCompilerChoice{desc->Description, desc->Name};
}

std::unique_ptr<TInspList>
TCompilerDescsOver::LoadCompilerProperties(TCpu& cpu, std::string_view fileName) const {
    // The argument is a bare name: "Abc" reads "Config\Compiler\Abc.cmplr". The parser gets both
    // the bare name and this path.
    const std::string file = "Config\\Compiler\\" + std::string(fileName) + ".cmplr";
    const std::optional<TLines> lines = DataFiles().LoadDataFile(file);
    if (!lines.has_value()) {
        return nullptr;
    }
    return LoadCompilerDescription(m_descriptions, fileName, file, *lines, cpu.Owner());
}

} // namespace ds
