#include "codegen/main_template_run.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_run_state.h"

#include "cpu/cpu_bean.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/name_registry.h"
#include "foundation/path_utils.h"
#include "platform/path_resolver.h"
#include "project/project.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"

#include <string>
#include <utility>

namespace ds {

// Step 9.
void TMainTemplateRun::ExpandMainTemplate() {
    m_state.SelectRunTables();
    m_state.mp.Define("ModuleName", m_state.sts.ProjectName);
    if (m_state.Cpu() != nullptr) {
        m_state.Cpu()->UpdateToolProperties();
    }
    m_state.mp.SetUserModulesAllowed(true);
    TMacroProcParam param;
    param.sourceName = std::string(MainModuleTemplate);
    param.destination = &m_state.mainCode;
    param.sections = {{"InterfaceSection", &m_state.mainHeader},
                      {"CommentSection", &m_state.comments},
                      {"LinkerSection", &m_state.linker},
                      {"MakerSection", &m_state.maker},
                      {"ProjectSection", &m_state.projectLines}};
    param.extraFiles = &m_state.mainUserModules;
    param.timeStampLines = &m_state.run.StampLines;
    param.embedCodes = &m_state.embedCodes;
    param.embedAllowed = true;
    param.extraFileMode = 3;
    const std::size_t firstStamp = m_state.run.StampLines.size();
    {
        // The main template's includes repeat too; nothing in a template run asks the user.
        const TSteadyDataRoots steady(DataFiles());
        const TSteadyFolderTimes steadyFolders;
        m_state.mp.ProcessDriverFile(param);
    }
    m_state.mp.SetUserModulesAllowed(false);
    // The run names its module "Main" in the drivers folder; the main module is the project's
    // own module in the code folder, and the user-module policy looks its stamps up there.
    MoveRunStampLines(m_state.run.StampLines, firstStamp, m_state.sts.DriversDirAbs, "Main",
                      m_state.ModuleDestinations(m_state.sts.ProjectName));
}

// Step 10: the %FILE results of the main template become pending files; its user modules stay.
void TMainTemplateRun::TakeMainExtraFiles() {
    for (TExtraFileEntry& entry : m_state.mainUserModules) {
        if (entry.file == nullptr) {
            continue;
        }
        const int kind = entry.file->kind;
        if (kind != 4 && kind != 5) {
            if (kind == 6 || kind == 7) {
                entry.name = ResolveFileName(m_state.sts.EventsDirAbs, entry.name);
                m_state.run.UserModules.push_back(std::move(entry));
            }
            continue;
        }
        const std::string destination = ResolveFileName(m_state.sts.ProjectDir, entry.name);
        // The commit compares the file under its destination, its time stamps included.
        RenameStampLines(m_state.run.StampLines, entry.name, destination);
        std::string temp = entry.file->tempFileName;
        if (temp.empty()) {
            const auto saved = SaveToTempFile(&m_state.sts, entry.file->lines, destination, "Xtra");
            if (!saved) {
                m_state.Errors().AddGroupMessage(GenerationError, CodeGeneratorGroup,
                                                 "Error in writing to temporary file: \"" +
                                                     ParentDirectory(destination) +
                                                     SplitFileName(destination).name + "\"");
                continue;
            }
            temp = *saved;
        }
        m_state.run.PendingFiles.emplace_back(temp + "=" + destination, TPendingKind::ExtraFile);
        m_state.extraFiles.push_back({destination, kind});
    }
    m_state.mainUserModules.clear();
}

} // namespace ds
