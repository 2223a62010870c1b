/*
 * Keeps the process-wide help command handler and turns tutorial and menu requests into page,
 * topic or document calls. The three request functions act on the handler passed to them, not on
 * the registered one. Course help falls back to the CPU family's tutorial page, and that to a
 * fixed topic.
 */
#include "shell/i_help_commands.h"

#include "shell/help_pages.h"

#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"

#include <string>

namespace ds {

IHelpCommands::~IHelpCommands() = default;

namespace {

// Not owned: the registered object must outlive its use; setting nullptr brings the null commands
// back.
IHelpCommands* s_commands = nullptr;

} // namespace

IHelpCommands& HelpCommands() {
    static TNullHelpCommands null;
    return s_commands != nullptr ? *s_commands : null;
}

void SetHelpCommands(IHelpCommands* commands) {
    s_commands = commands;
}

void ShowTutorialHelp(IHelpCommands& help, std::string_view cpuFamily) {
    const std::string page = ConfiguredPage(Environment().TutorialHelpPages, cpuFamily, false);
    if (!page.empty() && DataFiles().DataFileExistsInRoots(page + ".html")) {
        help.ShowHelpPage(page, {});
        return;
    }
    help.ShowHelpTopic("Tutorial");
}

void OpenHelpMenuFile(IHelpCommands& help, std::string_view file) {
    constexpr std::string_view Page = ".html";
    // The strict comparison keeps the subtraction from wrapping and sends a bare ".html" to the
    // document branch.
    if (file.size() > Page.size() && SameText(file.substr(file.size() - Page.size()), Page) &&
        DataFiles().DataFileExistsInRoots(file)) {
        help.ShowHelpPage(file.substr(0, file.size() - Page.size()), {});
        return;
    }
    help.OpenDocumentFile(file);
}

void ShowTutorialCourseHelp(IHelpCommands& help, std::string_view cpuFamily) {
    std::string page = ConfiguredPage(Environment().TutorialHelpPages, {}, true);
    char kind = 'F';
    // "c#Intro" gives kind 'C' and page "Intro"; "Intro" alone stays kind 'F'.
    if (page.size() >= 2 && page[1] == '#') {
        kind = AsciiUpper(page[0]);
        page.erase(0, 2);
    }
    // A topic is not looked up as a file.
    if (kind != 'C' && !DataFiles().DataFileExistsInRoots(page + ".html")) {
        ShowTutorialHelp(help, cpuFamily);
        return;
    }
    switch (kind) {
    case 'C':
        help.ShowHelpTopic(page);
        return;
    case 'H':
        help.OpenDocPage(page);
        return;
    default:
        help.ShowHelpPage(page, {});
        return;
    }
}

} // namespace ds
