#include "cpu/compiler_descs.h"

#include "cpu/cpu_bean.h"
#include "items/compiler_items.h"
#include "items/insp_list.h"

#include "foundation/data_files.h"

namespace ds {

TCompilerDescsOver::~TCompilerDescsOver() = default;

const TCompilerDesc* TCompilerDescsOver::Description(std::string_view name) const {
    return m_descriptions.FindCompilerDesc(name);
}

std::unique_ptr<TInspList>
TCompilerDescsOver::LoadCompilerProperties(TCpu& cpu, std::string_view fileName) const {
    const std::string file = "Config\\Compiler\\" + std::string(fileName) + ".cmplr";
    const std::optional<TLines> lines = DataFiles().LoadDataFile(file);
    if (!lines.has_value()) {
        return nullptr;
    }
    return LoadCompilerDescription(m_descriptions, fileName, file, *lines, cpu.Owner());
}

} // namespace ds
