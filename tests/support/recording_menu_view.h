/*
 * The presenter pushes state into this view through the setters, and a test reads the result from
 * the public fields; the questions are answered from fields the test fills beforehand. The fields
 * hold the latest state and not a history, except popups and revealed, which accumulate over the
 * view's life. Nothing is installed globally, so the test has to hand the view to the presenter
 * itself.
 */
#pragma once
// A main menu view that records what the presenter set: enabled states, check marks, captions,
// the window and tool items, the templates popup and the About code it answers.

#include "shell/main_menu_presenter.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ds::test {

class TRecordingMenuView final : public IMainMenuView {
public:
    // A later call for the same item overwrites the earlier one. An item missing from the map was
    // never set, which differs from one set to false.
    void SetEnabled(TMenuItem item, bool on) override { enabled[item] = on; }
    void SetChecked(TMenuItem item, bool on) override { checked[item] = on; }
    void SetCaption(TMenuItem item, std::string_view caption) override {
        captions[item] = std::string(caption);
    }
    void SetHint(TMenuItem item, std::string_view hint) override {
        hints[item] = std::string(hint);
    }
    void ShowWindowItems(const std::vector<std::string>& items) override { windowItems = items; }
    void ShowToolItems(const std::vector<TToolMenuItem>& items) override { toolItems = items; }
    void ShowTemplatesPopup(std::string_view hint,
                            const std::vector<TTemplateMenuItem>& items) override {
        popupHint = std::string(hint);
        popup = items;
        // The hint and items keep only the last popup, so the counter is what shows a repeated
        // one.
        ++popups;
    }
    std::string RunAboutDialog() override { return aboutCode; }
    std::optional<int> ChooseFromList(std::string_view title,
                                      const std::vector<std::string>& items) override {
        chooserTitle = std::string(title);
        chooserItems = items;
        // Empty unless the test sets it, so by default nothing is chosen.
        return choice;
    }
    std::vector<std::string> MenuCaptions() const override { return menus; }
    void RevealMenu(int index) override { revealed.push_back(index); }

    std::map<TMenuItem, bool> enabled;
    std::map<TMenuItem, bool> checked;
    std::map<TMenuItem, std::string> captions;
    std::map<TMenuItem, std::string> hints;
    std::vector<std::string> windowItems;
    std::vector<TToolMenuItem> toolItems;
    std::string popupHint;
    std::vector<TTemplateMenuItem> popup;
    int popups = 0;
    std::string aboutCode;
    std::vector<std::string> menus = {"&File", "&Edit", "&Developer", "&Help"};
    std::vector<int> revealed;
    std::string chooserTitle;
    std::vector<std::string> chooserItems;
    std::optional<int> choice;
};

} // namespace ds::test
