#pragma once
// Steps through the program's bean inspector as a user takes them: the bean of a name in the
// project, and a press of an item's "..." button with the bean shown in the inspector.

#include "items/insp_item.h"
#include "items/item_level.h"
#include "items/ui/inspector_box.h"
#include "project/bean.h"
#include "project/project.h"
#include "projectui/ui/obj_insp_win.h"
#include "shell/ui/program_host.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string_view>

namespace ds::test {

// The project's bean of that name; nullptr when it has none.
inline TBean* BeanOfName(const TProject& project, std::string_view name) {
    for (int i = 0; i < project.GetBeanCount(); ++i) {
        if (project.GetBean(i)->GetDeviceName() == name) {
            return dynamic_cast<TBean*>(project.GetBean(i));
        }
    }
    return nullptr;
}

// The inspector of the program shows the bean, selects the item and presses its "..." button;
// the modal window that opens is the set-up's to close.
inline void PressItemButton(TProgramHost& host, TBean& bean, TInspItem& item) {
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->Presenter().Inspect(&bean);
    auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(box, nullptr);
    box->Model().SelectItem(&item);
    box->Model().DoAction(TActionCode::Button1, -1, -1);
    QApplication::processEvents();
}

} // namespace ds::test
