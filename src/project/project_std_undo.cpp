// The undo steps of the standard project remember where the user was (the active window, the
// tree's focused node, the inspector's tab, level and item), so undo and redo return there.

#include "project/project_std.h"

#include "project/i_project_windows.h"
#include "project/prj_node.h"

#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"

#include "foundation/ks_sts.h"
#include "foundation/undo_queue.h"

#include <array>
#include <string>
#include <vector>

namespace ds {

namespace {

// The position is the display level, and both lookups below rely on it: RecordUndo writes the name
// into the hint and ReturnToHint turns it back into a number. No name may contain the hint
// separator, or the hint would split in the wrong place.
constexpr std::array<std::string_view, 5> InspectorLevelNames = {"BASIC", "ADVANCED", "EXPERT",
                                                                 "# FULL #", "# FULL (NO CPU) #"};
constexpr char HintSeparator = '-';

// Levels outside the table are clamped: -3 gives "BASIC" and 7 gives "# FULL (NO CPU) #".
std::string_view InspectorLevelName(int level) {
    if (level < 0) {
        level = 0;
    }
    const auto last = static_cast<int>(InspectorLevelNames.size()) - 1;
    return InspectorLevelNames[static_cast<std::size_t>(level > last ? last : level)];
}

// -1 for a text that names no level.
int InspectorLevelOf(std::string_view name) {
    for (std::size_t i = 0; i < InspectorLevelNames.size(); ++i) {
        if (InspectorLevelNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The result has at least one part, so callers may read parts[0] unchecked. "A-B-" gives "A", "B"
// and an empty part; an empty hint gives one empty part.
std::vector<std::string> SplitHint(std::string_view hint) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = hint.find(HintSeparator, start);
        parts.emplace_back(hint.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

} // namespace

void TProjectStd::RecordUndo(std::string_view caption) {
    std::string hint = Shell().ActiveWindowName();
    IInspectorWindow& inspector = InspectorWindow();
    const TPrjNode* focused = m_projectTree != nullptr ? m_projectTree->FocusedNode() : nullptr;
    // The hint takes one of three forms: the window alone, window and node (2 parts), or window,
    // node, tab, level and item symbol (5 parts). ReturnToHint tells them apart by the number of
    // parts.
    if (!hint.empty() && focused != nullptr) {
        if (hint == m_projectTree->WindowName()) {
            hint += HintSeparator + m_projectTree->NodeRef(*focused);
        } else if (hint == inspector.WindowName() &&
                   inspector.InspectMode() == TInspectMode::Bean &&
                   inspector.SelectedItem() != nullptr) {
            hint += HintSeparator + m_projectTree->NodeRef(*focused) + HintSeparator +
                    inspector.TabCaption() + HintSeparator +
                    std::string(InspectorLevelName(InspectorDisplayLevel())) + HintSeparator +
                    inspector.SelectedItem()->symbol();
        }
    }
    // The hint must be set before the base call, which pushes the undo step together with its
    // hint.
    SetUndoHint(hint);
    BeansTableWindow().InvalidateTable();
    TProject::RecordUndo(caption);
}

void TProjectStd::UndoRedo(bool redo) {
    IInspectorWindow& inspector = InspectorWindow();
    if (m_projectTree != nullptr) {
        m_projectTree->SetBusy(true);
        // The expanded state is stored first because the base UndoRedo clears the project and
        // loads it again from text.
        m_projectTree->StoreExpandedState();
    }
    inspector.SetBoxBusy(true);
    // The destructor clears both busy states even when a step throws.
    struct TRestore {
        IProjectTree* tree;
        IInspectorWindow& inspector;
        ~TRestore() {
            if (tree != nullptr) {
                tree->SetBusy(false);
            }
            inspector.SetBoxBusy(false);
        }
    };
    std::string hint;
    {
        const TRestore restore{m_projectTree, inspector};
        const TUndoQueue& queue = *Status().UndoQueue;
        // The hint is read before the base call moves the queue, after which the queue stands at
        // another step.
        hint = redo ? queue.RedoHint() : queue.UndoHint();
        TProject::UndoRedo(redo);
        if (m_projectTree != nullptr) {
            // The tree is rebuilt before the return, so that the node reference is looked up among
            // the reloaded nodes.
            m_projectTree->Rebuild();
        }
        ReturnToHint(hint);
    }
    inspector.UpdateBox();
    if (m_projectTree != nullptr) {
        m_projectTree->UpdateAllItems();
    }
}

void TProjectStd::ReturnToHint(std::string_view hint) {
    if (hint.empty()) {
        return;
    }
    const std::vector<std::string> parts = SplitHint(hint);
    Shell().BringWindowToFront(parts[0]);
    IInspectorWindow& inspector = InspectorWindow();
    const bool inspectorWindow =
        !inspector.WindowName().empty() && parts[0] == inspector.WindowName();
    const bool projectWindow = m_projectTree != nullptr && !m_projectTree->WindowName().empty() &&
                               parts[0] == m_projectTree->WindowName();
    // A hint of the window alone ends here, with that window already brought to the front.
    if ((!inspectorWindow && !projectWindow) || parts.size() < 2 || m_projectTree == nullptr) {
        return;
    }
    TPrjNode* node = m_projectTree->FindNodeByRef(parts[1]);
    if (node == nullptr) {
        return;
    }
    (void)m_projectTree->SelectNode(*node);
    if (parts.size() < 5) {
        return;
    }
    inspector.SelectTab(parts[2]);
    TInspList* list = inspector.ShownList();
    if (list == nullptr) {
        return;
    }
    TInspItem* item = list->FindBySymbol(parts.back());
    if (item == nullptr) {
        return;
    }
    const int recorded = InspectorLevelOf(parts[3]);
    // The level changes only if the item lies above the current one: an item of level 2 at display
    // level 0, recorded under "EXPERT", switches the view to 2. An unknown level name leaves the
    // view as it is.
    if (recorded >= 0 && static_cast<int>(item->itemLevel()) > InspectorDisplayLevel()) {
        inspector.SetViewLevel(recorded);
    }
    inspector.SelectItem(*item);
}

} // namespace ds
