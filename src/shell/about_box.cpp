/*
 * Builds the About box's texts and carries out its commands without any widget. Tips come from a
 * TTipsOfDay that TAboutBox only points to, so it must outlive the box. The package list ends in
 * openDialog, which has to be set beforehand or nothing opens.
 */
#include "shell/about_box.h"

#include "shell/tips_of_day.h"

#include "environment/predefined_symbols.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"

#include <algorithm>

namespace ds {

TAboutTexts BuildAboutTexts(std::string_view debuggerIdentification) {
    TAboutTexts texts;
    texts.productVersion = GetVersionText();
    texts.ideVersion = "IDE Stand-alone " + GetInternalVersionText();
    texts.debugLabel = "Debugger: " + std::string(debuggerIdentification);
    // An empty identification hides the line, though its label is still built.
    texts.debugVisible = !debuggerIdentification.empty();
    texts.ideVersionHint = "KS - root directory: " + InstallRoot();
    return texts;
}

std::string InstalledPackagesFolder() {
    // The installer writes its copies into the user data root, never into the installation.
    return JoinPath(UserDataRoot(), "INSTALLED") + "/";
}

std::string TAboutBox::TipHtml() {
    // Whether there is a tip is judged by its plain text, not by the HTML.
    if (m_tips == nullptr || m_tips->GetTipOfTheDay().empty()) {
        return {};
    }
    return m_tips->GetTipOfTheDayHtml();
}

std::string TAboutBox::NextTipHtml() {
    if (m_tips == nullptr) {
        return {};
    }
    m_tips->NextTipOfTheDay();
    return TipHtml();
}

void TAboutBox::ShowInstalledPackages(bool mainWindowExists) {
    const std::string folder = InstalledPackagesFolder();
    const auto entries = ListDirectory(folder);
    // Only files count here; a subfolder whose name matches the mask does not. The packages are
    // checked before the main window, so without packages the user is not told about a missing
    // window.
    const bool hasPackages = std::any_of(entries.begin(), entries.end(), [](const TDirEntry& e) {
        return !e.isDirectory && MatchesMask(e.name, "*.KSupd");
    });
    if (!DirectoryExists(folder) || !hasPackages) {
        ShowMessageBox(INFO, "No installed updates found, directory does not exist: " + folder);
        return;
    }
    if (!mainWindowExists) {
        ShowMessageBox(INFO, "Dadarev Studio is not initialized yet.");
        return;
    }
    if (openDialog) {
        openDialog("List of installed update packages (click on file name to see description)",
                   folder);
    }
}

} // namespace ds
