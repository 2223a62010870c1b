#pragma once
// A press on a bean button or a group's menu item of the beans palette: the bean joins the
// current project, or, when the user wants to choose among its saved templates, the templates
// menu is answered for the main window to show. Refused while the generated code is frozen and
// while the main window is busy.

#include "shell/main_menu_presenter.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TProject;

inline constexpr std::string_view FrozenProjectMessage =
    "Project was frozen. It's not possible to modify it unless settings is changed under: main "
    "menu | Code generation";

struct TPaletteClick {
    enum class TResult : unsigned char {
        Refused,      // busy, or no project
        Frozen,       // the frozen message was shown
        Added,        // bean holds the new bean
        NotAdded,     // the project made none (the user declined a further instance)
        TemplateMenu, // menu is to be shown
    };
    TResult result = TResult::Refused;
    TComp* bean = nullptr;
    std::vector<TTemplateMenuItem> menu;
};

// The bean type of a button or menu caption: the caption without accelerator marks.
[[nodiscard]] std::string PaletteBeanName(std::string_view caption);

// The palette's command on the project (nullptr: none). selectTemplate is the user's option
// "SelectTemplate"; the bean's templates come from the project environment.
[[nodiscard]] TPaletteClick ComponentBtnClick(TProject* project, std::string_view caption,
                                              bool busy, bool selectTemplate);

// A templates menu item: adds the bean or template of the hint, without automatic connection.
TComp* TemplateMnuClick(TProject* project, std::string_view hint, bool busy);

} // namespace ds
