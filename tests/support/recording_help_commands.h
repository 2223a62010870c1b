#pragma once
// Help commands for tests: each call is recorded as one line ("topic NAME", "page NAME",
// "doc page NAME", "about", ...); the About box answers the code the test sets.

#include "shell/i_help_commands.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds::test {

class TRecordingHelpCommands final : public IHelpCommands {
public:
    void ShowHelpTopic(std::string_view topic) override { Add("topic " + std::string(topic)); }
    void ShowHelpPage(std::string_view page, std::string_view) override {
        Add("page " + std::string(page));
    }
    void OpenDocumentFile(std::string_view) override { Add("document"); }
    void OpenDocPage(std::string_view page) override { Add("doc page " + std::string(page)); }
    void OpenHomePage() override { Add("home"); }
    void OpenSupportPage() override { Add("support"); }
    void CheckWebForUpdates() override { Add("web check"); }
    void UpdateFromPackage() override { Add("package"); }
    void InstallUpdatePackages(std::string_view) override { Add("install"); }
    std::string ShowAbout() override {
        Add("about");
        return aboutCode;
    }
    bool RunStartPanel(bool, int& choice) override {
        choice = 0;
        return false;
    }
    void SearchManual(const TManualSearch&) override { Add("manual"); }

    std::vector<std::string> calls;
    // What the About box's code field held when it closed.
    std::string aboutCode;

private:
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

} // namespace ds::test
