/*
 * Decides what the start panel shows and what its buttons mean, leaving the display to the view.
 * RunStartPanel prepares the chooser and waits in RunModal; a Choose call during that wait stores
 * the choice and closes the panel, and RunStartPanel then hands the choice back. Activate shows a
 * tip only while none is up, which is why NextTip hides the old one first. The help callbacks are
 * optional.
 */
#include "shell/start_panel.h"

#include "shell/tips_of_day.h"

#include "environment/env_config.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

IStartPanelView::~IStartPanelView() = default;

TStartPanelLayout StartPanelLayoutFor(int pictureWidth, int pictureHeight) {
    TStartPanelLayout layout;
    // The threshold is 599 - 30 = 569: a picture 569 wide keeps the design layout, one 568 wide
    // gets the left column.
    if (pictureWidth >= StartImageWidth - 30) {
        return layout;
    }
    layout.width = pictureWidth;
    layout.height = pictureHeight;
    layout.leftColumn = true;
    layout.openLast = {36, 42};
    layout.load = {28, 75};
    layout.newProject = {35, 107};
    layout.tutorial = {35, 140};
    return layout;
}

namespace {

// The tutorial project: the entry "*" of the tutorial list, else its only entry.
std::string TutorialProject() {
    const std::vector<std::string>& list = Environment().TutorialProjects;
    for (const std::string& entry : list) {
        if (entry.starts_with("*=")) {
            return entry.substr(2);
        }
    }
    // A single entry "A=x" gives "x" whatever its key. Several entries without a "*" give an empty
    // name, which disables the tutorial button.
    if (list.size() == 1) {
        const std::size_t eq = list.front().find('=');
        return eq == std::string::npos ? std::string() : list.front().substr(eq + 1);
    }
    return {};
}

} // namespace

TStartPanelPresenter::TStartPanelPresenter(IStartPanelView& view, TTipsOfDay* tips)
    : m_view(view), m_tips(tips) {}

void TStartPanelPresenter::LoadStartImage() {
    LoadStartImageFrom(ResolveUnderRoot(InstallRoot(), StartPictureFile));
    const std::string tutorial = TutorialProject();
    m_view.SetTutorialEnabled(!tutorial.empty() && DataFiles().DataFileExistsInRoots(tutorial));
}

void TStartPanelPresenter::LoadStartImageFrom(const std::string& file) {
    int width = 0;
    int height = 0;
    if (!m_view.LoadPicture(file, width, height)) {
        throw std::runtime_error("Cannot open file \"" + file + "\"");
    }
    m_view.ApplyLayout(StartPanelLayoutFor(width, height));
}

void TStartPanelPresenter::Activate(bool chooser) {
    if (m_tips != nullptr && !m_view.TipShown() && !m_tips->GetTipOfTheDay().empty()) {
        // The tip is 200 narrower than the panel but never below 320: a panel of 599 gives 399,
        // one of 500 gives 320.
        m_view.ShowTip(m_tips->GetTipOfTheDayHtml(), std::max(m_view.PanelWidth() - 200, 320));
    }
    // Only a tip shown can be followed by the next one; the splash has no such button.
    m_view.SetNextTipVisible(chooser && m_view.TipShown());
}

void TStartPanelPresenter::NextTip(bool chooser) {
    if (m_tips != nullptr) {
        m_tips->NextTipOfTheDay();
    }
    m_view.HideTip();
    Activate(chooser);
}

bool TStartPanelPresenter::RunStartPanel(bool lastProjectExists, TStartChoice& choice) {
    // This preset is also what the caller receives when the panel closes without a Choose call, so
    // the choice counts only when the result is true.
    m_choice = TStartChoice::OpenLast;
    LoadStartImage();
    m_view.ShowChooser(lastProjectExists);
    const bool chosen = m_view.RunModal();
    choice = m_choice;
    return chosen;
}

void TStartPanelPresenter::Choose(TStartChoice choice) {
    m_choice = choice;
    m_view.CloseModal(true);
}

void TStartPanelPresenter::Benefits() {
    const std::string page = Environment().BenefitsHelpPage;
    // The extension is added only for the existence test; the callback gets the bare page name.
    // Once the page is found, the "Benefits" topic is not tried, even with no callback set.
    if (!page.empty() && DataFiles().DataFileExistsInRoots(page + ".html")) {
        if (buildHelpPage) {
            buildHelpPage(page, "");
        }
        return;
    }
    if (showHelpTopic) {
        showHelpTopic("Benefits");
    }
}

void TStartPanelPresenter::Help() {
    if (showHelpTopic) {
        showHelpTopic("StartPanel");
    }
}

} // namespace ds
