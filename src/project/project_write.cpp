// Writing the project file (both forms), saving it whole with its recovery copy, project
// templates, the settings documentation and the generation-information file.

#include "project/project.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/i_generation_driver.h"
#include "project/i_project_environment.h"
#include "project/i_project_windows.h"
#include "project/prj_node.h"
#include "project/program.h"
#include "project/program_options.h"
#include "project/project_internal.h"

#include "template/compiler_desc.h"

#include "items/i_source_editor.h"

#include "foundation/abstract_storage.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/xml_reader.h"

#include "platform/file_system.h"

#include <charconv>
#include <stdexcept>

namespace ds {

namespace {

// The groups of the node sections in the order they are written: CPU beans come before the
// configurations, so on reading the configurations find their target CPUs in place.
constexpr std::array<int, 6> SectionOrder = {0, 2, 1, 4, 11, 15};

std::string HeaderLine() {
    return std::string(ProjectHeaderPrefix) + WordToHex(ProjectFormatVersion);
}

// The section name of a node; empty for a node that is not written (the main module).
std::string SectionNameOf(const TPrjNode& node) {
    switch (KindOf(node)) {
    case 0:
        return "UserFolder";
    case 1:
        return "Configuration";
    case 2:
    case 4: {
        const auto& comp = dynamic_cast<const TComp&>(node);
        return comp.GetTypeName() + ":" + comp.GetDeviceName();
    }
    case 11:
        return dynamic_cast<const TMainProgram*>(&node) != nullptr ? std::string() : "Program";
    case 15:
        return "Documentation";
    default:
        return {};
    }
}

} // namespace

void TProject::WriteNodeSection(const TPrjNode& node, TLines& lines) const {
    const std::string name = SectionNameOf(node);
    if (name.empty()) {
        return;
    }
    WriteSection(lines, name, true);
    if (const auto* comp = dynamic_cast<const TComp*>(&node)) {
        (void)comp->WriteStateText(lines);
    } else {
        (void)node.SaveToText(lines);
    }
}

void TProject::WriteSections(std::uint32_t mask, TLines& lines, const TLinesFlush* flush) const {
    for (const int kind : SectionOrder) {
        if ((mask & NodeListMask(kind)) == 0) {
            continue;
        }
        for (const auto& node : NodeList(kind)) {
            WriteNodeSection(*node, lines);
            if (flush != nullptr) {
                (*flush)(lines);
            }
        }
    }
}

void TProject::WriteSectionsToStorage(TAbstractStorage& storage, std::uint32_t mask) const {
    for (const int kind : SectionOrder) {
        if ((mask & NodeListMask(kind)) == 0) {
            continue;
        }
        for (const auto& node : NodeList(kind)) {
            const std::string name = SectionNameOf(*node);
            if (name.empty()) {
                continue;
            }
            storage.BeginSection(name, true);
            if (const auto* comp = dynamic_cast<const TComp*>(node.get())) {
                (void)comp->WriteStateStorage(storage);
            } else {
                (void)node->SaveToStorage(storage);
            }
            storage.EndSection("", name, false);
        }
    }
}

void TProject::WriteProjectTextFlushed(TLines& lines, const TTemplateInfo* templateInfo,
                                       const TLinesFlush* flush) const {
    lines.push_back(HeaderLine());
    if (templateInfo != nullptr) {
        WriteSection(lines, "Template", true);
        WriteStrField(lines, "Description", templateInfo->description);
        WriteTextField(lines, "Hint", templateInfo->hint);
    }
    WriteInt64Field(lines, "ProjectModificationStamp", m_modificationStamp);
    ProjectEnvironment().WriteProjectOptions(lines, *m_status);
    WriteSections(AllNodeListsMask, lines, flush);
    WriteSection(lines, "_end_", true);
}

std::string TProject::ProjectFileText(const TTemplateInfo* templateInfo) const {
    std::string text;
    // The lines of one section at a time: they stay in the processor's caches however large the
    // project, and the list's room is used again by the next section.
    const TLinesFlush flush = [&text](TLines& lines) {
        AppendJoinedLines(text, lines);
        lines.clear();
    };
    TLines lines;
    WriteProjectTextFlushed(lines, templateInfo, &flush);
    flush(lines);
    return text;
}

void TProject::WriteStorage(TAbstractStorage& storage, const TTemplateInfo* templateInfo) const {
    storage.BeginSection("KS_project", false);
    storage.WriteString("", HeaderLine());
    if (templateInfo != nullptr) {
        storage.BeginSection("Template", true);
        storage.WriteString("Description", templateInfo->description);
        storage.WriteText("Hint", templateInfo->hint);
        storage.EndSection("", "Template", false);
    }
    storage.WriteInt64("ProjectModificationStamp", m_modificationStamp);
    ProjectEnvironment().WriteProjectOptionsToStorage(storage, *m_status);
    WriteAllSectionsToStorage(storage);
    storage.EndSection("_end_", "KS_project", true);
}

void TProject::WriteBeanListXml(TAbstractStorage& storage) const {
    for (const auto& [kind, tag] : {std::pair{2, "CPU_Bean"}, std::pair{4, "Bean"}}) {
        for (const auto& node : NodeList(kind)) {
            const auto* comp = dynamic_cast<const TComp*>(node.get());
            if (comp == nullptr) {
                continue;
            }
            std::string type = comp->GetTypeName();
            const std::string& suffix = comp->FamilySuffix();
            if (!suffix.empty() && type.size() > suffix.size() + 1 &&
                type.ends_with("_" + suffix)) {
                type.erase(type.size() - suffix.size() - 1);
            }
            storage.BeginSection(std::string(tag) + " name=\"" +
                                     XmlCharRefs(comp->GetDeviceName()) + "\" type=\"" +
                                     XmlCharRefs(type) + "\"",
                                 false);
            comp->SaveSimpleState(storage);
            storage.EndSection("", tag, false);
        }
    }
}

void TProject::WriteSettingsDocumentation(TAbstractStorage& storage) const {
    storage.BeginSection("KS_PROJECT_SETTINGS_DOCUMENTATION", false);
    storage.WriteString("KS_product_version", ProjectEnvironment().ProductVersion());
    storage.WriteString("KS_core_version", HeaderLine());
    WriteBeanListXml(storage);
    storage.EndSection("_end_", "KS_PROJECT_SETTINGS_DOCUMENTATION", true);
}

bool TProject::WriteFileWhole(std::string_view text, std::string_view fileName) const {
    // SaveTextWithRetry writes a complete new copy beside the file and only then replaces it,
    // so a write that dies midway leaves the previous file whole.
    return SaveTextWithRetry(text, fileName, false, true);
}

namespace {

// Puts the values into the places the project file's options are written from, and back at the
// end of the scope.
class TOwnOptionsSwap final {
public:
    TOwnOptionsSwap(TKS_Sts& sts, const TTestOverriddenOptions& own) : m_sts(sts) { Swap(own); }
    ~TOwnOptionsSwap() { Swap(m_kept); }
    TOwnOptionsSwap(const TOwnOptionsSwap&) = delete;
    TOwnOptionsSwap& operator=(const TOwnOptionsSwap&) = delete;

private:
    void Swap(const TTestOverriddenOptions values) {
        TProgramOptions& options = ProgramOptions();
        m_kept = {m_sts.UseExistingModules, options.RenamePeripheries,
                  options.DelUnusedPreviouslyGenFiles};
        m_sts.UseExistingModules = values.useExistingModules;
        options.RenamePeripheries = values.renamePeripheries;
        options.DelUnusedPreviouslyGenFiles = values.delUnusedPreviouslyGenFiles;
    }

    TKS_Sts& m_sts;
    TTestOverriddenOptions m_kept;
};

} // namespace

std::string TProject::SavedFileText() {
    if (!m_ownOptionsUnderTest) {
        return ProjectFileText(nullptr);
    }
    // For the text alone: the test's run goes on with its own values.
    const TOwnOptionsSwap own(*m_status, *m_ownOptionsUnderTest);
    return ProjectFileText(nullptr);
}

bool TProject::SaveProject(bool withGenerationInfo, bool recovery) {
    const TFileMoveRun moves;
    InspectorWindow().LeaveTab();
    // Only a save of the project file takes the editor's files along, unasked. The recovery copy
    // follows a generation: saving the files then would write the editor's old text over the
    // modules just generated, which the user may have declined to save before it.
    if (!recovery && ProgramOptions().AutosaveWithProject) {
        (void)SourceEditor().SaveModifiedEditorFiles("saving project", false);
    }
    const std::string text = SavedFileText();
    bool written = false;
    if (recovery) {
        written = WriteFileWhole(text, GetBasePath() + ".~ks");
    } else {
        written = WriteFileWhole(text, GetFileName());
        if (written) {
            SetModifiedFlag(false);
        }
    }
    if (written && withGenerationInfo && m_status->Compiler != nullptr && !m_lastGenerationFailed) {
        try {
            SaveGenerationInfo(true);
        } catch (const std::exception& e) {
            m_status->ErrorReport().AddGroupMessage(mfError, GetFileName(), e.what());
        }
    }
    // A write that failed is never reported as saved. A recovery copy that was written is: the
    // project stays marked modified, which tells a client that the project file itself is not.
    if (written) {
        NotifySinks(&IKSProjectEvents::saved);
    }
    return written;
}

bool TProject::SaveAsProjectTemplate(std::string_view fileName, std::string_view description,
                                     std::string_view hint) {
    InspectorWindow().LeaveTab();
    const TTemplateInfo info{std::string(description), std::string(hint)};
    return WriteFileWhole(ProjectFileText(&info), fileName);
}

// --- generation information ----------------------------------------------------------------------

std::string TProject::GenerationInfoFileName() const {
    if (m_status->Compiler == nullptr) {
        return {};
    }
    return GetBasePath() + "." + m_status->Compiler->GenerationInfoFileExt;
}

void TProject::SaveGenerationInfo(bool write) {
    if (m_status->Compiler == nullptr) {
        throw std::runtime_error("Destination compiler not selected");
    }
    TLines lines;
    lines.emplace_back(";Please do not modify this file!");
    lines.emplace_back(
        ";The file contains internal information about the Dadarev Studio project generation");
    ProjectEnvironment().WriteGenerationOptions(lines, *m_status);
    WriteStrField(lines, "SignalListFile", m_status->GenerationInfo.SignalListFile);
    WriteStrField(lines, "DestinationCompiler", m_status->Compiler->Name);
    // The stamp of the project the code was generated from: a project changed since, or whose
    // generation left files unwritten, reads as out of date when it is opened again.
    WriteInt64Field(lines, "ProjectModificationStamp", m_generatedStamp);
    for (const int kind : {2, 4}) {
        for (const auto& node : NodeList(kind)) {
            if (auto* comp = dynamic_cast<TComp*>(node.get())) {
                WriteSection(lines, std::to_string(comp->CompNumb()), true);
                comp->SaveGenerationInfo(lines);
            }
        }
    }
    if (!m_file.UsedSourceFiles().empty()) {
        WriteSection(lines, "UsedSrcFiles", true);
        // In the order read, so that a load and a save write the bytes they read.
        for (const std::string& file : m_file.UsedSourceFiles()) {
            WriteStrField(lines, "SrcFile", file);
        }
    }
    WriteSection(lines, "_end_", true);
    const std::string file = GenerationInfoFileName();
    const std::string undo = file + ".undo";
    // Unchanged since the last generation, with its undo copy holding the same text: only the
    // dates move as the rename and the write would move them (the file's date is the time of the
    // generation, which undo compares with), and nothing is flushed.
    if (write) {
        const std::string text = JoinLines(lines);
        const std::optional<std::int64_t> previous = FileModTimeNs(file);
        if (previous && FileHoldsText(file, text) &&
            (m_status->UndoCodeGeneration ? FileHoldsText(undo, text) : !FileExists(undo))) {
            try {
                if (m_status->UndoCodeGeneration) {
                    SetFileModTimeNs(undo, *previous);
                }
                SetFileModTimeNow(file);
                return;
            } catch (const std::runtime_error&) {
                // Written whole below instead.
            }
        }
    }
    if (!write || !m_status->UndoCodeGeneration || !FileExists(file)) {
        // No copy to make: an older one would take back another generation than the last.
        (void)RemoveFile(undo);
        if (write && !WriteFileWhole(JoinLines(lines), file)) {
            throw std::runtime_error("Cannot write file \"" + file + "\"");
        }
        return;
    }
    // The order keeps both names standing at every step: the new text is written whole beside
    // the file, the undo copy is made of the old file while it is still there (replacing an
    // older copy in one step), and only then does the new text replace the file. The file's
    // date stays the end of this generation, which undo compares the modules with.
    const std::optional<std::string> temp = WriteBesideWithRetry(JoinLines(lines), file);
    if (!temp) {
        throw std::runtime_error("Cannot write file \"" + file + "\"");
    }
    if (!KeepCopyWithRetry(file, undo)) {
        (void)RemoveFile(*temp);
        throw std::runtime_error("Cannot write file \"" + undo + "\"");
    }
    if (!ReplaceWithRetry(*temp, file)) {
        throw std::runtime_error("Cannot write file \"" + file + "\"");
    }
}

// The component number of a generation-information section; nullopt when the name is none.
static std::optional<std::uint32_t> SectionNumber(std::string_view name) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (name.empty() || error != std::errc() || end != name.data() + name.size()) {
        return std::nullopt;
    }
    return value;
}

bool TProject::LoadGenerationInfo() {
    // Without a record the project has no generated stamp, not the one of a project read before.
    m_generatedStamp = -1;
    for (int kind : {4, 2}) {
        for (const auto& node : NodeList(kind)) {
            if (auto* comp = dynamic_cast<TComp*>(node.get())) {
                comp->SetGenerated(false);
            }
        }
    }
    const std::string file = GenerationInfoFileName();
    if (file.empty() || !FileExists(file)) {
        return true;
    }
    bool outOfDate = false;
    try {
        const TLines lines = LoadBoundedStringsFromFile(file, ProjectFileBounds);
        m_file.UsedSourceFiles().clear();
        int found = 0;
        int cursor = 0;
        bool stop = false;
        for (std::string section = NextSectionName(lines, cursor);
             !stop && !section.empty() && section != "_end_";
             section = NextSectionName(lines, cursor)) {
            if (section == "Options") {
                ProjectEnvironment().ReadGenerationOptions(lines, cursor, *m_status);
                m_status->GenerationInfo.SignalListFile = ReadStrField(
                    lines, cursor, "SignalListFile", m_status->GenerationInfo.SignalListFile);
                const std::string compiler = ReadStrField(lines, cursor, "DestinationCompiler", "");
                if (compiler != m_status->Compiler->Name) {
                    // Generated for another compiler: nothing else is comparable.
                    outOfDate = true;
                    stop = true;
                    continue;
                }
                m_lastGenerationFailed = false;
                m_generatedStamp = ReadInt64Field(lines, cursor, "ProjectModificationStamp", -1);
                if (m_generatedStamp <= 0 || m_generatedStamp != m_modificationStamp) {
                    outOfDate = true;
                }
                continue;
            }
            if (section == "UsedSrcFiles") {
                while (IsFieldAt(lines, cursor, "SrcFile")) {
                    const std::string entry = ReadStrField(lines, cursor, "SrcFile", "");
                    m_file.UsedSourceFiles().push_back(entry);
                    if (GenerationDriver().GeneratedFilesChanged(entry)) {
                        outOfDate = true;
                    }
                }
                continue;
            }
            const std::optional<std::uint32_t> number = SectionNumber(section);
            if (!number || *number > INT32_MAX) {
                outOfDate = true;
                stop = true;
                continue;
            }
            try {
                const auto id = static_cast<std::int32_t>(*number);
                auto* comp = dynamic_cast<TComp*>(m_nodes.FindInListById(2, id));
                if (comp == nullptr) {
                    comp = dynamic_cast<TComp*>(m_nodes.FindInListById(4, id));
                }
                if (comp == nullptr) {
                    continue;
                }
                ++found;
                if (comp->LoadGenerationInfo(lines, cursor)) {
                    outOfDate = true;
                }
                if (comp->Generated()) {
                    if (comp->IsCpuBean()) {
                        m_generatedCpu = comp;
                    }
                } else if (comp->GetEnabled()) {
                    outOfDate = true;
                }
            } catch (const std::exception&) {
                outOfDate = true; // a broken component section only makes the code out of date
            }
        }
        AddGeneratedModules();
        if (found < GetCpuCount() + GetBeanCount()) {
            outOfDate = true;
        }
    } catch (const std::exception&) {
        return true; // whatever else fails, the code counts as out of date
    }
    return outOfDate;
}

} // namespace ds
