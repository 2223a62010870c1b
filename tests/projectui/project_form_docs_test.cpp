/*
 * Checks how the project panel answers help requests and handles documentation files, first
 * through the free functions PanelHelpFor and IsExternalDocument, then through a whole
 * TProjectForm. The form tests share one pattern: build the project tree, focus a row, script the
 * answers to the questions, run a panel command, then compare what reached the host. The host only
 * records its calls as strings, so no viewer, editor or help window opens. Answers and recorded
 * texts live in the fixture's responder, so a test that runs several commands must set or clear
 * them between steps.
 */
#include "projectui/project_form.h"

#include "projectui/project_tree_fixture.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include "project/mthd_item.h"

#include "foundation/ks_sts.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// Runs PanelHelpFor over a table with one line per case. Each line gives the row's facts and the
// expected kind, name, link and section of the target; an empty string means that field must stay
// empty.
TEST(PanelHelp, TargetPerRowKind) {
    struct Row {
        const char* name;
        TPanelHelpRow row;
        TPanelHelpTarget::TKind kind;
        std::string target;
        std::string link;
        std::string section;
    };
    using K = TPanelHelpTarget::TKind;
    // The only pages that exist for the lookup. Timer exists just at family level and Uart just
    // under Mega, which separates the two search steps. The family page KSSL\AVR\DOCs\main is left
    // out on purpose: several cases still expect it, which shows that this last fallback is
    // returned without asking whether it exists.
    const std::set<std::string> pages = {"KSSL\\AVR\\Mega\\DOCs\\main", "KSSL\\AVR\\DOCs\\Timer",
                                         "KSSL\\AVR\\Mega\\DOCs\\Uart"};
    // Fills the fields that stay the same, such as the AVR family, so a case states only kind,
    // group, text, parent and subfamily. Group matters for kind 0 rows: 11 is the KSSL folder, 12
    // a module in it, and 6 stands for another folder that gets the plain panel topic.
    const auto row = [](int kind, int group, std::string text, std::string parent,
                        std::string subFamily) {
        return TPanelHelpRow{true,
                             kind,
                             group,
                             std::move(text),
                             std::move(parent),
                             true,
                             "AVR",
                             std::move(subFamily)};
    };
    TPanelHelpRow noCpu = row(0, 11, "KSSL", "", "Mega");
    noCpu.hasTargetCpu = false;
    // Module pages are tried from narrow to wide. Uart with Mega is found at
    // KSSL\AVR\Mega\DOCs\Uart; Timer is missing there and falls back to KSSL\AVR\DOCs\Timer; Adc
    // is in neither place and ends at the family main page, not the Mega one, although that
    // exists. A KSSL method looks up its parent module's page in the same way and keeps its name
    // as the link only when that page is found: Start keeps it, Read loses it.
    const std::vector<Row> rows = {
        {"no_item", TPanelHelpRow{}, K::Topic, "ProjectPanel", "", ""},
        {"folder_without_cpu", noCpu, K::Topic, "ProjectPanel", "", ""},
        {"kssl_folder_subfamily", row(0, 11, "KSSL", "", "Mega"), K::Page,
         "KSSL\\AVR\\Mega\\DOCs\\main", "", ""},
        {"kssl_folder_no_subfamily_unchecked", row(0, 11, "KSSL", "", ""), K::Page,
         "KSSL\\AVR\\DOCs\\main", "", ""},
        {"kssl_module_subfamily_page", row(0, 12, "Uart", "KSSL", "Mega"), K::Page,
         "KSSL\\AVR\\Mega\\DOCs\\Uart", "", ""},
        {"kssl_module_family_page", row(0, 12, "Timer", "KSSL", "Mega"), K::Page,
         "KSSL\\AVR\\DOCs\\Timer", "", ""},
        {"kssl_module_without_page", row(0, 12, "Adc", "KSSL", "Mega"), K::Page,
         "KSSL\\AVR\\DOCs\\main", "", ""},
        {"other_folder", row(0, 6, "User Modules", "", ""), K::Topic, "ProjectPanel", "", ""},
        {"configuration", row(1, 0, "Debug", "", ""), K::Topic, "ConfigurationProperties", "", ""},
        {"bean", row(4, 0, "Lamp", "", ""), K::BeanHelp, "", "", ""},
        {"init_code", row(5, 0, "Init", "Lamp", ""), K::BeanHelp, "", "", "Properties"},
        {"method_anchor", row(6, 0, "Enable", "Lamp", ""), K::BeanHelp, "", "Enable", "Methods"},
        {"event", row(7, 0, "OnBlink", "Lamp", ""), K::BeanHelp, "", "OnBlink", "Events"},
        {"kssl_method_module_page", row(8, 0, "Start", "Timer", "Mega"), K::Page,
         "KSSL\\AVR\\DOCs\\Timer", "Start", ""},
        {"kssl_method_without_page", row(8, 0, "Read", "Adc", "Mega"), K::Page,
         "KSSL\\AVR\\DOCs\\main", "", ""},
        {"documentation", row(15, 0, "notes.txt", "", ""), K::Topic, "ProjectPanel", "", ""},
    };
    for (const Row& r : rows) {
        // Puts the case name into each failure message, as the checks below are shared by all the
        // rows.
        SCOPED_TRACE(r.name);
        const TPanelHelpTarget target =
            PanelHelpFor(r.row, [&](const std::string& page) { return pages.contains(page); });
        EXPECT_EQ(target.kind, r.kind);
        EXPECT_EQ(target.name, r.target);
        EXPECT_EQ(target.link, r.link);
        EXPECT_EQ(target.section, r.section);
    }
}

// The second argument is false for viewing and true for editing. XML is external for both, HTML
// only for editing, and the case of the extension doesn't matter. A name without an extension,
// here the empty one, is not external.
TEST(IsExternalDocument, ByExtensionForViewingAndEditing) {
    EXPECT_TRUE(IsExternalDocument("spec.XML", false));
    EXPECT_TRUE(IsExternalDocument("spec.xml", true));
    EXPECT_TRUE(IsExternalDocument("page.htm", true));
    EXPECT_FALSE(IsExternalDocument("page.htm", false));
    EXPECT_TRUE(IsExternalDocument("page.HTML", true));
    EXPECT_FALSE(IsExternalDocument("notes.txt", true));
    EXPECT_FALSE(IsExternalDocument("", true));
}

// Records each request as a verb followed by its argument, in call order, so a test can compare
// the whole sequence at once. The two export methods are there only to satisfy the interface and
// record nothing.
class TDocHost final : public IProjectPanelHost {
public:
    [[nodiscard]] std::string AskExportFile() const override { return {}; }
    void SaveLines(const TLines&, std::string_view) override {}
    void ShowHelpTopic(std::string_view topic) override {
        calls.push_back("topic " + std::string(topic));
    }
    void ShowHelpPage(std::string_view page, std::string_view link) override {
        // The # is written even when the link is empty, so a page opened without an anchor would
        // be recorded with a trailing #.
        calls.push_back("page " + std::string(page) + "#" + std::string(link));
    }
    void OpenDocument(std::string_view file) override {
        calls.push_back("view " + std::string(file));
    }
    void OpenDocumentExternally(std::string_view file) override {
        calls.push_back("external " + std::string(file));
    }
    void EditFile(std::string_view file) override { calls.push_back("edit " + std::string(file)); }
    std::vector<std::string> calls;
};

class ProjectFormDocsTest : public ::testing::Test, public test::TTreeFixture {
protected:
    // Must run first in every form test: the form has no host or project before it. The project
    // directory ends in a slash and is the test folder, which is why a document named guide.html
    // is expected at the folder's path plus /guide.html.
    void BuildForm() {
        Build();
        project.Status().ProjectDir = folder.Path() + "/";
        form.SetHost(&host);
        form.SetProject(&project);
        shownTree = &form.Tree();
    }
    // Adds a document to the project and then its row to the tree, since Focus needs a row to
    // find. The project owns the node after the move, so the returned reference is valid only
    // until the document is deleted. No file is written to disk.
    TDocumentation& AddDoc(std::string_view name) {
        auto doc = std::make_unique<TDocumentation>(&project.Status());
        doc->SetName(name);
        auto& added = dynamic_cast<TDocumentation&>(*project.AddNode(std::move(doc)));
        form.Tree().AddNodeItem(added);
        return added;
    }
    // The node must already have a row. A failed lookup would give null, which clears the focus,
    // and the next command would then run without a focused row.
    void Focus(TPrjNode& node) { form.Tree().SetFocusedItem(form.Tree().FindNodeItem(&node)); }
    // Maps each caption to its enabled flag. The map sorts by caption, so comparisons check which
    // items are present and their state, but not their order in the menu.
    [[nodiscard]] std::map<std::string, bool> States(TPanelMenu menu) const {
        std::map<std::string, bool> out;
        for (const TPanelMenuItem& item : form.BuildMenu(menu)) {
            out[item.caption] = item.enabled;
        }
        return out;
    }

    // Members are destroyed in reverse order, so the form goes before the host it points to, and
    // the base class with the project goes last. Keep the form at the end.
    test::TTestFolder folder;
    test::TScriptedResponder responder;
    TDocHost host;
    TProjectForm form;
};

// An ordinary document offers every command, while a generated one can be viewed but neither
// edited nor removed.
TEST_F(ProjectFormDocsTest, MenusFollowGeneratedAndFrozenDocuments) {
    BuildForm();
    TDocumentation& notes = dynamic_cast<TDocumentation&>(*Item("notes.txt")->node);
    Focus(notes);
    EXPECT_EQ(States(TPanelMenu::Doc),
              (std::map<std::string, bool>{{"View Documentation", true},
                                           {"Edit Documentation", true},
                                           {"Open in External Viewer", true},
                                           {"Remove from Project", true},
                                           {"Help", true}}));
    // A document of a generation that failed before it wrote the document again is still a
    // generated one.
    for (const std::uint8_t state :
         {TDocumentation::GeneratedDocument, TDocumentation::StaleDocument}) {
        SCOPED_TRACE(static_cast<int>(state));
        notes.SetDocState(state);
        // Indexing the map gives false for a missing caption too, so these two checks hold whether
        // the item is disabled or left out.
        EXPECT_FALSE(States(TPanelMenu::Doc)["Edit Documentation"]);
        EXPECT_FALSE(States(TPanelMenu::Doc)["Remove from Project"]);
        EXPECT_TRUE(States(TPanelMenu::Doc)["View Documentation"]);
        // Runs the command directly, without the menu, so the command itself has to refuse. The
        // row still being in the tree shows that it did.
        form.Run(TPanelCommand::RemoveDocumentation);
        EXPECT_NE(form.Tree().FindNodeItem(&notes), nullptr);
    }
    // An XML document opens externally by default.
    Focus(AddDoc("spec.xml"));
    for (const TPanelMenuItem& item : form.BuildMenu(TPanelMenu::Doc)) {
        // Compares both ways: the external command must be the default and no other item may be.
        EXPECT_EQ(item.isDefault, item.command == TPanelCommand::OpenDocumentExternally);
    }
    form.Tree().SetFocusedItem(Item("Documentation"));
    const auto folderStates = States(TPanelMenu::DocsFldr);
    EXPECT_TRUE(folderStates.at("&Delete All Documentation"));
    EXPECT_TRUE(folderStates.at("New Documentation"));
}

TEST_F(ProjectFormDocsTest, ViewingHtmlAsksAndEditingMissingFileCreatesIt) {
    BuildForm();
    Focus(AddDoc("guide.html"));
    const std::string file = folder.Path() + "/guide.html";
    // Three answers to the same question: Cancel opens nothing, Yes opens the external viewer, No
    // uses the built-in view. Hence just two recorded calls for three runs.
    responder.answers = {ModalCancel};
    form.Run(TPanelCommand::ViewDocumentation);
    EXPECT_TRUE(host.calls.empty());
    responder.answers = {ModalYes};
    form.Run(TPanelCommand::ViewDocumentation);
    responder.answers = {ModalNo};
    form.Run(TPanelCommand::ViewDocumentation);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"external " + file, "view " + file}));
    EXPECT_EQ(responder.texts[0],
              "Do you want to open documentation in external viewer?\r\n(guide.html)");

    // Both lists are cleared so that the first text below belongs to editing. That text is about
    // the missing file, so this question comes before any about an external editor, even for an
    // HTML document.
    host.calls.clear();
    responder.texts.clear();
    responder.answers = {ModalNo};
    form.Run(TPanelCommand::EditDocumentation);
    EXPECT_FALSE(FileExists(file));
    responder.answers = {ModalCancel};
    form.Run(TPanelCommand::EditDocumentation);
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(folder.Read("guide.html"), "");
    EXPECT_EQ(host.calls, std::vector<std::string>{"edit " + file});
    EXPECT_EQ(responder.texts[0],
              "Documentation file not found \"" + file + "\". Do you want to create new one?");
}

TEST_F(ProjectFormDocsTest, DocumentsOutsideTheProjectAskFirst) {
    BuildForm();
    const test::TTestFolder elsewhere;
    elsewhere.Write("run.txt", "x");
    // The document's name is a full path into a second temporary folder, so it doesn't lie under
    // the project directory.
    Focus(AddDoc(elsewhere.File("run.txt")));
    responder.answers = {ModalCancel};
    form.Run(TPanelCommand::OpenDocumentExternally);
    EXPECT_TRUE(host.calls.empty());
    // Stops the test here if there was no question, because the next line reads the first text.
    ASSERT_EQ(responder.texts.size(), 1u);
    EXPECT_NE(responder.texts[0].find("lies outside the project"), std::string::npos);
    responder.answers = {ModalYes};
    form.Run(TPanelCommand::OpenDocumentExternally);
    EXPECT_EQ(host.calls, std::vector<std::string>{"external " + elsewhere.File("run.txt")});
    // Inside the project folder nothing is asked.
    host.calls.clear();
    responder.texts.clear();
    Focus(*Item("notes.txt")->node);
    form.Run(TPanelCommand::OpenDocumentExternally);
    EXPECT_TRUE(responder.texts.empty());
    EXPECT_EQ(host.calls, std::vector<std::string>{"external " + folder.Path() + "/notes.txt"});
}

TEST_F(ProjectFormDocsTest, DeleteAllAsksThenRemovesEveryDocument) {
    BuildForm();
    AddDoc("two.txt");
    form.Tree().SetFocusedItem(Item("Documentation"));
    responder.answers = {ModalNo};
    form.Run(TPanelCommand::DeleteAllDocumentation);
    // Kind 15 is documentation. The two nodes are notes.txt from the fixture's tree and two.txt
    // added above.
    EXPECT_EQ(project.NodeList(15).size(), 2u);
    responder.answers = {ModalYes};
    form.Run(TPanelCommand::DeleteAllDocumentation);
    EXPECT_TRUE(project.NodeList(15).empty());
    // The order is part of the check: two.txt, added last, is removed before notes.txt.
    EXPECT_EQ(project.deleted, (std::vector<std::string>{"two.txt", "notes.txt"}));
}

TEST_F(ProjectFormDocsTest, HelpOnRowsWithoutCpuPagesGoesToTopics) {
    BuildForm();
    // With no row focused, help falls back to the panel's own topic.
    form.Tree().SetFocusedItem(nullptr);
    form.Run(TPanelCommand::Help);
    Focus(*configuration);
    form.Run(TPanelCommand::Help);
    Focus(*Item("notes.txt")->node);
    form.Run(TPanelCommand::Help);
    // Asks for the panel's topic while a document row is still focused.
    form.Run(TPanelCommand::HelpOnPanel);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"topic ProjectPanel", "topic ConfigurationProperties",
                                        "topic ProjectPanel", "topic ProjectPanel"}));
}

TEST_F(ProjectFormDocsTest, HelpOnBeanRowsOpensTheSectionPageAtTheDeclaredName) {
    BuildForm();
    // The beans are made from the built-in samples; the pages are the data roots' files.
    const test::TTestDataRoots roots;
    roots.WriteInstalled("Beans/PulseTally/PulseTallyMethods.html", "<html></html>");
    roots.WriteInstalled("Beans/PulseTally/PulseTallyEvents.html", "<html></html>");
    // The user's name of the method differs from the name its description declares.
    const TInspList& methods = *dynamic_cast<TBean&>(*tally).MethodList();
    for (int i = 0; i < methods.GetCount(); ++i) {
        auto* method = dynamic_cast<TMthdItem*>(methods.GetItem(i));
        // Items that aren't methods give null from the cast and are skipped.
        if (method != nullptr && method->symbol() == "Add") {
            method->renameMethod("Count");
        }
    }
    // Setting the project again rebuilds the rows, so the method's row shows Count. Row pointers
    // must be fetched after this call, not before.
    form.SetProject(&project);
    TTreeItem* method = nullptr;
    TTreeItem* event = nullptr;
    for (const auto& child : form.Tree().FindNodeItem(tally)->children) {
        if (TreeNodeKind(*child->node) == 6 && child->text == "Count") {
            method = child.get();
        }
        // Keeps the last event found. Any event will do, since the expected link is built from
        // that row's own text.
        if (TreeNodeKind(*child->node) == 7) {
            event = child.get();
        }
    }
    ASSERT_NE(method, nullptr);
    ASSERT_NE(event, nullptr);
    form.Tree().SetFocusedItem(method);
    form.Run(TPanelCommand::Help);
    form.Tree().SetFocusedItem(event);
    form.Run(TPanelCommand::Help);
    // The bean itself has no page of its own: nothing is shown.
    Focus(*tally);
    form.Run(TPanelCommand::Help);
    // The method's link is Add, the declared name, although its row reads Count. The page name
    // joins the bean's type name and the section, so PulseTally and Methods give
    // PulseTallyMethods.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"page Beans\\PulseTally\\PulseTallyMethods#Add",
                                                    "page Beans\\PulseTally\\PulseTallyEvents#" +
                                                        event->text}));
}

TEST_F(ProjectFormDocsTest, FlaggedDocumentsOpenExternallyWhateverTheirExtension) {
    BuildForm();
    TDocumentation& notes = dynamic_cast<TDocumentation&>(*Item("notes.txt")->node);
    // This overload takes the document itself. Without the flag the .txt extension decides; with
    // it the document is external even for viewing, and a null document is not external.
    EXPECT_FALSE(IsExternalDocument(&notes, true));
    notes.SetExternal(true);
    EXPECT_TRUE(IsExternalDocument(&notes, false));
    EXPECT_FALSE(IsExternalDocument(static_cast<const TDocumentation*>(nullptr), true));
    Focus(notes);
    for (const TPanelMenuItem& item : form.BuildMenu(TPanelMenu::Doc)) {
        EXPECT_EQ(item.isDefault, item.command == TPanelCommand::OpenDocumentExternally);
    }
    // Editing a flagged document asks about an external editor, where viewing speaks of a viewer.
    // Yes sends the file to the external program instead of EditFile.
    responder.answers = {ModalYes};
    form.Run(TPanelCommand::EditDocumentation);
    EXPECT_EQ(responder.texts.at(0),
              "Do you want to open documentation in external editor?\r\n(notes.txt)");
    EXPECT_EQ(host.calls, std::vector<std::string>{"external " + folder.Path() + "/notes.txt"});
}

} // namespace
} // namespace ds
