/*
 * Sets up the sample project, a view and a tree for the tests and records what the tree asks of
 * its surroundings. Constructing TTreeFixture installs its own settings, options, status and tree
 * locator, and the destructor takes them back. Build then fills the project and only afterwards
 * binds the tree to it, so a test that needs a hook on the tree sets it before Build. The project
 * subclass and the view write what happens into plain vectors, which tests read together with the
 * texts from Dump, Roots and Item.
 */
#pragma once
// The project of the project tree and panel tests: a standard project with a user folder, a
// configuration, the test CPU bean, sample beans (one of the operating system, one in the
// folder, one disabled), a user module and a document, bound to a tree with a recording view.
// Message boxes answer from a script (Yes when it is empty).

#include "project/bean.h"
#include "project/configuration.h"
#include "project/documentation.h"
#include "project/prj_user_folder.h"
#include "project/program.h"
#include "project/project_std.h"
#include "projectui/project_tree.h"

#include "project/program_options.h"
#include "project/project_test_support.h"
#include "support/options_test_environment.h"
#include "support/recording_project_windows.h"
#include "support/recording_shell.h"
#include "support/scripted_responder.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace ds::test {

class TTreeTestProject final : public TProjectStd {
public:
    // The bean project is this object for exactly its own lifetime; the destructor resets it to
    // null so that it does not point at a destroyed project.
    TTreeTestProject() { SetBeanProject(this); }
    ~TTreeTestProject() override { SetBeanProject(nullptr); }
    TTreeTestProject(const TTreeTestProject&) = delete;
    TTreeTestProject& operator=(const TTreeTestProject&) = delete;

    // A TTestCpuBean answers with its own model; for any other component the cast gives null and
    // TProject decides.
    [[nodiscard]] ICpuBean* CpuModelOf(TComp& cpu) const override {
        auto* test = dynamic_cast<TTestCpuBean*>(&cpu);
        return test != nullptr ? &test->Model() : TProject::CpuModelOf(cpu);
    }
    // The name is noted before the base call, because that call hands the node's ownership out to
    // the caller. A null node records nothing but is still passed on.
    std::unique_ptr<TPrjNode> DeleteItem(TPrjNode* node) override {
        if (node != nullptr) {
            deleted.push_back(node->GetName());
        }
        return TProjectStd::DeleteItem(node);
    }
    // The names of the nodes removed, in order.
    std::vector<std::string> deleted;
    // The record's imported name while each bean section was read.
    std::vector<std::string> importedNames;

protected:
    std::unique_ptr<TComp> LoadBean(std::string_view name, std::string_view kind, int& cursor,
                                    const TLines& lines) override {
        // Noted before the section is read, so an entry exists even when the base call throws, and
        // it shows the imported name as it stood on entry.
        importedNames.push_back(Status().ImportedName);
        return TProjectStd::LoadBean(name, kind, cursor, lines);
    }
};

// Stands in for the window. Text-like requests share one list, so their relative order can be
// checked; EditorCommand(3), for instance, is stored as "EditorCommand 3". Item changes, repaints
// and focus changes are dropped, and resets are only counted.
class TRecordingTreeView final : public IProjectTreeView {
public:
    void ItemsReset() override { ++resets; }
    void ItemChanged(const TTreeItem&) override {}
    void RepaintAll() override {}
    void FocusChanged(const TTreeItem*) override {}
    void StartRename(const TTreeItem&, std::string_view text) override {
        calls.push_back("StartRename " + std::string(text));
    }
    void CancelRename() override { calls.emplace_back("CancelRename"); }
    void ShowHint(std::string_view text) override { hint = text; }
    // The message is kept, not delivered: a test must pass the tick to HandleRefreshMessage
    // itself, which lets it choose when the refresh runs.
    void PostRefresh(std::int64_t tick) override { posted.push_back(tick); }
    void PostProjectCheck() override { calls.emplace_back("PostProjectCheck"); }
    void EditorCommand(int command) override {
        calls.push_back("EditorCommand " + std::to_string(command));
    }

    int resets = 0;
    std::vector<std::string> calls;
    std::vector<std::int64_t> posted;
    std::string hint;
};

class TTreeFixture {
public:
    // The members are already constructed when this body runs, so each pointer installed here
    // refers to a live object.
    TTreeFixture() {
        SetProjectEnvironment(&environment);
        SetStdProjectSettings(&settings);
        SetProgramOptions(&options);
        options.NewBeanInCnfgrtns = 0;
        options.ShowGenProgress = false;
        options.ShowMethodCode = false;
        SetCurrentStatus(&project.Status());
        project.Status().UndoQueue->SetDepth(20);
        // The model reaches the trees as the program wires it.
        SetProjectTreeLocator(&LocateProjectTree);
    }
    // The tree lets go of the project first, while both still exist, and the installed pointers
    // are withdrawn before the members they refer to are destroyed. The current status goes back
    // to the global one, not to null.
    ~TTreeFixture() {
        tree.SetProject(nullptr);
        SetProjectTreeLocator(nullptr);
        SetCurrentStatus(GlobalStatus());
        SetProgramOptions(nullptr);
        SetStdProjectSettings(nullptr);
        SetProjectEnvironment(nullptr);
    }
    TTreeFixture(const TTreeFixture&) = delete;
    TTreeFixture& operator=(const TTreeFixture&) = delete;

    // Throws for a type that TBean::Create does not know. The project takes ownership of the bean,
    // so the returned reference is good only while the bean stays in the project; the reference
    // cast throws std::bad_cast if the node is no TComp.
    TComp& AddBean(std::string_view type, std::string_view name) {
        std::unique_ptr<TBean> bean = TBean::Create(type, &project.Status());
        if (bean == nullptr) {
            throw std::runtime_error("No sample bean " + std::string(type));
        }
        bean->SetName(name);
        return dynamic_cast<TComp&>(*project.AddNode(std::move(bean)));
    }

    // The sample nodes, then the tree bound to the project.
    void Build() {
        TKS_Sts* owner = &project.Status();
        auto folder = std::make_unique<TPrjUserFolder>(owner, BeansFolderKind);
        folder->SetName("Drivers");
        project.AddNode(std::move(folder));
        auto config = std::make_unique<TConfiguration>(owner);
        config->SetName("Debug");
        configuration = dynamic_cast<TConfiguration*>(project.AddNode(std::move(config)));
        cpu = dynamic_cast<TComp*>(
            project.AddNode(CreateCpuBean(TTestCpuBean::Row, false, 1, owner)));
        lamp = &AddBean("NoticeLamp", "Lamp");
        tally = &AddBean("PulseTally", "Tally");
        // Matches the name of the folder added above. With a name that no folder bears, the tree
        // would put the bean directly in its group and clear the name.
        tally->SetUserFolderName("Drivers");
        kernel = &AddBean("NoticeLamp", "Kernel");
        // This id alone moves the bean to the "Operating System" group; its type is the same as
        // that of "Lamp".
        kernel->m_operatingSystemId = "RTOS";
        spare = &AddBean("NoticeLamp", "Spare");
        project.EnableDisableBean(*spare, false);
        // The pointer form of the cast gives null instead of throwing, so a missing CPU bean is
        // reported here and not as a crash in some later test.
        if (cpu == nullptr) {
            throw std::runtime_error("No test CPU bean");
        }
        module = dynamic_cast<TProgram*>(project.AddNode(CreateProgramOfType("user", owner)));
        module->SetName("util");
        auto doc = std::make_unique<TDocumentation>(owner);
        doc->SetName("notes.txt");
        project.AddNode(std::move(doc));
        // View and registration are in place before the project is bound, and all sample nodes are
        // in the model by then.
        tree.SetView(&view);
        RegisterProjectTree(&tree);
        tree.SetProject(&project);
        project.TakeUndoSnapshot();
    }

    // Every item as indentation (two blanks a level) and text.
    [[nodiscard]] std::vector<std::string> Dump() const {
        std::vector<std::string> out;
        for (TTreeItem* item : shownTree->AllItems()) {
            // Depth is the number of parents: an item without a parent gets no blanks, while
            // "Tally", below "Drivers" below "Beans", gets four.
            int depth = 0;
            for (const TTreeItem* up = item->parent; up != nullptr; up = up->parent) {
                ++depth;
            }
            out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + item->text);
        }
        return out;
    }
    [[nodiscard]] std::vector<std::string> Roots() const {
        std::vector<std::string> out;
        for (const auto& item : shownTree->Roots()) {
            out.push_back(item->text);
        }
        return out;
    }
    // Throws for a text no item shows.
    [[nodiscard]] TTreeItem* Item(std::string_view text) const {
        // Compares the whole displayed text and takes the first match, so a bean must be asked for
        // as "Lamp:NoticeLamp", not as "Lamp".
        for (TTreeItem* item : shownTree->AllItems()) {
            if (item->text == text) {
                return item;
            }
        }
        throw std::runtime_error("No item " + std::string(text));
    }
    [[nodiscard]] std::string UndoCaption() const {
        return project.Status().UndoQueue->UndoCaption();
    }

    // Members are destroyed in reverse order, so the tree goes before the view and the project it
    // refers to. Keep that order when adding members.
    TProjectEnv env;
    TScriptedResponder responder;
    TOptionsTestEnvironment environment;
    TStdProjectSettings settings;
    TProgramOptions options;
    TRecordingShell shell;
    TRecordingInspectorWindow inspector;
    TTreeTestProject project;
    TRecordingTreeView view;
    TProjectTree tree;
    // The tree Item, Dump and Roots look at.
    TProjectTree* shownTree = &tree;
    // Null until Build has run. The project owns these nodes, so a pointer dangles once its node
    // has been freed.
    TConfiguration* configuration = nullptr;
    TComp* cpu = nullptr;
    TComp* lamp = nullptr;
    TComp* tally = nullptr;
    TComp* kernel = nullptr;
    TComp* spare = nullptr;
    TProgram* module = nullptr;
};

} // namespace ds::test
