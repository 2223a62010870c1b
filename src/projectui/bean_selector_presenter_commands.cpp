// The bean selector's commands: the context menus and their default items, adding beans to the
// project, deleting templates, the peripheral menu, help, quick help and the rows' hints.

#include "projectui/bean_selector_presenter.h"

#include "projectui/bean_selector_presenter_internal.h"

#include "environment/catalogue.h"
#include "environment/saved_descr.h"
#include "foundation/ascii.h"
#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"

#include <exception>
#include <functional>

namespace ds {

// --- commands ------------------------------------------------------------------------------

TSelectorMenu TBeanSelectorPresenter::MenuFor(const TSelectorNode* node) const {
    // Whether a row has children decides first, its kind second. A filled CPU row gets a folder
    // menu, while the same row without children gets the bean menu. A bean row gets the bean menu
    // either way, since ShowSupportedCpus can hang CPU rows under it.
    if (node == nullptr) {
        return TSelectorMenu::None;
    }
    if (!node->children.empty() && node->kind != TSelectorNodeKind::Bean) {
        if (node->kind == TSelectorNodeKind::Cpu) {
            const std::string target = m_host.TargetCpuName();
            // All three conditions are needed: the target CPU's row is the first top-level row and
            // its text is the target's name plus the suffix. The same CPU listed elsewhere in the
            // tree gets the ordinary CPU folder menu.
            if (node->parent == &m_root && node->IndexInParent() == 0 && !target.empty() &&
                node->text == target + std::string(SelectedCpuSuffix)) {
                return TSelectorMenu::ProjectTree;
            }
            return TSelectorMenu::CpuFolder;
        }
        if (node->kind == TSelectorNodeKind::Peripheral ||
            node->kind == TSelectorNodeKind::PeripheralMode) {
            return TSelectorMenu::PrphFolder;
        }
        return TSelectorMenu::Folder;
    }
    if (node->kind == TSelectorNodeKind::Bean || node->kind == TSelectorNodeKind::Cpu) {
        return TSelectorMenu::Bean;
    }
    // Only rows without children get this far. A method, or a top-level row that is neither bean
    // nor CPU, has nothing to add and so gets no menu.
    if (node->kind == TSelectorNodeKind::KsslMethod || node->parent == &m_root) {
        return TSelectorMenu::None;
    }
    // What is left is a childless row below the top level, such as a peripheral without beans. It
    // gets the bean menu, and AddFocused still decides whether anything is added.
    return TSelectorMenu::Bean;
}

// The host returns false when there is no project tree; nothing is shown then, so the result is
// dropped.
void TBeanSelectorPresenter::ShowProjectTreeMenu(int x, int y) {
    (void)m_host.ShowTargetCpuMenu(x, y);
}

// The focused row is not tested here: the caller must make sure the key was pressed on the target
// CPU's row. With run false the call only asks whether the shortcut exists.
bool TBeanSelectorPresenter::RunProjectTreeShortcut(std::string_view shortcut, bool run) {
    return m_host.RunTargetCpuShortcut(shortcut, run);
}

// The action follows from MenuFor, so the default and the context menu agree on what a row is.
// MenuFor returns None for a null node, which is why the later cases may dereference it.
void TBeanSelectorPresenter::DefaultAction(TSelectorNode* node) {
    switch (MenuFor(node)) {
    case TSelectorMenu::None:
        m_host.WarningBeep();
        return;
    case TSelectorMenu::ProjectTree:
        if (!m_host.RunTargetCpuDefault()) {
            m_host.WarningBeep();
        }
        return;
    case TSelectorMenu::Folder:
    case TSelectorMenu::CpuFolder:
    case TSelectorMenu::PrphFolder:
        SetExpanded(*node, !node->expanded);
        m_view.ShowTree();
        return;
    case TSelectorMenu::Bean:
        // AddFocused does not look at the frozen state itself, so it has to be tested before the
        // call.
        if (m_host.Frozen()) {
            m_host.WarningBeep();
            return;
        }
        // AddFocused works on the focused row and takes no argument, so the focus must move first.
        if (node != m_focused) {
            Focus(node);
        }
        AddFocused();
        return;
    }
}

// Repeats the row conditions of AddFocused and adds the frozen test; keep the two in step. The
// placeholder row is not excluded here, but AddFocused ignores it.
bool TBeanSelectorPresenter::CanAdd() const {
    const TSelectorNode* node = m_focused;
    return node != nullptr && !m_host.Frozen() &&
           (node->children.empty() || node->kind == TSelectorNodeKind::Bean ||
            node->kind == TSelectorNodeKind::Cpu) &&
           node->kind != TSelectorNodeKind::KsslMethod;
}

void TBeanSelectorPresenter::AddFocused() {
    TSelectorNode* node = m_focused;
    if (node == nullptr || node->IsPlaceholder() ||
        !(node->children.empty() || node->kind == TSelectorNodeKind::Bean ||
          node->kind == TSelectorNodeKind::Cpu) ||
        node->kind == TSelectorNodeKind::KsslMethod) {
        return;
    }
    bool autoConnect = m_host.AutoConnectBean();
    std::string peripheral;
    // A template row reads "Name [Bean]"; the host is given just "Name".
    std::string typeName = CutTemplateSuffix(node->text);
    // The mode the tree was built in counts here, not the selected one, because the rows being
    // walked belong to the built tree. In the other modes no peripheral is passed on.
    if (m_builtMode == TSelectorMode::OnChip) {
        const TSelectorNode* top = node;
        while (top->parent != nullptr && top->parent != &m_root) {
            top = top->parent;
        }
        // Climbs from the row's parent, so depth 3 is tried before depth 2, and the first name
        // that is not empty is kept. The closest peripheral or mode row above the bean therefore
        // wins over the one further up.
        for (const TSelectorNode* p = node->parent; p != nullptr && p != &m_root; p = p->parent) {
            const int depth = p->Depth();
            if ((depth == 2 || depth == 3) && peripheral.empty()) {
                peripheral = GetPeripheralName(*p);
            }
        }
        // The row belongs to the target CPU when its topmost ancestor is the first top-level row
        // and that row does not have a folder image.
        const bool underTarget =
            !m_root.children.empty() && top == m_root.children.front().get() && !top->IsFolder();
        if (underTarget) {
            autoConnect = true;
            // The top row's text carries the target CPU suffix, which CutTemplateSuffix does not
            // remove, so the type name comes from the host.
            if (node == top) {
                typeName = m_host.TargetCpuName();
            }
        } else {
            // The peripherals found above belong to some other CPU's rows, not the target's, so
            // none is assigned and the user's auto-connect setting stays in force.
            peripheral.clear();
        }
    }
    // A failed add ends in a message box and goes no further. AddAllBeans relies on this to carry
    // on with the next row after one bean is refused.
    try {
        m_host.AddBean(typeName, peripheral, autoConnect);
    } catch (const std::exception& e) {
        ShowMessageBox(0x60, e.what());
    }
}

bool TBeanSelectorPresenter::IsTemplateNode(const TSelectorNode* node) const {
    return node != nullptr && node->isTemplate;
}

void TBeanSelectorPresenter::DeleteFocusedTemplate() {
    TSelectorNode* node = m_focused;
    if (!IsTemplateNode(node)) {
        return;
    }
    const std::string question =
        "Are you sure? Do you really want to delete template " + node->text + ".";
    if (ShowMessageBox(0x304, question) != ModalYes) {
        return;
    }
    std::string name = node->text;
    // Cuts at the first " [", so "Foo [Bar]" gives the file name "Foo".
    const auto at = name.find(" [");
    if (at != std::string::npos) {
        name.resize(at);
    }
    // Only the user's own copy is deleted: the installation tree is never written, so a
    // template that exists only there cannot be deleted from here.
    if (!m_host.RemoveUserTemplateFile("Templts\\" + name + ".cpu") &&
        !m_host.RemoveUserTemplateFile("Templts\\" + name + ".dev")) {
        // The ".dev" file is tried only when no ".cpu" file was removed, so one call deletes at
        // most one file. Reaching this point means neither was there, and the tree stays as it is.
        m_host.WarningBeep();
        return;
    }
    // Cleared before the rescan so that afterwards it tells whether the tree was already rebuilt
    // on the way. A modal presenter does not register for catalogue changes, so it depends on the
    // explicit RebuildTree below.
    m_rebuilt = false;
    // Taken as text before the rescan, because a rebuild replaces the rows and leaves node
    // dangling. The parent is selected afterwards since the template's own row will be gone; for a
    // top-level row the path is empty.
    const std::string parentPath =
        node->parent != nullptr && node->parent != &m_root ? PathOf(*node->parent) : std::string();
    m_host.RescanTemplates();
    if (!m_rebuilt) {
        RebuildTree();
    }
    SelectByPath(parentPath);
}

void TBeanSelectorPresenter::Update() {
    m_host.BeginBusy("Updating List of Beans");
    try {
        // The focus is kept as a path, not a pointer, because the rows do not outlive the rebuild.
        const std::string path = m_focused != nullptr ? PathOf(*m_focused) : std::string();
        m_rebuilt = false;
        m_host.ScanInstalledBeans();
        m_host.RescanTemplates();
        if (!m_rebuilt) {
            RebuildTree();
        }
        SelectByPath(path);
    } catch (...) {
        // The busy state is ended on the failure path too, before the exception goes on to the
        // caller.
        m_host.EndBusy();
        throw;
    }
    m_host.EndBusy();
}

void TBeanSelectorPresenter::AddAllBeans() {
    TSelectorNode* start = m_focused;
    if (start == nullptr) {
        return;
    }
    // The two answers give three outcomes: No adds beans only, Yes then Yes adds both, Yes then No
    // adds templates only. The second question is not asked after a No, as beans are then implied.
    const bool templates = ShowMessageBox(0x304, "Add also templates?") == ModalYes;
    const bool templatesOnly = templates && ShowMessageBox(0x304, "Add also beans?") != ModalYes;
    // The subtree is listed in full before anything is added, each row ahead of its children,
    // starting with the focused row itself.
    std::vector<TSelectorNode*> walk;
    std::function<void(TSelectorNode&)> collect = [&](TSelectorNode& node) {
        walk.push_back(&node);
        for (auto& child : node.children) {
            collect(*child);
        }
    };
    collect(*start);
    // Project changes would rebuild the tree under the walk; the lock holds the rows.
    UpdateLock(false);
    try {
        // Rows of kind Other are let through, but those with children, such as a filled "All
        // Chips", are then turned away by AddFocused.
        for (TSelectorNode* node : walk) {
            if ((node->kind != TSelectorNodeKind::Bean && node->kind != TSelectorNodeKind::Cpu &&
                 node->kind != TSelectorNodeKind::Other) ||
                node->IsPlaceholder()) {
                continue;
            }
            // A template row is skipped when templates were declined, a bean or CPU row when only
            // templates are wanted.
            if (node->isTemplate ? !templates : templatesOnly) {
                continue;
            }
            FocusNode(node, true);
            AddFocused();
        }
    } catch (...) {
        // The lock must be released on failure as well, or its count would stay raised and hold
        // back later rebuilds. Releasing the last level rebuilds the tree, so the pointers in walk
        // must not be used after it.
        UpdateLock(true);
        throw;
    }
    UpdateLock(true);
}

void TBeanSelectorPresenter::ShowSupportedCpus() {
    TSelectorNode* node = m_focused;
    // A row that already has children is left alone, so running the command twice does not add the
    // CPUs a second time.
    if (node == nullptr || !node->children.empty()) {
        return;
    }
    const std::string name = CutTemplateSuffix(node->text);
    const TSavedCompDescr* descr = FindInstalledBean(name);
    if (descr == nullptr) {
        return;
    }
    m_host.BeginBusy("?Supported CPUs");
    try {
        std::vector<std::string> candidates;
        // A bean with peripheral families is looked up under one name per family: "Foo" with
        // families "A" and "B" gives "Foo_A" and "Foo_B". Without families the row's text is the
        // only candidate.
        if (descr->PeripheralFamilies) {
            for (const auto& family : *descr->PeripheralFamilies) {
                candidates.push_back(name + "_" + family);
            }
        } else {
            candidates.push_back(node->text);
        }
        const auto& cpus = CatalogueOrEmpty(Catalogue().InstalledCpus);
        for (auto cpu = cpus.rbegin(); cpu != cpus.rend(); ++cpu) {
            const auto devices = m_host.DeviceTable(cpu->Name);
            // A CPU without a device table cannot be searched, and one without a description has
            // no icon name for the row created below.
            if (!devices || !cpu->Descr) {
                continue;
            }
            bool found = false;
            // The search stops at the first device with a match, so a CPU gets one row however
            // many of its devices name the bean. The "*" entry is not searched.
            for (auto device = devices->rbegin(); device != devices->rend() && !found; ++device) {
                if (*device == "*") {
                    continue;
                }
                for (const auto& entry : m_host.DeviceBeans(cpu->Name, *device)) {
                    found = found || HasKeyword(candidates, entry.Bean);
                }
            }
            if (found) {
                Append(*node,
                       NewNode(TSelectorNodeKind::Cpu, cpu->Name,
                               m_host.BeanImageIndex("CPUs\\", cpu->Descr->IconName)),
                       false);
            }
        }
        // The row is opened only if a CPU was found; otherwise it stays a plain childless row.
        node->expanded = !node->children.empty();
        m_view.ShowTree();
    } catch (...) {
        m_host.EndBusy();
        throw;
    }
    m_host.EndBusy();
}

// Without a target CPU the default state is returned: hidden, no names, all six commands disabled.
TPrphMenuState TBeanSelectorPresenter::PeripheralMenu() const {
    TPrphMenuState state;
    const std::string target = m_host.TargetCpuName();
    if (target.empty()) {
        return state;
    }
    const TSelectorNode* top = m_focused;
    // Climbs to the top-level row above the focus; with no focus it stays null and the test below
    // fails.
    while (top != nullptr && top->parent != nullptr && top->parent != &m_root) {
        top = top->parent;
    }
    // The " (" after the name keeps a longer name from matching: target "X1" accepts "X1 (selected
    // target CPU)" but not "X10 (...)".
    if (top != nullptr && top->parent == &m_root && StartsText(target + " (", top->text)) {
        state.shown = true;
        state.peripheral = GetPeripheralName(*m_focused);
        // When the host resolves no device name, the peripheral's own name is tried as the device.
        // If that is no device either, the name is cleared below and the five device commands stay
        // disabled.
        state.device = m_host.ResolveDeviceName(state.peripheral);
        if (state.device.empty()) {
            state.device = state.peripheral;
        }
        if (m_host.IsDevice(state.device)) {
            for (const auto command :
                 {TPrphCommand::ShowStructure, TPrphCommand::Rename, TPrphCommand::ShowUsage,
                  TPrphCommand::ShowInitialization, TPrphCommand::BlockDiagram}) {
                state.enabled[static_cast<std::size_t>(command)] =
                    m_host.PeripheralCommandEnabled(command, state.device, state.peripheral);
            }
        } else {
            state.device.clear();
        }
    }
    // The PDF search is asked about in every case with a target CPU, even outside its rows, where
    // both names are still empty. It needs no valid device, unlike the other five.
    state.enabled[static_cast<std::size_t>(TPrphCommand::SearchPdf)] =
        m_host.PeripheralCommandEnabled(TPrphCommand::SearchPdf, state.device, state.peripheral);
    return state;
}

// The state is worked out afresh, so a command runs only if it is enabled for the row focused now,
// not for the one focused when the menu was opened.
void TBeanSelectorPresenter::RunPeripheralCommand(TPrphCommand command) {
    const TPrphMenuState state = PeripheralMenu();
    if (!state.enabled[static_cast<std::size_t>(command)]) {
        return;
    }
    m_host.RunPeripheralCommand(command, state.device, state.peripheral);
}

void TBeanSelectorPresenter::HelpOnBean() {
    if (m_focused == nullptr) {
        m_host.WarningBeep();
        return;
    }
    // The node's text loses its template and target-CPU suffixes as the quick help does.
    std::string name = CutTemplateSuffix(m_focused->text);
    // The suffix is 22 characters long, so the size test makes sure at least one character of the
    // name remains.
    if (name.size() > 22 && EndsText(SelectedCpuSuffix, name)) {
        name.resize(name.size() - SelectedCpuSuffix.size());
    }
    const auto& catalogue = Catalogue();
    bool shown = false;
    // The first list that knows the name wins: CPUs, beans, CPU templates, bean templates. For a
    // template the host gets the base device as the type and the template's name separately.
    if (FindDescr(catalogue.InstalledCpus, name) != nullptr) {
        shown = m_host.ShowBeanHelp("CPUs\\", name, {});
    } else if (FindDescr(catalogue.InstalledBeans, name) != nullptr) {
        shown = m_host.ShowBeanHelp("Beans\\", name, {});
    } else if (const auto* t = FindDescr(catalogue.CpuTemplates, name)) {
        shown = m_host.ShowBeanHelp("CPUs\\", t->BaseDevice, name);
    } else if (const auto* b = FindDescr(catalogue.BeanTemplates, name)) {
        shown = m_host.ShowBeanHelp("Beans\\", b->BaseDevice, name);
    }
    // One beep covers both failures: a name found in no list, and a known name without a help
    // page.
    if (!shown) {
        m_host.WarningBeep();
    }
}

void TBeanSelectorPresenter::HelpOnSelector() {
    m_host.ShowHelpTopic("BeanSelector");
}

std::string TBeanSelectorPresenter::FolderHelpPage(const TSelectorNode& node) {
    const auto& catalogue = Catalogue();
    std::string value;
    switch (node.kind) {
    case TSelectorNodeKind::KsslFolder:
    case TSelectorNodeKind::KsslMethod: {
        // Both climbs start at the parent and stop at the nearest row of the wanted kind. If
        // either row is missing there is no page, as the file name needs the family and the
        // peripheral.
        const TSelectorNode* prph = node.parent;
        while (prph != nullptr && prph->kind != TSelectorNodeKind::Peripheral) {
            prph = prph->parent;
        }
        const TSelectorNode* cpuNode = node.parent;
        while (cpuNode != nullptr && cpuNode->kind != TSelectorNodeKind::Cpu) {
            cpuNode = cpuNode->parent;
        }
        if (prph == nullptr || cpuNode == nullptr) {
            return {};
        }
        std::string cpuName = cpuNode->text;
        // The first top-level CPU row carries the target suffix in its text, so the plain name is
        // taken from the host before it is resolved to a CPU and family.
        if (cpuNode->parent == &m_root && cpuNode->IndexInParent() == 0 &&
            !m_host.TargetCpuName().empty()) {
            cpuName = m_host.TargetCpuName();
        }
        std::string cpu;
        std::string family;
        ResolveCpuAndFamily(cpuName, cpu, family);
        const std::string name = GetPeripheralName(*prph);
        std::string page = m_host.BuildQuickHelpPage("KSSL - " + family + " - " + name, {},
                                                     "KSSL\\" + family + "\\DOCs\\" + name, {});
        // A method shares its folder's page and adds its own name as the fragment. An empty page
        // stays empty, so that "no page" is still recognised.
        if (!page.empty() && node.kind == TSelectorNodeKind::KsslMethod) {
            page += "#" + node.text;
        }
        return page;
    }
    case TSelectorNodeKind::Peripheral:
    case TSelectorNodeKind::PeripheralMode:
        if (node.hint.empty()) {
            return {};
        }
        return m_host.BuildQuickHelpPage(
            (node.kind == TSelectorNodeKind::Peripheral ? "Peripheral " : "Peripheral mode ") +
                node.text,
            node.hint, {}, {});
    case TSelectorNodeKind::CategoryFolder: {
        std::string path = PathOf(node);
        // CPU categories are stored under "CPU-", while the tree shows them below "All Chips". The
        // prefix is 10 characters long, so "All Chips-Foo-Bar" is looked up as "CPU-Foo-Bar".
        if (StartsText("All Chips-", path)) {
            path = "CPU-" + path.substr(10);
        }
        if (FindNamedEntry(catalogue.BeanCategories, path, value) == nullptr) {
            return {};
        }
        return m_host.BuildQuickHelpPage("Category " + node.text, value, {}, {});
    }
    case TSelectorNodeKind::KeywordFolder:
        // The lookup also fills value with the entry's text, which becomes the body of the page.
        if (FindNamedEntry(catalogue.BeanKeywords, node.text, value) == nullptr) {
            return {};
        }
        return m_host.BuildQuickHelpPage("Keyword " + node.text, value, {},
                                         catalogue.GeneralInfoText.empty()
                                             ? std::string()
                                             : "<I>" + catalogue.GeneralInfoText + "</I>");
    // QuickHelpPageFor handles these three kinds itself and does not send them here.
    case TSelectorNodeKind::Other:
    case TSelectorNodeKind::Bean:
    case TSelectorNodeKind::Cpu:
        return {};
    }
    return {};
}

std::string TBeanSelectorPresenter::QuickHelpPageFor(const TSelectorNode* node) {
    if (node == nullptr) {
        return {};
    }
    if (node->kind != TSelectorNodeKind::Bean && node->kind != TSelectorNodeKind::Cpu &&
        node->kind != TSelectorNodeKind::Other) {
        return FolderHelpPage(*node);
    }
    std::string name = node->text;
    const std::string target = m_host.TargetCpuName();
    // In a tree built for On-Chip mode the first top-level CPU row is the target's. Its text has
    // the suffix and would match no catalogue entry, so the host's name replaces it.
    if (node->kind == TSelectorNodeKind::Cpu && node->parent == &m_root &&
        node->IndexInParent() == 0 && !target.empty() && m_builtMode == TSelectorMode::OnChip) {
        name = target;
    }
    name = CutTemplateSuffix(name);
    const auto& catalogue = Catalogue();
    // The order differs from HelpOnBean: installed beans come first and installed CPUs last, which
    // matters only for a name present in more than one list.
    if (FindDescr(catalogue.InstalledBeans, name) != nullptr) {
        return m_host.BeanHelpPage("Beans\\", name, {});
    }
    if (const auto* t = FindDescr(catalogue.CpuTemplates, name)) {
        return m_host.BeanHelpPage("CPUs\\", t->BaseDevice, name);
    }
    if (const auto* b = FindDescr(catalogue.BeanTemplates, name)) {
        return m_host.BeanHelpPage("Beans\\", b->BaseDevice, name);
    }
    if (FindDescr(catalogue.InstalledCpus, name) != nullptr) {
        return m_host.BeanHelpPage("CPUs\\", name, {});
    }
    return {};
}

// --- hints -------------------------------------------------------------------------------------

std::string TBeanSelectorPresenter::HintFor(const TSelectorNode* node) const {
    if (node == nullptr) {
        return {};
    }
    std::string hint = node->hint;
    // Folder, peripheral and method rows show their stored hint unchanged; only the other kinds
    // are looked up in the catalogue.
    switch (node->kind) {
    case TSelectorNodeKind::Peripheral:
    case TSelectorNodeKind::PeripheralMode:
    case TSelectorNodeKind::KsslFolder:
    case TSelectorNodeKind::KsslMethod:
    case TSelectorNodeKind::CategoryFolder:
    case TSelectorNodeKind::KeywordFolder:
        return hint;
    case TSelectorNodeKind::Other:
    case TSelectorNodeKind::Bean:
    case TSelectorNodeKind::Cpu:
        break;
    }
    std::string name = node->text;
    std::string templateLine;
    // Splits "Foo [Bar]" (9 characters, " [" at 3): the text from 5, 9 - 3 - 3 = 3 characters
    // long, is "Bar", and the name becomes "Foo". Searching from 1 ensures the name is never left
    // empty.
    if (!name.empty() && name.back() == ']') {
        const auto at = name.find(" [", 1);
        if (at != std::string::npos) {
            templateLine =
                "Template of bean \"" + name.substr(at + 2, name.size() - at - 3) + "\"\r";
            name.resize(at);
        }
    }
    if (name.size() > 22 && EndsText(SelectedCpuSuffix, name)) {
        name.resize(name.size() - SelectedCpuSuffix.size());
    }
    const auto& catalogue = Catalogue();
    const TSavedCompDescr* descr = FindDescr(catalogue.InstalledCpus, name);
    // The lists are tried in order after the installed CPUs, and the first description found is
    // kept.
    for (const auto* list :
         {&catalogue.InstalledBeans, &catalogue.CpuTemplates, &catalogue.BeanTemplates}) {
        if (descr == nullptr) {
            descr = FindDescr(*list, name);
        }
    }
    // A row unknown to the catalogue, such as "All Chips", shows just its own hint, without the
    // line about inserting a bean.
    if (descr == nullptr) {
        return hint;
    }
    hint += descr->Description;
    if (!hint.empty()) {
        hint += '\r';
    }
    if (!descr->BeanLevel.empty()) {
        hint += "Bean Level: " + descr->BeanLevel + "\r";
    }
    return hint + templateLine + "Double click to insert the bean into current project";
}

// The tab numbers are the values of TSelectorMode. The text of the keywords tab comes from the
// catalogue and is empty when the catalogue has none.
std::string TBeanSelectorPresenter::TabHint(int tab) {
    switch (tab) {
    case 0:
        return "List of bean categories according to bean usage and for each category list of "
               "supported beans.";
    case 1:
        return "List of all on-chip peripherals and for each peripheral supported beans.\rNote: "
               "Beans that does not support any on-chip peripheral are not displayed.";
    case 2:
        return "All supported beans in alphabetical order.";
    case 3:
        return Catalogue().GeneralInfoText;
    default:
        return {};
    }
}

std::string TBeanSelectorPresenter::FilterHint() const {
    std::string hint = "If pressed, only beans for the target CPU are shown and all others are "
                       "hidden.";
    if (m_host.TargetCpuName().empty()) {
        hint += "\rWARNING: The filter has no efect until the target CPU is selected.";
    }
    return hint;
}

} // namespace ds
