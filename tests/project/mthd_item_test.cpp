/*
 * Exercises a method item of a bean: how selection, value and lock follow from each other, how
 * interface requirements and links to descendant beans force or free the selection, and how the
 * item loads, saves, renames and publishes itself as template symbols. The fixture builds two
 * beans with one item each, makes the descendant depend on the ancestor, and points the macro
 * processor at a symbol list that the tests read back. Most tests change the ancestor's item and
 * look at the result there, on the descendant's item, or in the recording doubles for project,
 * owner and responder. State stays on an item between steps, so many checks depend on the order of
 * the calls before them.
 */
#include "project/mthd_item.h"

#include "items/i_inspector_box.h"
#include "items/i_item_owner.h"
#include "items/item_level.h"

#include "foundation/message_box.h"
#include "template/macro_processor.h"

#include "items/items_test_support.h"
#include "support/recording_bean.h"
#include "support/recording_bean_project.h"
#include "support/recording_item_owner.h"
#include "support/recording_project_windows.h"
#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace ds {
namespace {

using test::TRecordingBean;

// An ancestor bean and a descendant bean, each with a method "Enable".
class MthdItemTest : public ::testing::Test {
protected:
    // The body runs after all members are constructed, so both beans exist when their items are
    // added. The macro processor gets only the address of the symbol list; the fixture keeps
    // owning it.
    MthdItemTest() {
        test::AddEnumSpec("typeMethod", {"yes", "no"});
        env.Status().MacroProcessor->SetPrgDefines(&symbols);
        ancestorItem = AddMethod(ancestor, "Enable");
        descendantItem = AddMethod(descendant, "Enable");
        // This dependency is what qualifies the inheritance: linking sets the descendant item's
        // ancestor only while it is present, and one test clears it to see the link withdrawn.
        descendant.dependsOn.insert(&ancestor);
    }

    // Builds an item that is switched on and unlocked, so its selection starts as Yes, and hands
    // it to the bean's method list.
    static TMthdItem* AddMethod(TRecordingBean& bean, std::string_view symbol) {
        auto item = std::make_unique<TMthdItem>(&bean.Methods());
        item->setSymbol(symbol);
        item->setItemName(symbol);
        item->setValue(true);
        // Taken before the move, which leaves the unique_ptr empty. The list owns the item from
        // then on, so the pointer is good only while the item stays in the list.
        TMthdItem* const raw = item.get();
        bean.Methods().Add(std::move(item));
        return raw;
    }

    // Copies the symbol list into a map for lookup by name. A map holds a name once and emplace
    // keeps the first value, so a count of 1 in a test proves that a symbol exists, not that it
    // was defined just once.
    [[nodiscard]] std::map<std::string, std::string> Symbols() const {
        std::map<std::string, std::string> out;
        for (int i = 0; i < symbols.Count(); ++i) {
            out.emplace(std::string(symbols.Name(i)), std::string(symbols.Value(i)));
        }
        return out;
    }

    // Members are constructed in this order and destroyed in reverse. The environment must stay
    // ahead of the two beans, because their initializers take the address of its status record.
    test::TItemsEnv env;
    test::TRecordingBeanProject project;
    test::TRecordingItemOwner owner;
    TSymbolList symbols;
    TRecordingBean ancestor{&env.Status(), "Anc"};
    TRecordingBean descendant{&env.Status(), "Desc"};
    TMthdItem* ancestorItem = nullptr;
    TMthdItem* descendantItem = nullptr;
};

// The four selections are the combinations of value and lock: Never is off and locked, Always on
// and locked, Yes on and free, No off and free. A selection set this way also counts as the last
// user selection, even a locking one.
TEST_F(MthdItemTest, SelectionFollowsValueAndLockAndShowsItsSign) {
    struct TRow {
        const char* name;
        TSelection selection;
        bool value;
        bool readOnly;
        std::int16_t sign;
    };
    const TRow rows[] = {
        {"never", TSelection::Never, false, true, 14},
        {"yes_clears_lock", TSelection::Yes, true, false, 11},
        {"always", TSelection::Always, true, true, 13},
        {"no", TSelection::No, false, false, 12},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one item, so each starts from the selection of the row before. Yes comes
        // right after Never and therefore has to remove a lock as well as switch the value on.
        ancestorItem->setSelected(row.selection);
        EXPECT_EQ(ancestorItem->getSelected(), row.selection);
        EXPECT_EQ(ancestorItem->isTrue(), row.value);
        EXPECT_EQ(ancestorItem->hasFlag(TItemFlag::ReadOnly), row.readOnly);
        EXPECT_EQ(ancestorItem->statusSign(), row.sign);
        EXPECT_EQ(ancestorItem->lastUserSel(), row.selection);
    }
}

TEST_F(MthdItemTest, LockRemembersTheValueThatEnableMethodRestores) {
    ASSERT_EQ(ancestorItem->getSelected(), TSelection::Yes);
    // Never switches the item off, yet the value it had before, on, is kept as the last selection.
    // That is what enableMethod turns back into Yes; without it the item could only be unlocked as
    // off.
    ancestorItem->applySelection(TSelection::Never);
    EXPECT_TRUE(ancestorItem->lastSelection());
    ancestorItem->enableMethod();
    EXPECT_EQ(ancestorItem->getSelected(), TSelection::Yes);

    // An item read-only by its definition only beeps.
    ancestorItem->setDefinedReadOnly(true);
    // The counter runs on, so the check compares with a reading taken just before the refused
    // change.
    const int beeps = test::BeepCount();
    ancestorItem->applySelection(TSelection::No);
    EXPECT_EQ(ancestorItem->getSelected(), TSelection::Yes);
    EXPECT_EQ(test::BeepCount(), beeps + 1);
}

// Links one descendant with a given mode, scope and value, and reads how that decides the
// requirement and selection of the ancestor's item. A published scope with the value on requires
// the method in the modes 0 and 1, while in mode 6 the selection just follows the value.
TEST_F(MthdItemTest, RequirementOverModesScopesAndValues) {
    using S = TMthdEvntScope;
    struct TRow {
        const char* name;
        std::uint8_t mode;
        S scope;
        bool value;
        bool inheritedBean;
        // In these rows 0 goes with Always and 1 with Never, so both lock the item. With 2 and 3
        // the selection stays free, as Yes or No.
        int requirement;
        TSelection selection;
    };
    // Mode 2 shows the three outcomes: value on gives 0 and Always; value off gives 3 and Yes;
    // value off with the bean flag set gives 1 and Never. Mode 0 ignores the value for a private
    // scope but heeds it for a published one.
    const TRow rows[] = {
        {"required_private", 0, S::mePRIVATE, true, false, 0, TSelection::Always},
        {"required_private_value_off", 0, S::mePRIVATE, false, false, 0, TSelection::Always},
        {"required_published", 0, S::mePUBLISHED, true, false, 0, TSelection::Always},
        {"required_published_off_is_free", 0, S::mePUBLISHED, false, false, 3, TSelection::Yes},
        {"always_maybe", 1, S::mePRIVATE, true, false, 3, TSelection::Yes},
        {"published_value_requires_any_mode", 1, S::mePUBLISHED, true, false, 0,
         TSelection::Always},
        {"optional_on", 2, S::mePRIVATE, true, false, 0, TSelection::Always},
        {"optional_off", 2, S::mePRIVATE, false, false, 3, TSelection::Yes},
        {"optional_off_inherited_excludes", 2, S::mePRIVATE, false, true, 1, TSelection::Never},
        {"optional_maybe", 3, S::mePRIVATE, false, false, 3, TSelection::Yes},
        {"as_owner_on", 4, S::mePRIVATE, true, false, 0, TSelection::Always},
        {"as_owner_off_inherited", 4, S::mePRIVATE, false, true, 1, TSelection::Never},
        {"as_owner_maybe", 5, S::meOVERRIDE, true, false, 3, TSelection::Yes},
        {"same_as_owner_on", 6, S::mePRIVATE, true, false, 2, TSelection::Yes},
        {"same_as_owner_off", 6, S::mePRIVATE, false, false, 3, TSelection::No},
        {"same_as_owner_published", 6, S::mePUBLISHED, true, false, 2, TSelection::Yes},
        {"unlinked", 7, S::mePRIVATE, true, false, 3, TSelection::Yes},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new environment and new beans for each row keep links and locks of earlier rows out of
        // the result. The environment is declared first so that it outlives the beans using its
        // status.
        test::TItemsEnv rowEnv;
        test::AddEnumSpec("typeMethod", {"yes", "no"});
        TRecordingBean anc(&rowEnv.Status(), "A");
        TRecordingBean desc(&rowEnv.Status(), "D");
        desc.dependsOn.insert(&anc);
        // The flag goes on the bean that owns the linked item, not on the descendant. It decides
        // whether a value of off merely frees the method or excludes it.
        anc.SetKindFlag(row.inheritedBean);
        TMthdItem* const item = AddMethod(anc, "M");
        AddMethod(desc, "M");
        // The same for all rows, so differences between them come from mode, scope, value and the
        // bean flag.
        item->setInterfaceRequirement(2);
        item->linkDescendant(&desc, row.scope);
        item->setModeForBean(&desc, row.mode);
        // Setting the undefined mode removes the descendant's entry, and setOptionalValue throws
        // for a bean without an entry, so the value steps must be skipped.
        if (row.mode != ModeUndefined) {
            // Through "on" first, so a change to "off" shows what it unlocks or excludes.
            item->setOptionalValue(&desc, true);
            item->setOptionalValue(&desc, row.value);
        }
        EXPECT_EQ(item->isMethodRequiredByInterface(), row.requirement);
        EXPECT_EQ(item->getSelected(), row.selection);
        EXPECT_EQ(item->getModeForBean(&desc), row.mode);
        EXPECT_EQ(item->isDisabled(), row.mode == 6);
    }
}

// Follows one link through its life: made with the dependency in place, made again without it, and
// finally removed.
TEST_F(MthdItemTest, LinkingSetsTheAncestorOnlyForAQualifiedInheritance) {
    ancestorItem->setInterfaceRequirement(2);
    ancestorItem->linkDescendant(&descendant, TMthdEvntScope::mePUBLISHED);
    EXPECT_EQ(descendantItem->ancestorItem(), ancestorItem);
    EXPECT_TRUE(ancestorItem->isPublishedInDescendant());
    EXPECT_EQ(ancestorItem->getSelected(), TSelection::Always);

    // Without the dependency the link is withdrawn and the entry holds no value.
    descendant.dependsOn.clear();
    ancestorItem->linkDescendant(&descendant, TMthdEvntScope::meOVERRIDE);
    EXPECT_EQ(descendantItem->ancestorItem(), nullptr);
    EXPECT_TRUE(ancestorItem->isOverriddenInDescendant());
    // Linking the same bean a second time updates its entry instead of adding another. The entry
    // remains, with its new scope, even though the descendant's item has lost its ancestor.
    EXPECT_EQ(ancestorItem->descendants().size(), 1U);

    // Removing the last entry also lifts the force it had: the selection falls back from Always to
    // Yes.
    ancestorItem->setModeForBean(&descendant, ModeUndefined);
    EXPECT_TRUE(ancestorItem->descendants().empty());
    EXPECT_EQ(ancestorItem->getSelected(), TSelection::Yes);
    EXPECT_THROW((void)ancestorItem->setOptionalValue(&descendant, true), std::runtime_error);
}

// Switching off a required method is undone at once while editing. During loading the stored
// choice is kept and reported as an error instead.
TEST_F(MthdItemTest, RequiredMethodSwitchedOffTurnsOnUnlessTheProjectLoads) {
    for (const bool loading : {false, true}) {
        SCOPED_TRACE(loading ? "loading" : "editing");
        owner.projectLoading = loading;
        // Both rounds use the same item, so the requirement is lifted and the selection freed
        // before the round begins.
        ancestorItem->setInterfaceRequirement(0);
        ancestorItem->setSelected(TSelection::Yes);
        // The number set here is not on the scale that isMethodRequiredByInterface returns:
        // setting 1 forces Always, whereas a returned 1 goes with Never in the mode table.
        ancestorItem->setInterfaceRequirement(1);
        ASSERT_EQ(ancestorItem->getSelected(), TSelection::Always);
        ancestorItem->applySelection(TSelection::No);
        if (loading) {
            EXPECT_EQ(ancestorItem->getSelected(), TSelection::No);
            EXPECT_EQ(ancestorItem->errorText(), "Method is required by the interface, but is "
                                                 "disabled by bean settings or by template");
        } else {
            EXPECT_EQ(ancestorItem->getSelected(), TSelection::Always);
            EXPECT_FALSE(ancestorItem->hasError());
        }
    }
    EXPECT_THROW(ancestorItem->setInterfaceRequirement(7), std::runtime_error);
}

TEST_F(MthdItemTest, InheritedMethodWithoutAncestorIsAnError) {
    // The scope says the method is inherited, but no ancestor has been linked to this item, and
    // that contradiction is what the check reports. The bean's last recorded call shows that its
    // inherited links were refreshed too.
    descendantItem->setMethodScope(TMthdEvntScope::mePUBLISHED);
    descendantItem->checkIt_Ex();
    EXPECT_EQ(descendantItem->errorText(), "This published method was not found in any ancestor");
    EXPECT_EQ(descendant.calls.back(), "RefreshInheritedLinks");
}

// The cursor counts lines from 0 and ends on the first line not consumed. Comment and blank lines
// before a declaration are skipped, but a section header stops the search and stays unread for the
// next reader.
TEST_F(MthdItemTest, DeclarationsAndTheirHintLines) {
    struct TRow {
        const char* name;
        std::string text;
        std::string declaration;
        std::vector<std::string> hints;
        bool hasHints;
        int cursor;
    };
    const TRow rows[] = {
        {"section_header_keeps_cursor", "\n[Events]\nx", "", {}, false, 1},
        {"plain", "; comment\nvoid A(void);\nnext", "void A(void);", {}, false, 2},
        {"hint_text_from_tenth_character",
         "byte B(word x);\n;###RETH Result\n;###HINT Value x\n;###OTHR y\n;###HINT \n",
         "byte B(word x);",
         {"Result", "Value x"},
         true,
         5},
        {"second_reth_stops_and_keeps_empty_hints",
         "void C(void);\n;###RETH r\n;###HINT \n;###RETH again\n",
         "void C(void);",
         {"r", ""},
         true,
         3},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TMthdItem item(nullptr);
        const TLines lines = test::Lines(row.text);
        int cursor = 0;
        item.loadDeclaration(lines, cursor);
        EXPECT_EQ(item.declaration(), row.declaration);
        // Must be an ASSERT: the next check dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_EQ(item.declarationHints().has_value(), row.hasHints);
        if (row.hasHints) {
            EXPECT_EQ(*item.declarationHints(), row.hints);
        }
        EXPECT_EQ(cursor, row.cursor);
    }
}

// Placeholders in the declaration are filled in with the bean's name and the item's symbol. The
// first hint belongs to the return value and is left out when empty, so the second becomes
// parameter 1. Only the HTML form escapes the text, turning a<b into a&lt;b.
TEST_F(MthdItemTest, DeclarationHintInPlainAndHtmlForm) {
    const TLines lines =
        test::Lines("void #M#_#C#(byte *%'ModuleName'_x);\n;###RETH \n;###HINT a<b\n");
    int cursor = 0;
    ancestorItem->loadDeclaration(lines, cursor);
    bool html = false;
    EXPECT_EQ(ancestorItem->getDeclarationHint(false),
              "void Anc_Enable(byte *Anc_x);\r - 1. parameter: a<b");
    EXPECT_EQ(ancestorItem->getDeclarationHint(true),
              "<TT>void Anc_Enable(byte *Anc_x);</TT><UL><BR/><LI>1. parameter: a&lt;b</LI></UL>");
    EXPECT_EQ(ancestorItem->getShowHint(html),
              "void Anc_Enable(byte *Anc_x);\r - 1. parameter: a<b");

    // Without an owning list a declaration free of placeholders still comes back unchanged, and
    // without hints the HTML form has no list.
    TMthdItem bare(nullptr);
    int start = 0;
    bare.loadDeclaration(test::Lines("void D(void);"), start);
    EXPECT_EQ(bare.getDeclarationHint(false), "void D(void);");
    EXPECT_EQ(bare.getDeclarationHint(true), "<TT>void D(void);</TT>");
}

TEST_F(MthdItemTest, SymbolsWithShortenedHints) {
    struct TRow {
        const char* name;
        std::size_t length;
        std::string expectedHint;
    };
    const std::string x80(80, 'x');
    // The limit is 80 characters including the dots: 81 characters are cut to 77 plus three dots,
    // which is 80 again.
    const TRow rows[] = {
        {"eighty_kept", 80, x80},
        {"eighty_one_cut", 81, std::string(77, 'x') + "..."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        symbols.Clear();
        int cursor = 0;
        TMthdItem* const item = AddMethod(ancestor, std::string("M") + row.name);
        item->loadDeclaration(test::Lines(std::string(row.length, 'x')), cursor);
        // The long hint must fit on one line of template text, so carriage return and line feed
        // each become a blank and the percent sign is doubled.
        item->setHint("50%\r\nrest");
        item->makeDefines();
        const auto defined = Symbols();
        const std::string s = item->symbol();
        EXPECT_EQ(defined.at(s), s);
        EXPECT_EQ(defined.at(s + "_Hint"), row.expectedHint);
        EXPECT_EQ(defined.at(s + "_HintHintLong"), "50%%  rest");
        EXPECT_EQ(defined.count("MethodHintList"), 1U);
        EXPECT_EQ(defined.count("MethodList"), 1U);
    }

    // With a prefix set, both the method's own symbol and the list name carry it, and the plain
    // hint list name is not defined.
    symbols.Clear();
    env.Status().MethodSymbolPrefix = "KS_";
    ancestorItem->makeDefines();
    EXPECT_EQ(Symbols().count("KS_Enable"), 1U);
    EXPECT_EQ(Symbols().count("KS_MethodList"), 1U);
    EXPECT_EQ(Symbols().count("MethodHintList"), 0U);

    // A method that is switched off defines nothing at all, not even the list symbols.
    symbols.Clear();
    ancestorItem->applySelection(TSelection::No);
    ancestorItem->makeDefines();
    EXPECT_TRUE(Symbols().empty());
}

TEST_F(MthdItemTest, RenameRefusesAnyFindingOfTheIdentifierCheck) {
    test::TRecordingResponder responder;
    // A warning is enough to refuse the new name; only the Ok verdict below lets it through.
    project.identifierVerdict = TIdentifierCheck::Warning;
    project.identifierText = "reserved word";
    ancestorItem->renameMethod("int");
    EXPECT_EQ(ancestorItem->getItemName(), "Enable");
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0], "Incorrect method name: reserved word");

    project.identifierVerdict = TIdentifierCheck::Ok;
    ancestorItem->renameMethod("Start");
    EXPECT_EQ(ancestorItem->getItemName(), "Start");
    // A rename changes what getItemName returns, while itemName keeps the name set at creation.
    EXPECT_EQ(ancestorItem->itemName(), "Enable");
}

// A box that records the name edits it is asked to start.
class TNameEditBox final : public IInspectorBox {
public:
    void InvalidateItem(const TInspItem&) override {}
    int RowIndexOf(const TInspItem&) const override { return -1; }
    void RebuildRows() override {}
    void Repaint() override {}
    void ClearRows() override {}
    TInspList* ShownList() const override { return nullptr; }
    void ForgetList(const TInspList&) override {}
    int ShowValuePopup(int, const std::vector<std::uint16_t>&, bool,
                       const std::vector<std::string>*, const std::vector<std::string>&,
                       int) override {
        return -1;
    }
    bool ExecuteDateEditor(double&, int, int, double, double) override { return false; }
    // Keeps the callback instead of calling it, so the test decides when the edit ends. The name
    // cannot change before commit is called.
    void EditItemName(TInspItem&, std::function<void(std::string_view)> done) override {
        commit = std::move(done);
    }
    std::function<void(std::string_view)> commit;
};

TEST_F(MthdItemTest, NameDoubleClickShowsCodeOrEditsTheNameInTheTemplateEditor) {
    TNameEditBox box;
    EXPECT_EQ(ancestorItem->action(&box, TActionCode::NameDoubleClick, 0, 0), 0);
    EXPECT_EQ(project.calls.back(), "ShowItemCode Enable");

    // With a window that shows this very list in template editor mode, the same double click asks
    // the box for a name edit instead of showing code.
    test::TRecordingInspectorWindow window;
    window.list = &ancestor.Methods();
    window.templateEditorMode = true;
    EXPECT_EQ(ancestorItem->action(&box, TActionCode::NameDoubleClick, 0, 0), 0);
    // Stops the test if no edit was started, since calling an empty std::function throws.
    ASSERT_TRUE(box.commit);
    box.commit("Start");
    EXPECT_EQ(ancestorItem->getItemName(), "Start");
    // The sign stays as the template editor shows it, and a double click on it does not toggle.
    const std::int16_t sign = ancestorItem->statusSign();
    EXPECT_EQ(ancestorItem->action(&box, TActionCode::StatusDoubleClick, 0, 0), 0);
    ancestorItem->applySelection(TSelection::Never);
    EXPECT_EQ(ancestorItem->statusSign(), sign);
}

// Definition and state are saved apart: name and scope travel with the definition, the selection
// history with the state. Loading the state must leave the loaded name alone.
TEST_F(MthdItemTest, DefinitionAndStateRoundTrip) {
    ancestorItem->renameMethod("Go");
    ancestorItem->setMethodScope(TMthdEvntScope::meOVERRIDE);
    TLines definition;
    ancestorItem->saveItem(definition);
    TMthdItem loaded(&ancestor.Methods());
    int cursor = 0;
    loaded.loadItem(definition, cursor);
    EXPECT_EQ(loaded.getItemName(), "Go");
    EXPECT_EQ(loaded.methodScope(), TMthdEvntScope::meOVERRIDE);

    ancestorItem->applySelection(TSelection::Never);
    TLines state;
    ancestorItem->saveState(state);
    // Loading moves the cursor on, so it is set back before each new text.
    cursor = 0;
    loaded.loadState(state, cursor);
    // Though the item was saved while locked as Never, the value before the lock and the user's
    // Yes come back.
    EXPECT_TRUE(loaded.lastSelection());
    EXPECT_EQ(loaded.lastUserSel(), TSelection::Yes);
    EXPECT_EQ(loaded.getItemName(), "Go");

    // Selection texts are exact: "Never" is none of them and leaves the current selection.
    TMthdItem fresh(&ancestor.Methods());
    fresh.setValue(true);
    ASSERT_EQ(fresh.getSelected(), TSelection::Yes);
    cursor = 0;
    fresh.loadState(test::Lines("LastSelection=Yes\nLastUserSel=Never\n"), cursor);
    EXPECT_EQ(fresh.lastUserSel(), TSelection::Yes);

    // An unknown scope reads as private.
    cursor = 0;
    loaded.loadItem(test::Lines("Name=X\nScope=public\n"), cursor);
    EXPECT_EQ(loaded.methodScope(), TMthdEvntScope::mePRIVATE);
}

} // namespace
} // namespace ds
