#pragma once
// The About box's data and commands: the version lines, the debugger line, the root shown as the
// IDE line's hint, the tip of the day and the list of installed update packages. The box's
// widget shows what TAboutBox gives; the list of packages opens through the main window's open
// dialog.

#include <functional>
#include <string>
#include <string_view>

namespace ds {

class TTipsOfDay;

struct TAboutTexts {
    std::string productName = "DADAREV STUDIO";
    std::string productVersion; // "version " + product version + release suffix
    std::string ideVersion;     // "IDE Stand-alone " + the program's version
    std::string debugLabel;     // "Debugger: " + identification
    bool debugVisible = false;
    std::string ideVersionHint; // "KS - root directory: " + installation root
};

// debuggerIdentification: what the debugger library answers ("not initialized" before it is).
[[nodiscard]] TAboutTexts BuildAboutTexts(std::string_view debuggerIdentification);

// The folder the installer copies packages to: "INSTALLED" of the user data root, with "/".
[[nodiscard]] std::string InstalledPackagesFolder();

class TAboutBox final {
public:
    // tips may be null: no tip shown.
    explicit TAboutBox(TTipsOfDay* tips) : m_tips(tips) {}

    // The HTML of the tip to show; empty without a tip.
    [[nodiscard]] std::string TipHtml();
    // "Next Tip >>": the HTML of the next tip.
    [[nodiscard]] std::string NextTipHtml();
    // "Installed Updates": opens the list through openDialog (title, folder) when the folder
    // holds packages and the main window exists; otherwise tells the user why not.
    void ShowInstalledPackages(bool mainWindowExists);

    std::function<void(const std::string& title, const std::string& folder)> openDialog;

private:
    TTipsOfDay* m_tips;
};

} // namespace ds
