// The project tree's editing: renaming in place, deleting nodes and folders, user folders, drag
// and drop, the clipboard's project fragments, the enable toggles, the call texts dropped into
// the editor, and the mouse and hint handling that leads to them.

#include "projectui/project_tree.h"

#include "cpu/cpu_bean.h"
#include "items/bool_date_items.h"
#include "items/grup_items.h"
#include "items/insp_item.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/documentation.h"
#include "project/evnt_item.h"
#include "project/mthd_item.h"
#include "project/prj_user_folder.h"
#include "project/program.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "projectui/i_text_clipboard.h"
#include "projectui/obj_insp_win_presenter.h"
#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/text_utils.h"
#include "platform/quoted.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace ds {

namespace {

// Returns the kind as TreeNodeKind sorts it, so a CPU bean counts as 2. The kinds tested below are
// 0 folder, 1 configuration, 2 CPU bean, 4 bean, 5 init code, 6 method, 7 event, 8 KSSL row, 11
// program module and 15 documentation.
int EditedKindOf(const TPrjNode& node) {
    return TreeNodeKind(node);
}

bool IsPlaceholder(const TPrjNode& node) {
    const auto* bean = dynamic_cast<const TBean*>(&node);
    return bean != nullptr && bean->IsPlaceholder();
}

// An inherited bean hangs on a property item of another bean. That owner controls it, so deleting,
// switching and moving skip it, while copying and dragging need the owner in the selection too.
bool IsInherited(const TPrjNode& node) {
    return node.InheritItem() != nullptr;
}

// Kind 0 covers the fixed group folders and the user folders alike; KindFlag tells them apart. On
// a kind 8 row the same flag has another use, see GetCallText, so the kind is tested first.
bool IsUserFolder(const TPrjNode& node) {
    return EditedKindOf(node) == 0 && node.KindFlag();
}

// A user module the user may rename, delete or switch: not the main or an event module.
bool IsPlainUserModule(const TPrjNode& node) {
    return EditedKindOf(node) == 11 && dynamic_cast<const TMainEventProgram*>(&node) == nullptr;
}

// The main module, and an event module while it is enabled, belong to the project: no command
// of the tree removes them, and a project fragment does not hold them.
bool IsKeptModule(const TPrjNode& node) {
    return dynamic_cast<const TMainProgram*>(&node) != nullptr ||
           (dynamic_cast<const TEventProgram*>(&node) != nullptr && node.IsEnabled());
}

// "User Folder 0" becomes "User Folder 1"; a name without a number gets " 0".
std::string NextFolderName(const std::string& name) {
    // Scans back over the trailing digits and counts them up: "User Folder 9" becomes "User Folder
    // 10". Leading zeros are lost, so "A007" becomes "A8". A run of more than nine digits is
    // treated like a name without a number, which keeps std::stol and the + 1 within a 32-bit
    // long.
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') {
        --digits;
    }
    if (digits == name.size() || name.size() - digits > 9) {
        return name + " 0";
    }
    return name.substr(0, digits) + std::to_string(std::stol(name.substr(digits)) + 1);
}

// The fragment's header line: the product, " Version " and the format as four hex digits.
std::string FragmentHeader() {
    // Room for four digits and the terminator, with some to spare. %04X pads to four digits, so
    // 0x1A would print as "001A". CanPaste compares the prefix in front of the digits, not the
    // digits themselves.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(ProjectFormatVersion));
    return std::string(ProjectHeaderPrefix) + hex;
}

// User folders nest by name only; a broken project may name them in a circle.
constexpr int MaxFolderDepth = 256;

} // namespace

// Reads the record from CurrentStatus(), not from the tree's StatusRecord(). Without a current
// record the tree counts as not frozen and editing is allowed.
bool TProjectTree::IsFrozen() const {
    const TKS_Sts* sts = CurrentStatus();
    return sts != nullptr && sts->Frozen;
}

// The text names the undo step. DeleteSelection and DeleteFolder call this ahead of their
// removals; the renaming, folder creation, toggles and drops of this file call it once the change
// is made. Without a project nothing is reported.
void TProjectTree::ReportChange(std::string_view undoText) {
    if (m_project != nullptr) {
        m_project->Changed(undoText);
    }
}

// --- renaming --------------------------------------------------------------------------------

bool TProjectTree::CanEdit(const TTreeItem* item) const {
    // Renaming needs exactly one row in play, so a multiple selection refuses it, as does a frozen
    // project. The switch then decides by kind; rows such as methods, events and documentation
    // fall to the default and keep their names.
    if (item == nullptr || item->node == nullptr || m_selection.size() > 1 || IsFrozen()) {
        return false;
    }
    const TPrjNode& node = *item->node;
    switch (EditedKindOf(node)) {
    case 0:
        return IsUserFolder(node);
    case 1:
        return true;
    case 2:
        return !IsPlaceholder(node);
    case 4:
        // A plain bean must be neither a placeholder nor inherited. For the CPU bean above, only
        // the placeholder matters.
        return !IsPlaceholder(node) && !IsInherited(node);
    case 11:
        return IsPlainUserModule(node);
    default:
        return false;
    }
}

// Starts renaming the focused row. A rename still open is cancelled first, so there is at most one
// editor. EditCancelled clears m_editing before the view closes its editor; a cancel reported back
// by the view then finds no item and merely works out the popup again.
void TProjectTree::EditFocusedName() {
    if (m_editing != nullptr) {
        EditCancelled();
        View().CancelRename();
    }
    if (!CanEdit(m_focused)) {
        return;
    }
    m_editing = m_focused;
    m_currentPopup = -1;
    View().StartRename(*m_editing, m_editing->node->GetName());
}

// Puts the row's text back from the node, since the editor was filled with GetName() while the row
// shows GetTreeText(). m_editing is cleared before FocusedPopup() is asked, because no menu is
// offered while a rename is in progress.
void TProjectTree::EditCancelled() {
    TTreeItem* const item = m_editing;
    m_editing = nullptr;
    if (item != nullptr && item->node != nullptr) {
        item->text = item->node->GetTreeText();
        View().ItemChanged(*item);
    }
    m_currentPopup = FocusedPopup();
}

// Ends a rename in one of two ways. An empty text or a folder name already in use returns false
// with m_editing still set, so the rename stays open. Once SetName has been tried, m_editing is
// cleared whatever the outcome, and the result tells whether the node now carries the text.
bool TProjectTree::ValidateEdit(std::string_view text) {
    TTreeItem* const item = m_editing;
    if (item == nullptr || item->node == nullptr || m_project == nullptr) {
        return false;
    }
    TPrjNode& node = *item->node;
    if (text.empty()) {
        ItemBeep(StatusRecord());
        return false;
    }
    const bool folder = EditedKindOf(node) == 0;
    if (folder) {
        // Folder names must be unique in the whole project, not just among siblings: nodes refer
        // to their folder by name alone, so the contents of two folders of one name could not be
        // told apart. The node itself is left out, so confirming an unchanged name passes.
        for (const auto& other : m_project->NodeList(0)) {
            if (other.get() != &node && other->GetName() == text) {
                (void)ShowMessageBox(ERROR, "Folder with the name \"" + std::string(text) +
                                                "\" already exists!");
                return false;
            }
        }
    }
    const std::string oldName = node.GetName();
    // Set around the model calls that can call back into the tree. It is cleared after the
    // handler, not inside the try block, so that a std::exception thrown by SetName cannot leave
    // it set.
    m_renaming = true;
    try {
        node.SetName(text);
        if (auto* bean = dynamic_cast<TBean*>(&node)) {
            // The bean is told that its "DeviceName" item changed, as the name was set directly on
            // the node. Nodes that are no TBean, or that have no such item, skip this.
            if (auto* deviceName = dynamic_cast<TInspItem*>(bean->FindItemBySymbol("DeviceName"))) {
                bean->ItemChanged(deviceName, nullptr);
            }
        }
        if (node.GetName() != oldName) {
            // The nodes and sub-folders of a folder know it by name only: they follow it in the
            // same undo step, or they would drop out of view for good.
            if (folder) {
                for (int list = 0; list < NodeListCount; ++list) {
                    for (const auto& member : m_project->NodeList(list)) {
                        if (member.get() != &node && member->UserFolderName() == oldName) {
                            member->SetUserFolderName(node.GetName());
                        }
                    }
                }
            }
            ReportChange("Rename project item \"" + oldName + "\"->\"" + node.GetName() + "\"");
        }
    } catch (const std::exception& error) {
        (void)ShowCaughtError(error);
    }
    m_renaming = false;
    // The name read back from the node decides. If SetName threw, or stored something other than
    // the text, the rename counts as refused, and the notifications and row update below are left
    // out.
    const bool accepted = node.GetName() == text;
    m_editing = nullptr;
    if (accepted) {
        if (!folder) {
            // The qualified call runs TProject's own NodeRenamed without virtual dispatch, so an
            // override in TProjectStd is not entered. Folders need neither this nor the project
            // check; their members were already moved to the new name above.
            m_project->TProject::NodeRenamed(&node, oldName, text);
            View().PostProjectCheck();
        }
        item->text = node.GetTreeText();
        View().ItemChanged(*item);
        // The inspector names the node in its caption.
        if (auto* inspector = dynamic_cast<TObjInspWinPresenter*>(&InspectorWindow())) {
            inspector->UpdateCaption();
        }
    }
    m_currentPopup = FocusedPopup();
    return accepted;
}

// --- deleting --------------------------------------------------------------------------------

void TProjectTree::DeleteFocusedNode() {
    // Removes the focused node from the project and the tree, then focuses a neighbour. It neither
    // asks nor records an undo step: questions and the step for a multiple selection belong to
    // DeleteSelection. A node missing from the list of its kind raises an error before anything is
    // changed.
    TPrjNode* const node = FocusedNode();
    if (node == nullptr || m_project == nullptr) {
        return;
    }
    const int kind = EditedKindOf(*node);
    if (kind < 0 || kind >= NodeListCount) {
        throw std::runtime_error("Is not in project");
    }
    const auto& list = m_project->NodeList(kind);
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const auto& entry) { return entry.get() == node; });
    if (at == list.end()) {
        throw std::runtime_error("Is not in project");
    }
    // The position and the enabled state are read while the node still exists; both are needed
    // after it is destroyed.
    const std::size_t position = static_cast<std::size_t>(at - list.begin());
    const bool wasEnabled = node->IsEnabled();
    // The removal is announced as a rename to an empty name. This has to come before DeleteItem
    // takes the node out of the project, as the node and its name are passed along.
    m_project->TProject::NodeRenamed(node, node->GetName(), "");
    // The local owner keeps the node alive while its row is looked up and deleted. It is released
    // only afterwards, so no row is left pointing to a destroyed node.
    std::unique_ptr<TPrjNode> removed = m_project->DeleteItem(node);
    // The project removes the items of generated, bean and external modules itself: an item is
    // deleted here only while it still exists.
    if (TTreeItem* item = FindNodeItem(node)) {
        DeleteItem(*item);
        View().ItemsReset();
    }
    removed.reset();
    m_project->RecheckMarkedBeans(false);
    const auto& after = m_project->NodeList(kind);
    // Focus goes to the node that moved up into the gap, or to the last one. Deleting index 1 of 5
    // selects the new index 1; deleting index 4 of 5 leaves 4 nodes, and min(4, 3) selects index
    // 3. An emptied list selects nothing here.
    if (!after.empty()) {
        (void)SelectNode(*after[std::min(position, after.size() - 1)]);
    }
    m_project->SyncEventModules();
    // A disabled node triggers no full recheck when it goes; only the removal of an enabled one
    // does.
    if (wasEnabled) {
        m_project->RecheckAll();
    }
}

// The filter for deleting several rows at once. Folders and the method, event, init code and KSSL
// rows fall to the default, so DeleteSelection passes over them without a message and still
// deletes the rest.
bool TProjectTree::ItemRemovable(const TTreeItem& item) const {
    if (item.node == nullptr) {
        return false;
    }
    const TPrjNode& node = *item.node;
    switch (EditedKindOf(node)) {
    case 1:
    case 15:
        return true;
    case 2:
    case 4:
        return !IsInherited(node);
    case 11:
        return !IsKeptModule(node);
    default:
        return false;
    }
}

// Deletes one node through DeleteFocusedNode, or several in one undo step. With confirm set there
// is a single question, which names the node's kind for one row and speaks of all items for more;
// anything but Yes keeps everything.
void TProjectTree::DeleteSelection(bool confirm) {
    if (m_project == nullptr || m_selection.empty()) {
        return;
    }
    if (m_selection.size() == 1) {
        if (confirm) {
            const TPrjNode* node = FocusedNode();
            if (node == nullptr) {
                return;
            }
            // Only Yes deletes: Escape or the close button must keep the node.
            if (ShowMessageBox(YN_CNFRM, "Do you really want to remove selected " +
                                             std::string(NodeKindName(EditedKindOf(*node))) +
                                             "?") != ModalYes) {
                return;
            }
        }
        DeleteFocusedNode();
        return;
    }
    if (confirm && ShowMessageBox(MsgKindConfirmation | MsgButtonYes | MsgButtonNo,
                                  "Do you really want to remove all selected items?") != ModalYes) {
        return;
    }
    ReportChange("Delete selected project items");
    // Nodes are collected before the first deletion, since selecting and deleting change the rows
    // and m_selection while the work goes on. The list runs backwards through the selection.
    std::vector<TPrjNode*> nodes;
    TPrjNode* activeConfiguration = nullptr;
    for (auto it = m_selection.rbegin(); it != m_selection.rend(); ++it) {
        if (!ItemRemovable(**it)) {
            continue;
        }
        // The active configuration is held back and deleted last, so the project keeps it while
        // the others go. With A active and A, B, C selected in that order, the deletions run C, B,
        // A.
        if ((*it)->node == m_project->ActiveConfiguration()) {
            activeConfiguration = (*it)->node;
            continue;
        }
        nodes.push_back((*it)->node);
    }
    if (activeConfiguration != nullptr) {
        nodes.push_back(activeConfiguration);
    }
    for (TPrjNode* node : nodes) {
        // DeleteFocusedNode acts on the focus, not on a given node. It may run only when
        // SelectNode succeeded; otherwise it would delete whatever is focused at that moment.
        if (SelectNode(*node)) {
            DeleteFocusedNode();
        }
    }
    // The old selection may hold pointers to rows that are gone, so it is rebuilt from the focused
    // row alone.
    m_selection.clear();
    if (m_focused != nullptr) {
        m_selection.push_back(m_focused);
    }
    m_project->RecheckAll();
}

// --- user folders ----------------------------------------------------------------------------

void TProjectTree::AddSubfolder() {
    // Creates a folder under the focused folder, which may be a fixed group or a user folder, and
    // opens the rename editor on it at once.
    TTreeItem* const parent = m_focused;
    if (m_project == nullptr || parent == nullptr || parent->node == nullptr ||
        EditedKindOf(*parent->node) != 0) {
        return;
    }
    // The name is unique in the whole project, as ValidateEdit also demands. With "User Folder"
    // and "User Folder 0" taken, the rounds go from "User Folder" to "User Folder 0" to "User
    // Folder 1".
    std::string name = "User Folder";
    const auto taken = [&](const std::string& candidate) {
        const auto& folders = m_project->NodeList(0);
        return std::any_of(folders.begin(), folders.end(),
                           [&](const auto& folder) { return folder->GetName() == candidate; });
    };
    // Each round changes the name; the project cannot hold more folders than rounds.
    for (std::size_t round = 0; taken(name) && round <= m_project->NodeList(0).size(); ++round) {
        name = NextFolderName(name);
    }
    // The new folder takes over the parent's folder type, so it belongs to the same group and
    // accepts the same kind of nodes.
    auto folder =
        std::make_unique<TPrjUserFolder>(&m_project->Status(), parent->node->FolderType());
    folder->SetName(name);
    // Only a user folder is recorded as parent. Directly under a fixed group the folder name stays
    // empty, which is how nodes outside every user folder are marked.
    if (IsUserFolder(*parent->node)) {
        folder->SetUserFolderName(parent->text);
    }
    TPrjNode* const added = m_project->AddNode(std::move(folder));
    // Adding the node may already have created its row through the model's call to the tree. A row
    // is added here only when there is none, so the folder does not show twice.
    TTreeItem* item = FindNodeItem(added);
    if (item == nullptr) {
        FillItem(AddChild(parent, added, 0));
        item = FindNodeItem(added);
    }
    // The new folder comes first among the folder's children.
    if (item != nullptr && item->parent == parent) {
        auto& children = parent->children;
        const auto at = std::find_if(children.begin(), children.end(),
                                     [&](const auto& child) { return child.get() == item; });
        // Moves the new row to the front and keeps the order of the others: [a, b, new] becomes
        // [new, a, b]. Only the owning pointers move, so item stays valid.
        std::rotate(children.begin(), at, at + 1);
    }
    View().ItemsReset();
    // The focus must be on the new row before EditFocusedName is called, because that method
    // renames whatever is focused.
    SetFocusedItem(item);
    ReportChange("Created user folder");
    EditFocusedName();
}

void TProjectTree::DeleteFolder(TTreeItem& item) {
    if (m_project == nullptr || item.node == nullptr || !IsUserFolder(*item.node)) {
        return;
    }
    // The node pointer and the name are copied because deleting the contents can change the rows,
    // and item is not used again after that.
    TPrjNode* const folder = item.node;
    const std::string name = folder->GetName();
    // One undo step for the whole folder: the step takes the state before the first removal.
    ReportChange("Delete user folder " + name);
    DeleteFolderContents(item, false, true);
    // The folder and every user folder inside it, at any depth.
    std::vector<TPrjNode*> doomed{folder};
    // Collects nested folders by name until a round finds nothing new. With B inside A and C
    // inside B, A leads to B, and B to C in the same round or the next, depending on their order
    // in the list. The search in doomed keeps each folder from being added twice.
    std::set<std::string> names{name};
    for (int depth = 0; depth < MaxFolderDepth; ++depth) {
        bool grew = false;
        for (const auto& other : m_project->NodeList(0)) {
            if (names.contains(other->UserFolderName()) &&
                std::find(doomed.begin(), doomed.end(), other.get()) == doomed.end()) {
                doomed.push_back(other.get());
                names.insert(other->GetName());
                grew = true;
            }
        }
        if (!grew) {
            break;
        }
    }
    // Rows own their children, so deleting the top row takes the rows below it along. The loop
    // then looks up each folder again and deletes a row only where one is still shown.
    if (TTreeItem* shown = FindNodeItem(folder)) {
        DeleteItem(*shown);
    }
    for (TPrjNode* node : doomed) {
        if (TTreeItem* shown = FindNodeItem(node)) {
            DeleteItem(*shown);
        }
        std::unique_ptr<TPrjNode> removed = m_project->DeleteItem(node);
    }
    View().ItemsReset();
}

// Empties a folder but keeps the folder itself. It works for folder type 1, which holds CPU beans,
// and type 4, which holds beans; other types and folders without rows return at once. With
// wholeSubtree set, the sub-folders are emptied without a question for each.
void TProjectTree::DeleteFolderContents(TTreeItem& item, bool confirm, bool wholeSubtree) {
    if (m_project == nullptr || item.node == nullptr || EditedKindOf(*item.node) != 0 ||
        item.children.empty()) {
        return;
    }
    const int type = item.node->FolderType();
    if (type != 1 && type != 4) {
        return;
    }
    const bool userFolder = IsUserFolder(*item.node);
    const std::string folderName = item.text;
    // Sub-folders are remembered as nodes and looked up again by subfolderRule, since their rows
    // can be replaced while beans are being deleted.
    std::vector<TPrjNode*> subfolders;
    for (const auto& child : item.children) {
        if (child->node != nullptr && IsUserFolder(*child->node)) {
            subfolders.push_back(child->node);
        }
    }
    // Asks once per sub-folder unless wholeSubtree is set. An answer other than Yes ends the whole
    // loop, so the sub-folders after it are kept as well. The recursive call passes wholeSubtree,
    // so deeper levels raise no question.
    const auto subfolderRule = [&](std::string_view question) {
        for (TPrjNode* sub : subfolders) {
            if (!wholeSubtree && ShowMessageBox(YN_CNFRM, question) != ModalYes) {
                return;
            }
            if (TTreeItem* shown = FindNodeItem(sub)) {
                DeleteFolderContents(*shown, false, true);
            }
        }
    };
    if (type == 1) {
        if (confirm &&
            ShowMessageBox(MsgKindConfirmation | MsgButtonYes | MsgButtonNo,
                           "Do you really want to remove all CPUs from the selected folder?") !=
                ModalYes) {
            return;
        }
        subfolderRule("Do you want to remove all beans recursivly from all sub-folder(s)?");
        // The CPU nodes are collected first because the loop below deletes rows from the very
        // child list that is being read here.
        std::vector<TPrjNode*> aside;
        for (const auto& child : item.children) {
            if (child->node != nullptr && EditedKindOf(*child->node) == 2) {
                aside.push_back(child->node);
            }
        }
        for (TPrjNode* cpu : aside) {
            // The target CPU is unset before its bean is destroyed, so that the project does not
            // keep a target that no longer exists.
            if (cpu == m_project->TargetCpuBean()) {
                m_project->SetTargetCpu(nullptr);
            }
            if (TTreeItem* shown = FindNodeItem(cpu)) {
                DeleteItem(*shown);
            }
            std::unique_ptr<TPrjNode> removed = m_project->DeleteItem(cpu);
        }
        View().ItemsReset();
        m_project->ProjectChanged("Delete project folder content");
        return;
    }
    if (confirm &&
        ShowMessageBox(MsgKindConfirmation | MsgButtonYes | MsgButtonNo,
                       "Do you really want to remove all beans from the selected folder?") !=
            ModalYes) {
        return;
    }
    // Beans come from the project's list, not from the rows, so beans without a row are included.
    // In a user folder the folder name must match; in the fixed group the beans with an empty
    // folder name are meant, and those in user folders are left to subfolderRule.
    std::vector<TPrjNode*> beans;
    for (const auto& bean : m_project->NodeList(4)) {
        if (userFolder ? bean->UserFolderName() == folderName : bean->UserFolderName().empty()) {
            beans.push_back(bean.get());
        }
    }
    for (auto it = beans.rbegin(); it != beans.rend(); ++it) {
        if (SelectNode(**it)) {
            DeleteFocusedNode();
        }
    }
    subfolderRule("Do you want to remove all beans also from all sub-folder(s)?");
}

// --- clipboard -------------------------------------------------------------------------------

bool TProjectTree::CanCopy(bool forCopy) const {
    // One row that does not qualify refuses the whole selection. With forCopy false the question
    // is whether the selection may also be removed, for Cut and Delete, which adds the frozen
    // state and the kept modules to the conditions.
    if ((!forCopy && IsFrozen()) || m_selection.empty()) {
        return false;
    }
    const auto selected = [&](const TPrjNode* node) {
        return std::any_of(m_selection.begin(), m_selection.end(),
                           [&](const TTreeItem* item) { return item->node == node; });
    };
    for (const TTreeItem* item : m_selection) {
        if (item->node == nullptr || EditedKindOf(*item->node) == 0) {
            return false;
        }
        const TPrjNode& node = *item->node;
        // WriteSelection writes no section for an inherited bean, so copying it makes sense only
        // together with the bean that owns it. The same holds below for init code, method and
        // event rows, which belong to their detail bean.
        if (IsInherited(node) && !selected(TBean::GetItemBean(node.InheritItem()))) {
            return false;
        }
        const int kind = EditedKindOf(node);
        if ((kind == 5 || kind == 6 || kind == 7) && !selected(node.DetailBean())) {
            return false;
        }
        // Cutting or deleting would lose a module the fragment cannot bring back.
        if (!forCopy && IsKeptModule(node)) {
            return false;
        }
    }
    return true;
}

// The clipboard qualifies when its text starts with the project header prefix. The format number
// behind the prefix plays no part in this test.
bool TProjectTree::CanPaste() const {
    if (IsFrozen() || m_project == nullptr) {
        return false;
    }
    const std::optional<std::string> text = TextClipboard().Text();
    return text && StartsText(ProjectHeaderPrefix, *text);
}

// Appends the fragment that Paste reads: the header line, one section per node in selection order,
// and "_end_". Rows without a section of their own are passed over. During a rename the view's
// editor gets the copy command instead, and lines stays as it was.
void TProjectTree::WriteSelection(TLines& lines) {
    if (!CanCopy(true) || m_project == nullptr) {
        return;
    }
    if (m_editing != nullptr) {
        View().EditorCommand(0);
        return;
    }
    m_project->UpdateConfigurationTargetCpu();
    lines.push_back(FragmentHeader());
    for (const TTreeItem* item : m_selection) {
        const TPrjNode& node = *item->node;
        switch (EditedKindOf(node)) {
        case 1:
            WriteSection(lines, "Configuration", true);
            (void)node.SaveToText(lines);
            break;
        case 2:
        case 4: {
            if (IsInherited(node)) {
                break;
            }
            const auto& comp = dynamic_cast<const TComp&>(node);
            WriteSection(lines, comp.GetTypeName() + ":" + comp.GetDeviceName(), true);
            // Marks where this bean's lines begin, so the search for "CompEnabled=" below cannot
            // touch a bean written earlier. Only the first match is replaced.
            const std::size_t first = lines.size();
            (void)comp.WriteStateText(lines);
            // A pasted CPU bean comes in disabled, so it cannot take over as the target CPU.
            if (EditedKindOf(node) == 2) {
                for (std::size_t i = first; i < lines.size(); ++i) {
                    if (lines[i].starts_with("CompEnabled=")) {
                        lines[i] = "CompEnabled=No";
                        break;
                    }
                }
            }
            break;
        }
        case 11:
            if (IsPlainUserModule(node)) {
                WriteSection(lines, "Program", true);
                (void)node.SaveToText(lines);
            }
            break;
        case 15:
            WriteSection(lines, "Documentation", true);
            (void)node.SaveToText(lines);
            break;
        default:
            break;
        }
    }
    WriteSection(lines, "_end_", true);
}

void TProjectTree::CopySelection() {
    if (!CanCopy(true)) {
        return;
    }
    // Tested here as well as in WriteSelection: otherwise a copy during a rename would go on to
    // put an empty fragment on the clipboard, over the text the editor has just placed there.
    if (m_editing != nullptr) {
        View().EditorCommand(0);
        return;
    }
    TLines lines;
    WriteSelection(lines);
    TextClipboard().SetText(JoinLines(lines));
}

// The editor commands used in this file are 0 for copy, 1 for cut, 2 for paste and 3 for clear.
// Outside a rename the rows are copied first and then deleted without a question, as the clipboard
// holds them.
void TProjectTree::CutSelection() {
    if (m_editing != nullptr) {
        View().EditorCommand(1);
        return;
    }
    // The main window's Cut may still be enabled from an earlier selection.
    if (!CanCopy(false)) {
        return;
    }
    CopySelection();
    DeleteSelection(false);
}

// Works on the whole selection and asks first. DeleteKey differs: it hands the key to the "Del"
// item of the focused node's menu, with that item's own enable rule.
void TProjectTree::DeleteCommand() {
    if (m_editing != nullptr) {
        View().EditorCommand(3);
        return;
    }
    if (!CanCopy(false)) {
        return;
    }
    DeleteSelection(true);
}

void TProjectTree::DeleteKey() {
    if (m_editing != nullptr) {
        View().EditorCommand(3);
        return;
    }
    if (RunShortcutCommand) {
        (void)RunShortcutCommand("Del", true);
    }
}

void TProjectTree::PasteFromClipboard() {
    if (m_editing != nullptr) {
        View().EditorCommand(2);
        return;
    }
    if (!CanPaste()) {
        return;
    }
    const TLines lines = SplitLines(*TextClipboard().Text());
    int cursor = 0;
    TTemplateInfo info;
    (void)m_project->LoadFromText(lines, cursor, TLoadFlags::Paste, info);
    m_project->RecheckAll();
}

// --- toggles ---------------------------------------------------------------------------------

void TProjectTree::ToggleBeanEnabled(bool allSelected) {
    // The focused bean sets the direction, and the other selected beans get the same state instead
    // of being flipped one by one. If the focused bean is enabled and another is disabled, both
    // end up disabled. Inherited beans keep their state.
    auto* bean = dynamic_cast<TComp*>(FocusedNode());
    if (m_project == nullptr || bean == nullptr || IsPlaceholder(*bean) || IsInherited(*bean)) {
        return;
    }
    const bool wasEnabled = bean->GetEnabled();
    const bool enable = !wasEnabled;
    m_project->EnableDisableBean(*bean, enable);
    if (allSelected) {
        // Switching a bean rebuilds its rows: the beans are taken from the items first.
        std::vector<TComp*> others;
        for (const TTreeItem* item : m_selection) {
            auto* other = dynamic_cast<TComp*>(item->node);
            if (other != nullptr && other != bean && !IsInherited(*other)) {
                others.push_back(other);
            }
        }
        for (TComp* other : others) {
            m_project->EnableDisableBean(*other, enable);
        }
    }
    // Event modules are synchronised here only after beans were switched off, the case in which a
    // module may have lost its use.
    if (wasEnabled) {
        m_project->SyncEventModules();
    }
}

// Follows the focused module like ToggleBeanEnabled. The focused module is switched as it is, and
// ToggleStateOf tests it before calling; the other selected modules are filtered here, so the main
// and event modules among them stay unchanged.
void TProjectTree::ToggleProgramEnabled(bool allSelected) {
    auto* program = dynamic_cast<TProgram*>(FocusedNode());
    if (m_project == nullptr || program == nullptr) {
        return;
    }
    const bool enable = !program->IsEnabled();
    program->SetEnabled(enable);
    if (m_focused != nullptr) {
        View().ItemChanged(*m_focused);
    }
    if (allSelected) {
        for (TTreeItem* item : m_selection) {
            auto* other = dynamic_cast<TProgram*>(item->node);
            if (other != nullptr && other != program && IsPlainUserModule(*other)) {
                other->SetEnabled(enable);
                View().ItemChanged(*item);
            }
        }
    }
    m_project->ProjectChanged("Enable/Disable external module");
}

namespace {

// Reads the selection state behind an init code, method or event row. Whatever cannot be resolved,
// such as an index out of range or an item of another type, yields Never, which Switchable
// refuses.
TSelection DetailState(const TComp& comp, const TPrjNode& row) {
    const int index = row.DetailIndex();
    switch (EditedKindOf(row)) {
    case 5: {
        const auto* bean = dynamic_cast<const TBean*>(&comp);
        if (bean == nullptr || index < 0 ||
            index >= static_cast<int>(bean->InitCodeItems().size())) {
            return TSelection::Never;
        }
        const auto* code = dynamic_cast<const TInitCodeItem*>(
            bean->InitCodeItems()[static_cast<std::size_t>(index)]);
        return code != nullptr ? code->getSelected() : TSelection::Never;
    }
    case 6:
        return comp.GetMethodSelected(index);
    case 7:
        return comp.GetEventSelected(index);
    default:
        return TSelection::Never;
    }
}

// The counterpart of DetailState, addressed by kind and index and not by row, because the row may
// be gone by now. For init code, at() throws on an index that no longer exists.
void SetDetailState(TComp& comp, int kind, int index, TSelection state) {
    auto* bean = dynamic_cast<TBean*>(&comp);
    if (bean == nullptr) {
        return;
    }
    switch (kind) {
    case 5:
        if (auto* code = dynamic_cast<TInitCodeItem*>(
                bean->InitCodeItems().at(static_cast<std::size_t>(index)))) {
            code->applySelection(state);
        }
        break;
    case 6:
        bean->SetMethodSelected(index, state);
        break;
    case 7:
        bean->SetEventSelected(index, state);
        break;
    default:
        break;
    }
}

// Never and Always are fixed by the bean; only No and Yes can be changed by the user.
bool Switchable(TSelection state) {
    return state == TSelection::No || state == TSelection::Yes;
}

} // namespace

void TProjectTree::ToggleItemSelection(bool allSelected) {
    TPrjNode* const row = FocusedNode();
    const int kind = row != nullptr ? EditedKindOf(*row) : -1;
    auto* comp = row != nullptr ? dynamic_cast<TComp*>(row->DetailBean()) : nullptr;
    if (m_project == nullptr || comp == nullptr || (kind != 5 && kind != 6 && kind != 7)) {
        return;
    }
    const TSelection state = DetailState(*comp, *row);
    if (!Switchable(state)) {
        WarningBeep();
        return;
    }
    // The focused row decides for all: if it is No, every collected row becomes Yes, including
    // those that were Yes already.
    const TSelection newState = state == TSelection::No ? TSelection::Yes : TSelection::No;
    // A change may rebuild the bean's rows and free their nodes: everything the toggle needs of
    // the rows is taken before the first change.
    const bool multiple = allSelected && m_selection.size() > 1;
    const std::string rowName = row->GetName();
    struct TRowRef {
        int kind;
        int index;
    };
    std::vector<TRowRef> rows{{kind, row->DetailIndex()}};
    // Without a multiple toggle the loop runs over an empty list, leaving just the focused row.
    // Rows of other beans are skipped, since every index in rows is applied to this one bean.
    for (const TTreeItem* item : multiple ? m_selection : std::vector<TTreeItem*>()) {
        const TPrjNode* other = item->node;
        if (other == nullptr || other == row || other->DetailBean() != comp) {
            continue;
        }
        const int otherKind = EditedKindOf(*other);
        if ((otherKind == 5 || otherKind == 6 || otherKind == 7) &&
            Switchable(DetailState(*comp, *other))) {
            rows.push_back({otherKind, other->DetailIndex()});
        }
    }
    for (const TRowRef& ref : rows) {
        SetDetailState(*comp, ref.kind, ref.index, newState);
    }
    const std::string undo =
        multiple ? "Multiselect methods/events of bean " + comp->GetName()
                 : std::string(newState == TSelection::Yes ? "Select" : "Deselect") +
                       (kind == 5   ? " init.code "
                        : kind == 6 ? " method "
                                    : " event ") +
                       rowName + " from bean " + comp->GetName();
    ReportChange(undo);
    if (auto* bean = dynamic_cast<TBean*>(comp)) {
        bean->Check();
    }
    // The bean's row is looked up only now, after the changes and the check, because either may
    // have rebuilt rows.
    if (TTreeItem* beanItem = FindNodeItem(comp)) {
        UpdateItemStateImages(beanItem);
    }
}

// The "KSSLsupport" item of the target CPU can be a plain boolean or a boolean group, so both
// types are tried. Without a project, a target CPU or such an item, found is null, both casts
// fail, and the beep is the only effect.
void TProjectTree::ToggleKsslSupport() {
    auto* cpu = m_project != nullptr ? dynamic_cast<TBean*>(m_project->TargetCpuBean()) : nullptr;
    ITemplateItem* const found = cpu != nullptr ? cpu->FindItemBySymbol("KSSLsupport") : nullptr;
    if (auto* item = dynamic_cast<TBoolItem*>(found)) {
        item->setValue(!item->isTrue());
    } else if (auto* group = dynamic_cast<TBoolGrupItem*>(found)) {
        group->setValue(!group->value());
    } else {
        WarningBeep();
        return;
    }
    ReportChange("Enable/Disable KSSL support");
    FillKsslFolder(nullptr);
}

void TProjectTree::ToggleStateOf(TTreeItem& item) {
    if (IsFrozen() || m_project == nullptr || item.node == nullptr) {
        return;
    }
    // The toggles below act on the focused node, so the clicked row has to take the focus before
    // they run.
    if (m_focused != &item) {
        SetFocusedItem(&item);
    }
    TPrjNode& node = *item.node;
    switch (EditedKindOf(node)) {
    case 0:
        // Folder type 11 is the KSSL folder; the state icon of other folders does nothing.
        if (node.FolderType() == 11) {
            ToggleKsslSupport();
        }
        return;
    case 1:
        // For configurations and CPU beans the click chooses rather than toggles: the clicked one
        // becomes the active configuration or the target CPU.
        m_project->SelectActiveConfiguration(dynamic_cast<TConfiguration*>(&node));
        return;
    case 2:
        if (!IsPlaceholder(node)) {
            m_project->SelectTargetCpu(dynamic_cast<TComp*>(&node));
        }
        return;
    case 4:
        ToggleBeanEnabled(false);
        return;
    case 5:
    case 6:
    case 7:
        ToggleItemSelection(false);
        return;
    case 11:
        if (IsPlainUserModule(node)) {
            ToggleProgramEnabled(false);
        }
        return;
    default:
        return;
    }
}

// --- editor drops ----------------------------------------------------------------------------

std::string TProjectTree::GetCallText(bool& asLine) const {
    // Builds the text from the focused row. asLine works both ways: on entry it asks for a closing
    // ";", and the assembler branch sets it, as an instruction needs a line of its own. Rows that
    // are no method, event or KSSL row give an empty text.
    const TTreeItem* item = m_focused;
    if (item == nullptr || item->node == nullptr) {
        return {};
    }
    const TKS_Sts* sts = StatusRecord();
    const TCompilerDesc* compiler = sts != nullptr ? sts->Compiler : nullptr;
    const bool assembler = compiler != nullptr && compiler->Language == "ASM";
    const std::string separator = compiler != nullptr ? compiler->ModuleSeparator : std::string();
    const int kind = EditedKindOf(*item->node);
    const auto* comp = dynamic_cast<const TComp*>(item->node->DetailBean());
    std::string prefix;
    std::string name;
    if (kind == 8) {
        if (assembler) {
            return {};
        }
        std::string text;
        // A flagged KSSL row is written as an argument of "KSSL(...)" after its parent's text.
        // Other rows become a call with one "..." per parameter: two parameters give "Name( ...,
        // ... )", none gives "Name()".
        if (item->node->KindFlag() && item->parent != nullptr) {
            text = "KSSL(" + item->parent->text + ", " + item->text + ", ...)";
        } else {
            text = item->text + "(";
            for (int i = 0; i < item->paramCount; ++i) {
                text += i + 1 < item->paramCount ? " ...," : " ... ";
            }
            text += ")";
        }
        return asLine ? text + ";" : text;
    }
    if (comp == nullptr || (kind != 6 && kind != 7)) {
        return {};
    }
    if (kind == 6) {
        name = item->text;
        const auto* bean = dynamic_cast<const TBean*>(comp);
        if (bean == nullptr || !bean->NoModulePrefix()) {
            prefix = comp->GetName() + separator;
        }
    } else {
        name = comp->GetEventHandlerName(item->node->DetailIndex());
        // With "_" as the separator, the handler name is used without the event module in front of
        // it.
        if (separator != "_") {
            prefix = comp->GetEventModuleName() + separator;
        }
    }
    if (assembler) {
        // Puts a tab between instruction and operand: "JSR" gets one appended, while in "JSR " the
        // first blank turns into the tab. Either way the result is a tab, "JSR", a tab and the
        // name.
        std::string instruction = compiler->CallInstruction;
        const std::size_t blank = instruction.find(' ');
        if (blank == std::string::npos) {
            instruction += '\t';
        } else {
            instruction[blank] = '\t';
        }
        asLine = true;
        return "\t" + instruction + prefix + name;
    }
    std::string text = prefix + name + "()";
    // Parameters are added only for methods and only when the option is on. If the method item
    // cannot be found, the plain "()" built above remains.
    if (kind == 6 && ProgramOptions().DragNDropMethodWithParams) {
        const auto* bean = dynamic_cast<const TBean*>(comp);
        const auto* method = bean != nullptr
                                 ? dynamic_cast<const TMthdItem*>(FindBeanMethod(
                                       bean, bean->GetMethodName(item->node->DetailIndex())))
                                 : nullptr;
        if (method != nullptr) {
            text = MethodDropText(method->getPrototype(), method->isDeclared(), prefix + name);
        }
    }
    return asLine ? text + ";" : text;
}

// For the prototype "void Put(int b);" and the call "X_Put", a declared method gives "void Put(int
// b)" and any other gives "X_Put(int b)".
std::string MethodDropText(std::string_view prototype, bool declared, std::string_view call) {
    std::string_view text = TrimText(prototype);
    if (declared) {
        if (text.ends_with(';')) {
            text.remove_suffix(1);
        }
        return std::string(TrimText(text));
    }
    // Takes the first "(" and the last ")", so a parameter list with inner parentheses, such as a
    // function pointer, stays whole. If either is missing or they are in the wrong order, the call
    // gets "()".
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::string(call) + "()";
    }
    const std::string_view parameters = text.substr(open, close + 1 - open);
    return std::string(call) +
           (parameters == "(void)" ? std::string("()") : std::string(parameters));
}

// A press in the indent asks for the assembler step whatever the compiler. Elsewhere Shift asks
// for it, and only when a compiler is set whose language is not already assembler.
bool TProjectTree::UseAssemblerStep(bool shiftHeld) const {
    if (m_lastPart == TItemPart::Indent) {
        return true;
    }
    const TKS_Sts* sts = StatusRecord();
    const TCompilerDesc* compiler = sts != nullptr ? sts->Compiler : nullptr;
    return shiftHeld && compiler != nullptr && compiler->Language != "ASM";
}

// --- drag and drop ---------------------------------------------------------------------------

bool TProjectTree::PrepareDrag() {
    // Allows a drag only when all selected rows are of one kind. m_dragKind starts at NoDrag,
    // takes the first row's kind and turns to BadDrag at the first row that differs, has no node,
    // or is inherited without its owner selected. An empty selection stays at NoDrag and is
    // refused too.
    m_dragKind = NoDrag;
    const auto selected = [&](const TPrjNode* node) {
        return std::any_of(m_selection.begin(), m_selection.end(),
                           [&](const TTreeItem* item) { return item->node == node; });
    };
    for (const TTreeItem* item : m_selection) {
        if (item->node == nullptr) {
            m_dragKind = BadDrag;
            break;
        }
        const int kind = EditedKindOf(*item->node);
        if (m_dragKind != NoDrag && m_dragKind != kind) {
            m_dragKind = BadDrag;
            break;
        }
        if (IsInherited(*item->node) && !selected(TBean::GetItemBean(item->node->InheritItem()))) {
            m_dragKind = BadDrag;
            break;
        }
        m_dragKind = kind;
    }
    if (m_dragKind == NoDrag || m_dragKind == BadDrag) {
        return false;
    }
    m_hint.clear();
    View().ShowHint({});
    return true;
}

// A node accepts nodes of its own kind, which means placing them next to it; init code, method,
// event and KSSL rows have no order to change. A folder accepts the kind that its group holds.
bool TProjectTree::CanDropOn(const TTreeItem& item) const {
    if (item.node == nullptr || m_dragKind == NoDrag || m_dragKind == BadDrag) {
        return false;
    }
    const int kind = EditedKindOf(*item.node);
    if (kind != 0) {
        return kind == m_dragKind && kind != 8 && kind != 5 && kind != 6 && kind != 7;
    }
    const int group = item.node->FolderType();
    if (group > 12) {
        throw std::runtime_error("Error in FolderType");
    }
    // These groups are refused by number before the comparison below: KindOfGroup gives 0 for
    // groups that accept no drop, and 0 is also the drag kind of dragged folders.
    if (group == 3 || group == 11 || group == 12) {
        return false;
    }
    return KindOfGroup(group) == m_dragKind;
}

// Works out two places for the move: insertAt among the rows of the new parent, and listPos in the
// project's list. They can differ, because the list runs across all folders of the kind.
bool TProjectTree::Drop(TTreeItem& target) {
    if (m_project == nullptr || !CanDropOn(target)) {
        return false;
    }
    TTreeItem* parent = nullptr;
    std::size_t insertAt = 0;
    int listPos = 0;
    int listKind = m_dragKind;
    if (EditedKindOf(*target.node) == 0) {
        parent = &target;
        // On a folder the nodes go behind the user folders at its top, so sub-folders stay first,
        // while in the project's list they go to the front.
        while (insertAt < target.children.size() && target.children[insertAt]->node != nullptr &&
               IsUserFolder(*target.children[insertAt]->node)) {
            ++insertAt;
        }
        listKind = KindOfGroup(target.node->FolderType());
    } else {
        parent = target.parent;
        // Rows below a bean belong to that bean and not to a folder, so nothing can be inserted
        // among them.
        if (parent == nullptr || parent->node == nullptr || EditedKindOf(*parent->node) == 2 ||
            EditedKindOf(*parent->node) == 4) {
            WarningBeep();
            return false;
        }
        // Dragged upwards the nodes go before the target, downwards after it.
        const std::vector<TTreeItem*> order = AllItems();
        const auto position = [&](const TTreeItem* item) {
            return std::find(order.begin(), order.end(), item) - order.begin();
        };
        // The focused row stands for the whole selection. With the target at index 2, a drag from
        // below inserts at 2 and a drag from above at 3; listPos is shifted in the same way.
        const bool before = m_focused != nullptr && position(m_focused) >= position(&target);
        insertAt = static_cast<std::size_t>(target.Index()) + (before ? 0 : 1);
        listKind = KindOfGroup(parent->node->FolderType());
        const auto& list = m_project->NodeList(listKind);
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const auto& entry) { return entry.get() == target.node; });
        listPos = static_cast<int>(at - list.begin()) + (before ? 0 : 1);
    }
    // An empty name, as under a fixed group, takes the moved nodes out of the user folder they
    // were in.
    const std::string folderName =
        parent->node != nullptr && IsUserFolder(*parent->node) ? parent->text : std::string();
    MoveSelectionTo(parent, insertAt, listKind, listPos, folderName);
    ReportChange("Drag`n`drop in project manager");
    View().ItemsReset();
    return true;
}

// Moves each selected node in the project's list and its row in the tree, keeping the selection
// order. Inherited beans are skipped, and so is a folder dropped on itself, which cannot become
// its own child.
void TProjectTree::MoveSelectionTo(TTreeItem* parent, std::size_t insertAt, int listKind,
                                   int listPos, const std::string& folderName) {
    for (TTreeItem* item : std::vector<TTreeItem*>(m_selection)) {
        if (item->node == nullptr || IsInherited(*item->node) || item == parent) {
            continue;
        }
        const auto& list = m_project->NodeList(listKind);
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const auto& entry) { return entry.get() == item->node; });
        if (at != list.end()) {
            // The position is counted without the node being moved. In [A, B, C] with A going
            // behind C, listPos is 3; A stands at 0, before it, so the position drops to 2 and the
            // result is [B, C, A]. The increment afterwards puts the next node behind this one.
            if (at - list.begin() < listPos) {
                --listPos;
            }
            m_project->MoveNode(*item->node, listPos);
            ++listPos;
        }
        // Take the item out of its place and put it in at the insertion index.
        auto& from = ChildrenOf(item->parent);
        const auto it = std::find_if(from.begin(), from.end(),
                                     [&](const auto& child) { return child.get() == item; });
        if (it == from.end()) {
            continue;
        }
        const auto previous = static_cast<std::size_t>(it - from.begin());
        // Only ownership moves and the row keeps its address, so m_focused and m_selection stay
        // valid during the move.
        std::unique_ptr<TTreeItem> owned = std::move(*it);
        from.erase(it);
        // Taking the row out shifts the later siblings up by one. The insertion index follows only
        // if the row came from the same parent and stood before that index.
        if (item->parent == parent && previous < insertAt) {
            --insertAt;
        }
        owned->parent = parent;
        auto& to = ChildrenOf(parent);
        insertAt = std::min(insertAt, to.size());
        to.insert(to.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(owned));
        ++insertAt;
        item->node->SetUserFolderName(folderName);
    }
}

// --- mouse and hints -------------------------------------------------------------------------

// On a small screen a window opened later (the editor, the CPU package) can cover the whole
// inspector; a click on a bean shows its properties there, so the inspector comes over the others,
// the focus staying in the panel for the keys the user presses next.
void TProjectTree::RaiseInspectorOfClickedBean(const TTreeItem& item, TItemPart part) {
    if (item.node == nullptr ||
        (part != TItemPart::Text && part != TItemPart::Gap && part != TItemPart::Icon)) {
        return;
    }
    // Only CPU beans and beans bring the inspector forward. The presses on the state icon and the
    // indent were already sorted out above.
    const int kind = EditedKindOf(*item.node);
    if (kind == 2 || kind == 4) {
        InspectorWindow().RaiseShown();
    }
}

void TProjectTree::MouseDown(TTreeItem* item, TItemPart part, bool doubleClick, bool ctrlOrShift) {
    // The destructor clears the flag on every way out of MouseDown, early returns and exceptions
    // included.
    struct TNavigation {
        bool& flag;
        ~TNavigation() { flag = false; }
    } navigation{m_userNavigation};
    m_userNavigation = true;
    // With Ctrl or Shift the press only changes the selection, so the last part and the current
    // popup keep their values.
    if (ctrlOrShift) {
        return;
    }
    m_lastPart = part;
    const bool noItem = item == nullptr || part == TItemPart::Indent ||
                        part == TItemPart::RightOfText || part == TItemPart::NoItem;
    m_currentPopup = GetPopupFor(item != nullptr ? item->node : nullptr, noItem, false);
    if (item == nullptr) {
        return;
    }
    if (!doubleClick) {
        RaiseInspectorOfClickedBean(*item, part);
        return;
    }
    // A double click on the state icon toggles and ends here, so the menu's default command does
    // not run as well.
    if (part == TItemPart::StateIcon) {
        if (!IsFrozen()) {
            ToggleStateOf(*item);
        }
        return;
    }
    if ((part == TItemPart::Text || part == TItemPart::Gap || part == TItemPart::Icon) &&
        m_currentPopup >= 0 && RunDefaultCommand) {
        // The default command acts on the focused node, so the pressed row must be focused first.
        if (item != m_focused) {
            SetFocusedItem(item);
        }
        (void)RunDefaultCommand(m_currentPopup);
    }
}

namespace {

// Indexed by the shown image minus TCompImage::DontWrite, so the order must follow the image
// constants from DontWrite to AlwaysWrite. Each text ends in "Bean: " because HintFor puts the
// component's hint behind it.
constexpr std::array<std::string_view, 4> ModuleStateSentences = {
    "The bean is enabled, but the bean module is not generated.\rBean: ",
    "The bean is enabled and the bean module is generated, the user changes in the bean module "
    "are maintained.\rBean: ",
    "The bean is enabled, but the bean module was changed by the user. The user changes are "
    "maintained unless the generated code is changed.\rBean: ",
    "The bean is enabled and the bean module is always generated.\rBean: ",
};

// Uses the bean's description if it has one, else a sentence made from name and type; a CPU also
// names its selected variant. Level, template and the inheriting property follow as extra lines
// where they apply.
std::string ComponentHint(const TComp& comp) {
    std::string hint;
    const auto* cpu = dynamic_cast<const TCpu*>(&comp);
    const std::string& description = comp.Description();
    if (cpu != nullptr) {
        const std::string variant =
            ", currently selected CPU variant: " + Quoted(cpu->GetVariantName()) + ".";
        hint = !description.empty()
                   ? description + "\rCpu bean " + Quoted(comp.GetTypeName()) + variant
                   : "Cpu " + Quoted(comp.GetName()) + " of type " + Quoted(comp.GetTypeName()) +
                         variant;
    } else {
        hint = !description.empty()
                   ? description
                   : "Bean " + Quoted(comp.GetName()) + " of type " + Quoted(comp.GetTypeName());
    }
    if (const auto* bean = dynamic_cast<const TBean*>(&comp)) {
        if (!bean->BeanLevel().empty()) {
            hint += "\rBean Level: " + bean->BeanLevel();
        }
        if (!bean->TemplateName().empty()) {
            hint += "\r\nTemplate: " + bean->TemplateName() + " of bean: " + comp.GetTypeName();
        }
    }
    if (const TInspItem* inherit = comp.InheritItem()) {
        hint += "\rInherited bean through property " + Quoted(inherit->itemName()) +
                ", item description: " + inherit->getNameHint();
    }
    return hint;
}

} // namespace

// Gives a hint for the text, gap, icon and state icon of a row. During a drag it is empty, which
// keeps hints from covering the drop target.
std::string TProjectTree::HintFor(const TTreeItem* item, TItemPart part) const {
    if (item == nullptr || item->node == nullptr || m_dragKind != NoDrag ||
        (part != TItemPart::Text && part != TItemPart::Gap && part != TItemPart::Icon &&
         part != TItemPart::StateIcon)) {
        return {};
    }
    const TPrjNode& node = *item->node;
    const int kind = EditedKindOf(node);
    if (kind == 8 || (kind == 0 && node.FolderType() == 12)) {
        // The tag is an index into m_ksslHints, and -1 on rows without a hint. Testing both ends
        // also covers a tag beyond the current list.
        return item->tag >= 0 && item->tag < static_cast<int>(m_ksslHints.size())
                   ? m_ksslHints[static_cast<std::size_t>(item->tag)]
                   : std::string();
    }
    const auto* comp = dynamic_cast<const TComp*>(&node);
    if ((kind == 2 || kind == 4) && comp != nullptr) {
        std::string hint = ComponentHint(*comp);
        const std::uint8_t image = node.GetShownImageIndex();
        if (part == TItemPart::StateIcon && kind == 4 && image >= TCompImage::DontWrite &&
            image <= TCompImage::AlwaysWrite) {
            hint = std::string(ModuleStateSentences[image - TCompImage::DontWrite]) + hint;
        }
        return hint;
    }
    const auto* owner = dynamic_cast<const TComp*>(node.DetailBean());
    switch (kind) {
    case 5: {
        const auto* bean = dynamic_cast<const TBean*>(owner);
        const int index = node.DetailIndex();
        if (bean == nullptr || index < 0 ||
            index >= static_cast<int>(bean->InitCodeItems().size())) {
            return {};
        }
        bool html = false;
        // getShowHint also sets html through its parameter, so it has to finish before the prefix
        // is chosen in the return statement below.
        const std::string text =
            bean->InitCodeItems()[static_cast<std::size_t>(index)]->getShowHint(html);
        return (html ? "<HTML>" : "") + std::string("Init.Code: ") + text;
    }
    case 6:
        return owner != nullptr ? owner->GetMethodHint(node.DetailIndex()) : std::string();
    case 7:
        return owner != nullptr ? owner->GetEventHint(node.DetailIndex()) : std::string();
    case 11:
    case 12:
    case 13:
    case 14: {
        const auto* program = dynamic_cast<const TProgram*>(&node);
        return program != nullptr ? program->GetHint() : std::string();
    }
    case 15: {
        const auto* document = dynamic_cast<const TDocumentation*>(&node);
        const bool generated = document != nullptr && document->IsGenerated();
        return (generated ? "Generated documentation: "
                          : "User documentation attached to the project: ") +
               node.GetName();
    }
    default:
        return {};
    }
}

// The view is called only when the text changes, not on each mouse move. PrepareDrag empties
// m_hint along with the shown hint, so the same hint can appear again once the drag has ended.
void TProjectTree::MouseMove(const TTreeItem* item, TItemPart part) {
    const std::string hint = HintFor(item, part);
    if (hint != m_hint) {
        m_hint = hint;
        View().ShowHint(m_hint);
    }
}

} // namespace ds
