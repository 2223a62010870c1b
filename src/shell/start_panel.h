#pragma once
// The start panel: the splash while the main window is made, and the chooser shown when the
// program starts without a project (open last, open existing, new, tutorial, benefits, next
// tip), with the tip of the day floating above it. TStartPanelPresenter holds its logic; the
// program's start calls RunStartPanel through it.

#include "shell/i_start_panel.h"

#include <functional>
#include <string>
#include <string_view>

namespace ds {

class TTipsOfDay;

// The start picture's place: "Config\KS\KSstartup.bmp" of the installation root.
inline constexpr std::string_view StartPictureFile = "Config\\KS\\KSstartup.bmp";
// The size of the picture area at design.
inline constexpr int StartImageWidth = 599;
inline constexpr int StartImageHeight = 253;
// The splash's progress runs from 0 to this many steps of the start.
inline constexpr int SplashSteps = 22;

struct TPoint {
    int left = 0;
    int top = 0;
    bool operator==(const TPoint&) const = default;
};

// Where the chooser's buttons go for a picture of that size: a picture more than 30 pixels
// narrower than the design shrinks the panel and puts the buttons in a column on the left.
struct TStartPanelLayout {
    int width = StartImageWidth;
    int height = StartImageHeight;
    bool leftColumn = false;
    TPoint openLast;
    TPoint load;
    TPoint newProject;
    TPoint tutorial;
};
[[nodiscard]] TStartPanelLayout StartPanelLayoutFor(int pictureWidth, int pictureHeight);

class IStartPanelView {
public:
    virtual ~IStartPanelView();
    // Loads the picture (a native path); false when it cannot be read.
    virtual bool LoadPicture(const std::string& file, int& width, int& height) = 0;
    virtual void ApplyLayout(const TStartPanelLayout& layout) = 0;
    virtual void SetTutorialEnabled(bool enabled) = 0;
    // Chooser: the choice buttons shown (open last enabled as given), progress hidden.
    virtual void ShowChooser(bool lastProjectExists) = 0;
    virtual void ShowTip(std::string_view html, int maxWidth) = 0;
    virtual void HideTip() = 0;
    [[nodiscard]] virtual bool TipShown() const = 0;
    [[nodiscard]] virtual int PanelWidth() const = 0;
    virtual void SetNextTipVisible(bool visible) = 0;
    // Shows the panel modally; true when a choice button closed it.
    virtual bool RunModal() = 0;
    virtual void CloseModal(bool chosen) = 0;
};

class TStartPanelPresenter final {
public:
    // tips may be null: no tip.
    TStartPanelPresenter(IStartPanelView& view, TTipsOfDay* tips);

    // Loads the picture, decides the tutorial button and the layout. Throws "Cannot open file
    // \"NAME\"" when the picture cannot be read.
    void LoadStartImage();
    // The same with a picture file of its own (a native path); no tutorial check.
    void LoadStartImageFrom(const std::string& file);
    // Each activation: the tip when none is shown.
    void Activate(bool chooser);
    void NextTip(bool chooser);
    // The chooser; the choice and true when a choice button was pressed.
    [[nodiscard]] bool RunStartPanel(bool lastProjectExists, TStartChoice& choice);
    void Choose(TStartChoice choice);
    void Benefits();
    void Help();

    // Help: a topic, or a page of the data roots with a link text.
    std::function<void(std::string_view topic)> showHelpTopic;
    std::function<void(std::string_view page, std::string_view link)> buildHelpPage;

private:
    IStartPanelView& m_view;
    TTipsOfDay* m_tips;
    TStartChoice m_choice = TStartChoice::None; // none while the panel is the splash
};

} // namespace ds
