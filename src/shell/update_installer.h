#pragma once
// Installing update packages into the user data root: the description with its header sections,
// the user's consent, the extraction of every newer file with a backup kept until the file is
// written, the copy into "INSTALLED\" and the rescans afterwards. One object per run; the
// windows and the rescans are reached through IUpdateInstallerHost.

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IUpdateRunShell;
class TCompilerDescriptions;
class TDataFiles;

// The package list of a run given instead of file names: every "UPDATE\*.KSupd" of both roots.
inline constexpr std::string_view UpdateFolderToken = "*update*from*UPDATE*";

// The markers, below either data root, that leave the bean databases to the next start: the
// installer asks for a restart while one is found there, and the start takes both away.
inline constexpr std::string_view DoNotUpdateDatabasesMarker = "Config\\DoNotUpdateCDB.$$$";
inline constexpr std::string_view DoUpdateDatabasesMarker = "Config\\DoUpdateCDB.$$$";

// Reduces a package description in place to the text shown to the user, appends the palette
// pairs (page, bean, page, bean ...) when pairs is given, and answers the version error text
// (empty when the package fits this version). packageName serves only the message.
[[nodiscard]] std::string ReadUpdatePackageHeader(TLines& description,
                                                  std::vector<std::string>* pairs,
                                                  std::string_view packageName);

// The HTML of the package preview under the open dialog; empty when there is nothing to show.
[[nodiscard]] std::string UpdatePreviewHtml(std::string_view packageFile);

enum class TUpdateAnswer { Yes, No, YesToAll };

// What the installer needs from the windows and the rest of the program.
class IUpdateInstallerHost {
public:
    virtual ~IUpdateInstallerHost();
    virtual void CloseSplash() {}
    virtual void BeginBusy(std::string_view caption) = 0;
    virtual void EndBusyAll() = 0;
    virtual void CloseBeanManager() {}
    // Open projects are kept in memory over the run and reloaded (files changed) or the saved
    // copies dropped at its end.
    virtual void SaveProjectsToMemory() {}
    virtual void RestoreProjects(bool reload) { (void)reload; }
    // A masked entry without history; empty when cancelled.
    virtual std::string AskPassword(std::string_view title, std::string_view prompt) = 0;
    virtual void Beep() {}
    // The description dialog; the "Yes to All" button only when more packages follow.
    virtual TUpdateAnswer ShowDescription(const TLines& description, bool moreFollow) = 0;
    // Puts each bean on its page (page, bean, page, bean ...), rebuilds the palette and shows
    // the last pair's page.
    virtual void InstallIntoPalette(const std::vector<std::string>& pairs) { (void)pairs; }
    // The steps after a run that updated files, in this order: the installed beans and the
    // templates rescanned, the documentation indexes written anew, the allocation databases
    // (left to the next start while a marker file exists), the bean selector's tree and the
    // re-check of the current project.
    virtual void RescanInstalled() {}
    virtual void GenerateDocIndexes() {}
    virtual void UpdateBeanDatabases() {}
    virtual void RebuildBeanSelector() {}
    virtual void RecheckCurrentProject() {}
};

// The steps after a run on the program's own services; the windowed program's host adds the
// dialogs, a test's its scripted answers.
class TModelUpdateHost : public IUpdateInstallerHost {
public:
    // compilers: the start-up's compiler descriptions, for the CPU index; runShell: the windows
    // the allocation databases' update run hides and shows. Either may be null: its step is left
    // out.
    TModelUpdateHost(const TCompilerDescriptions* compilers, IUpdateRunShell* runShell)
        : m_compilers(compilers), m_runShell(runShell) {}
    // After a fresh scan, so the package's beans are known; the pages are written at once.
    void InstallIntoPalette(const std::vector<std::string>& pairs) override;
    void RescanInstalled() override;
    void GenerateDocIndexes() override;
    void UpdateBeanDatabases() override;
    void RebuildBeanSelector() override;
    void RecheckCurrentProject() override;

private:
    const TCompilerDescriptions* m_compilers;
    IUpdateRunShell* m_runShell;
};

class TUpdateInstaller final {
public:
    TUpdateInstaller(TDataFiles& files, IUpdateInstallerHost& host);

    // Installs the packages named in text (one full name per line) or, for UpdateFolderToken,
    // those of the "UPDATE\" folders.
    void InstallUpdatePackages(std::string_view text);

    // The package kind (IsUpdatePackage); replaceable for tests of the encoded kinds.
    std::function<std::uint8_t(std::string_view)> kindOf;

    [[nodiscard]] int FilesUpdated() const noexcept { return m_filesUpdated; }

private:
    void AddUpdateFolderPackages(std::vector<std::string>& list) const;
    // False when the run is to end (the user refused a description).
    [[nodiscard]] bool InstallOne(const std::string& package, bool moreFollow);
    [[nodiscard]] bool ExtractEntry(class TFilePak& pak, int index);
    void LeaveAside(const std::string& package);

    TDataFiles& m_files;
    IUpdateInstallerHost& m_host;
    int m_filesUpdated = 0;
    bool m_yesToAll = false;
    // Packages left aside or handled in this run (upper-cased names): never taken again.
    std::set<std::string> m_leftAside;
    std::vector<std::string> m_failedFiles;
};

} // namespace ds
