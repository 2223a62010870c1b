// The project's file: its name and folder and the state of reading it.

#include "project/project_file.h"

#include "project/project.h"

#include "foundation/i_error_report.h"
#include "foundation/input_error.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"

#include <utility>

namespace ds {

TProjectFile::TProjectFile(const TProject& project) : m_project(project) {}

std::string TProjectFile::Name() const {
    return m_project.Status().ProjectName;
}

std::string TProjectFile::Dir() const {
    return m_project.Status().ProjectDir;
}

std::string TProjectFile::BasePath() const {
    return Dir() + Name();
}

std::string TProjectFile::FileName() const {
    return BasePath() + ".ks";
}

void TProjectFile::TakeName(std::string_view fileName) {
    const std::string name(fileName);
    const std::size_t slash = name.find_last_of("/\\");
    TKS_Sts& sts = m_project.Status();
    sts.ProjectDir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    sts.ProjectName = FileNameNoExt(name);
}

std::string TProjectFile::SourceName() const {
    if (!m_source.empty()) {
        return m_source;
    }
    return m_project.Status().ProjectName.empty() ? std::string("project text") : FileName();
}

void TProjectFile::Skip(std::string_view name, int line, std::string_view reason) {
    m_skipped.push_back({std::string(name), line, std::string(reason)});
}

void TProjectFile::NoteScriptReport(int kind, std::string text) {
    m_scriptReports.emplace_back(kind, std::move(text));
}

void TProjectFile::ReportSkipped(std::string_view source) const {
    for (const auto& [kind, text] : m_scriptReports) {
        m_project.Status().ErrorReport().AddGroupMessage(TMessageFlags{1} << kind,
                                                         CreationScriptName, text);
    }
    for (const TSkippedSection& skipped : m_skipped) {
        m_project.Status().ErrorReport().AddGroupMessage(
            mfWarning, source,
            InputErrorText(source, skipped.line,
                           "section \"" + skipped.name + "\" skipped: " + skipped.reason));
    }
}

} // namespace ds
