#pragma once
// A press on a bean button of the beans palette is the main menu presenter's PaletteBean (and a
// templates menu item its TemplateItem): refused while busy, refused with a message while the
// generated code is frozen. Here is the model's side the menu services run it on: the bean's
// saved templates and the bean joining the project.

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

// The saved templates of the bean type from the project environment: those for other CPUs and
// those matching the project's.
void ListPaletteTemplates(std::string_view bean, std::vector<TBeanTemplate>& others,
                          std::vector<TBeanTemplate>& matching);

// The bean (or the template of that name) joins the project; nullptr when the project made
// none (the user declined a further instance).
TComp* AddPaletteBean(TProject& project, std::string_view name, bool autoConnect);

// A bean that joined from the palette asks for the shared beans it misses; a CPU bean does not.
void ChooseMissingSharedBeansOf(TComp& bean);

} // namespace ds
