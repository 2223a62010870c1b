#pragma once
// The commands of the Help menu and of the program's start that this subsystem carries out:
// help topics, web pages, the web check, update packages, the About box, the tips of the day,
// the start panel and the manual search. The main menu and the start-up call them here; the
// windowed program registers its implementation, headless runs keep the null one.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

// A peripheral of the target CPU the manual search offers: its name, its manual and its chapter
// in the manual (empty: the name itself is searched).
struct TManualPeripheral {
    std::string name;
    std::string manual;
    std::string chapter;
    friend bool operator==(const TManualPeripheral&, const TManualPeripheral&) = default;
};

// A manual search the menu asks for: the manual, the target CPU's peripherals with the manual
// and chapter of each, the chapter pattern (alternatives separated by CR) and the peripheral to
// look up.
struct TManualSearch {
    std::string manual; // a data file, relative to a data root
    std::vector<TManualPeripheral> peripherals;
    std::string pattern;
    std::string searchFor; // empty: no search started
};

class IHelpCommands {
public:
    virtual ~IHelpCommands();
    virtual void ShowHelpTopic(std::string_view topic) = 0;
    // A page of the data roots (without ".html") in a frame page, opened at the link.
    virtual void ShowHelpPage(std::string_view page, std::string_view link) = 0;
    // A document opened by the desktop's associated program, never run.
    virtual void OpenDocumentFile(std::string_view fileName) = 0;
    // A page of the data roots (without ".html") opened as it stands, without a frame page.
    virtual void OpenDocPage(std::string_view page) = 0;
    virtual void OpenHomePage() = 0;
    virtual void OpenSupportPage() = 0;
    // "Check Dadarev Studio Web for updates".
    virtual void CheckWebForUpdates() = 0;
    // "Update Dadarev Studio from Package ...".
    virtual void UpdateFromPackage() = 0;
    // Installs the packages named one per line, or those of the UPDATE folders for the token.
    virtual void InstallUpdatePackages(std::string_view text) = 0;
    // "&About Dadarev Studio && Tip of the Day": the text of its code field when it closed.
    virtual std::string ShowAbout() = 0;
    // The start panel's chooser; true with the choice (0 last, 1 existing, 2 new, 5 tutorial)
    // when a choice button was pressed. Throws the start picture's error: the chooser is then
    // not shown.
    virtual bool RunStartPanel(bool lastProjectExists, int& choice) = 0;
    // The manual search window on the target CPU's manual, looking the peripheral up.
    virtual void SearchManual(const TManualSearch& search) = 0;
};

class TNullHelpCommands final : public IHelpCommands {
public:
    void ShowHelpTopic(std::string_view) override {}
    void ShowHelpPage(std::string_view, std::string_view) override {}
    void OpenDocumentFile(std::string_view) override {}
    void OpenDocPage(std::string_view) override {}
    void OpenHomePage() override {}
    void OpenSupportPage() override {}
    void CheckWebForUpdates() override {}
    void UpdateFromPackage() override {}
    void InstallUpdatePackages(std::string_view) override {}
    std::string ShowAbout() override { return {}; }
    bool RunStartPanel(bool, int& choice) override {
        choice = 0;
        return false;
    }
    void SearchManual(const TManualSearch&) override {}
};

// Help > Tutorial: the page the tutorial help list gives for the CPU family (else for "*") when
// it exists in a data root, else the topic "Tutorial".
void ShowTutorialHelp(IHelpCommands& help, std::string_view cpuFamily);

// The help of the tutorial course the start panel opens: the entry "*" (or the only entry) of
// the tutorial help list, "KIND#PAGE" or a page of kind "F". Kind "C" is a help topic, "H" a page
// opened as it stands, any other a help page; a page missing from the data roots gives
// Help > Tutorial (for the CPU family) instead.
void ShowTutorialCourseHelp(IHelpCommands& help, std::string_view cpuFamily);

// A file item of the user's Help menu: an ".html" page of the data roots is shown as a help page
// (its name without the extension); any other file, and a page found in no data root, opens as
// a document, which says when it cannot be shown.
void OpenHelpMenuFile(IHelpCommands& help, std::string_view file);

// The implementation registered at start-up; the null one until then.
[[nodiscard]] IHelpCommands& HelpCommands();
void SetHelpCommands(IHelpCommands* commands);

} // namespace ds
