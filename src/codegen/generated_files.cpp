/*
 * Answers queries about the last generation's files by reading the status record's lists anew on
 * each call and passing them to the project's own selection code, so nothing is cached here.
 */
#include "codegen/generated_files.h"

#include "environment/generation_info.h"
#include "foundation/ks_sts.h"

#include <cstdint>

namespace ds {

TLastGenerationLists LastGenerationListsOf(const TKS_Sts& status) {
    TLastGenerationLists lists;
    const TGenerationContents* gen = status.GenerationContents.get();
    if (gen == nullptr) {
        return lists;
    }
    lists.beanModules = gen->GenBeanModules;
    lists.sharedModules = gen->GenSharedModules;
    for (const TGenExtraFile& file : gen->GenExtraFiles) {
        lists.extraFiles.emplace_back(file.Name, file.Type);
    }
    return lists;
}

std::vector<std::string> ProjectGeneratedFiles(const TProject& project, unsigned flags) {
    // Only the low 16 bits of flags reach the project: 0x10001 arrives as 1. The caller cannot
    // tell a missing result from an empty list.
    return project
        .getGeneratedFiles(static_cast<std::uint16_t>(flags),
                           LastGenerationListsOf(project.Status()))
        .value_or(std::vector<std::string>{});
}

bool IsProjectGeneratedExtraFile(const TProject& project, std::string_view path, bool exact) {
    // The test is static, so the project contributes only its status record.
    return TProject::IsGeneratedExtraFile(path, exact, LastGenerationListsOf(project.Status()));
}

} // namespace ds
