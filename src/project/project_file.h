#pragma once
// TProjectFile: a project's file and the state of reading it: the name and folder (kept in the
// status record), the source and version of the text being read, whether the project loads or
// pastes, the sections a read skipped and their report, and the source files the last
// generation used. The project reads and writes the file; it owns this and outlives it.

#include "foundation/data_files.h"
#include "project/value_guard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TProject;

// A section a read skipped: its name, its header's line (1-based; 0 in the structured form) and
// why. Listed in the Errors window after the read, so the next save loses nothing unnoticed.
struct TSkippedSection {
    std::string name;
    int line = 0;
    std::string reason;
};

// The name a project template's creation script runs under, and the Errors window group of
// what it reports.
inline constexpr std::string_view CreationScriptName = "KS project";
// A project file, and its generation information, is read whole. A project of 1,000 beans takes
// about 3 MB in 200,000 lines, and no value of an item is longer than 64 KB; a file past these
// bounds is no project, and held whole it would take gigabytes.
inline constexpr TTextFileBounds ProjectFileBounds{std::uint64_t{64} << 20, std::size_t{4} << 20,
                                                   std::size_t{1} << 20};

class TProjectFile final {
public:
    explicit TProjectFile(const TProject& project);
    TProjectFile(const TProjectFile&) = delete;
    TProjectFile& operator=(const TProjectFile&) = delete;

    [[nodiscard]] std::string Name() const;
    [[nodiscard]] std::string Dir() const;
    // Dir and Name.
    [[nodiscard]] std::string BasePath() const;
    // BasePath with the extension ".ks".
    [[nodiscard]] std::string FileName() const;
    // The record takes the name and folder of the file (a native path).
    void TakeName(std::string_view fileName);

    // The file or template being read; empty for text handed over otherwise (undo, paste).
    [[nodiscard]] const std::string& Source() const { return m_source; }
    // The source of the read for messages: Source, else the project's file, else "project text".
    [[nodiscard]] std::string SourceName() const;
    // The reads of a scope take their text from the source.
    [[nodiscard]] TValueGuard<std::string> ReadFrom(std::string source) {
        return TValueGuard<std::string>(m_source, std::move(source));
    }
    // The text being read comes from a project template of the data roots: with the template
    // flag its creation script runs.
    [[nodiscard]] bool TrustedTemplate() const { return m_trustedTemplate; }
    void SetTrustedTemplate(bool trusted) noexcept { m_trustedTemplate = trusted; }
    [[nodiscard]] TValueGuard<bool> TrustTemplate() {
        return TValueGuard<bool>(m_trustedTemplate, true);
    }

    [[nodiscard]] bool Loading() const { return m_loading; }
    void SetLoading(bool loading) noexcept { m_loading = loading; }
    [[nodiscard]] bool Pasting() const { return m_pasting; }
    void SetPasting(bool pasting) noexcept { m_pasting = pasting; }
    // The project loads for a scope.
    [[nodiscard]] TValueGuard<bool> MarkLoading() { return TValueGuard<bool>(m_loading, true); }

    // The version the header of the last read named.
    [[nodiscard]] const std::string& Version() const { return m_version; }
    void SetVersion(std::string version) { m_version = std::move(version); }

    [[nodiscard]] const std::vector<TSkippedSection>& Skipped() const { return m_skipped; }
    void ClearSkipped() noexcept {
        m_skipped.clear();
        m_scriptReports.clear();
    }
    void Skip(std::string_view name, int line, std::string_view reason);
    // What a template's creation script reported (its message kind, the text with its position):
    // the read's quiet Errors window drops it, so it is listed with the skipped sections.
    void NoteScriptReport(int kind, std::string text);
    // Lists the creation script's reports and the skipped sections in the Errors window, naming
    // the file (source) the sections' lines are in.
    void ReportSkipped(std::string_view source) const;
    // A caller that checks the project after a read lists the skipped sections after its check
    // (which clears the messages of earlier checks), so the read does not.
    [[nodiscard]] bool ReportHeld() const { return m_holdReport; }
    void HoldReport(bool hold) noexcept { m_holdReport = hold; }

    [[nodiscard]] std::vector<std::string>& UsedSourceFiles() { return m_usedSourceFiles; }
    [[nodiscard]] const std::vector<std::string>& UsedSourceFiles() const {
        return m_usedSourceFiles;
    }

private:
    const TProject& m_project;
    bool m_loading = false;
    bool m_pasting = false;
    std::string m_version;
    std::vector<TSkippedSection> m_skipped;
    std::vector<std::pair<int, std::string>> m_scriptReports;
    bool m_holdReport = false;
    std::vector<std::string> m_usedSourceFiles;
    bool m_trustedTemplate = false;
    std::string m_source;
};

} // namespace ds
