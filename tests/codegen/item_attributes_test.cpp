/*
 * Checks the attributes by which templates read and change the items of a bean, going through the
 * template host of a real project. The fixture builds one bean with items of many families, and
 * two helpers read or write an attribute by path and name. After a call the tests look at the
 * answer, the remembered error texts, the item itself and the result byte, which is the level at
 * which a script asks for another run. Both helpers clear the remembered errors first, while the
 * result byte stays until a test resets it.
 */
#include "codegen/item_attributes.h"

#include "hwitems/addr_item.h"
#include "hwitems/hw_item_classes.h"
#include "hwitems/pin_num_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prio_item.h"
#include "hwitems/tmng_item.h"
#include "items/bool_date_items.h"
#include "items/grup_items.h"
#include "items/hw_item_stand_ins.h"
#include "items/list_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"
#include "items/xtrn_edit_items.h"
#include "project/bean.h"
#include "project/mthd_item.h"
#include "template/i_template_host.h"
#include "template/macro_processor.h"

#include "items/items_test_support.h"
#include "project/project_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// Describes a bean with one property and one method. The method Enable is what the Selection
// checks address; the items of the other families are added in code by the fixture.
std::string AttrDescription() {
    return "[Attr]\nDescription=A bean of the tests\nVersion=01.00\n[Options]\nShortcut=At\n"
           "[Properties]\nPropertyCount=1\n"
           "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=At\n"
           "[EndOfProperty]\n[Methods]\nMethodCount=1\n"
           "[Method]\nType=TMthdItem\nName=Enable\nSymbol=Enable\nTypeSpec=typeMethod\n"
           "[EndOfMethod]\n[Declarations]\n  void %'ModuleName'_Enable(void);\n[EndOfMethod]\n"
           "[Events]\nEventCount=0\n[_end_]\n";
}

// One bean of a real project with an item of every family the attributes name, reached the way
// templates reach it: the processor's host is the project's, which forwards to the table.
class ItemAttributesTest : public ::testing::Test {
protected:
    // Builds in a fixed order: item classes and enum specs first, then the catalogue entry and the
    // description on disk, then the bean that needs both, and last the items. The processor gets
    // the bean as its component at the end, so paths without a prefix refer to this bean.
    ItemAttributesTest() {
        RegisterHwItemClasses();
        test::AddEnumSpec("typeMethod", {"yes", "no"});
        test::AddEnumSpec("typeAbc", {"a", "b", "c"});
        test::AddEnumSpec("typeXy", {"x", "y"});
        env.catalogue.beans.insert("Attr");
        const std::string path = JoinPath(UserDataRoot(), "Beans/Attr/Attr.bean");
        // The part before the last slash is the folder, which has to exist before the description
        // is written into it.
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, AttrDescription());
        bean = dynamic_cast<TBean*>(project.AddBean("Attr", "", false, false, false));
        if (bean == nullptr) {
            // A fatal test assertion cannot be used in a constructor, so a failed bean just leaves
            // the item pointers null. That is why each test first asserts that the bean exists;
            // without it the test would go on to null pointers.
            return;
        }
        flag = &Add<TBoolItem>("Flag");
        flag->setTypeSpecName("typeMethod");
        num = &Add<TIntgItem>("Num");
        real = &Add<TRealItem>("Real");
        lines = &Add<TStrgListItem>("Lines");
        str = &Add<TStrgItem>("Str");
        list = &Add<TListItem>("List");
        // Three entries make MaxItem answer 2, the last index counted from 0, and let a maximum of
        // 2 fall below the number of entries.
        for (int i = 0; i < 3; ++i) {
            list->childList()->Add(std::make_unique<TStrgItem>(list->childList()));
        }
        enumItem = &Add<TEnumItem>("Enum");
        enumItem->setTypeSpecName("typeAbc");
        enumItem->setIndex(1);
        // Allows TypeSpecName to be set; one of the edge cases turns this off again to get the
        // refusal.
        enumItem->setTypeChangeAble(true);
        group = &Add<TGrupItem>("Grp");
        time = &Add<TTimeItem>("Time");
        tmng = &Add<TTmngItem>("Tmng");
        cfpi = &Add<TCfpiStandIn>("Cfpi");
        port = &Add<TPortItem>("Port");
        port2 = &Add<TPortItem>("Port2");
        addr = &Add<TAddrItem>("Addr");
        prio = &Add<TPrioItem>("Prio");
        prior = &Add<TPriorItem>("Prior");
        real->setValue(1.0);
        lines->stringList() = {"one", "two", "three"};
        mp().SetDriverExtension("never@:rmbr_all");
        mp().SetComponent(bean);
    }
    // Runs before the members are destroyed, so the processor lets go of the bean while the
    // project still exists.
    ~ItemAttributesTest() override {
        mp().SetComponent(nullptr);
        mp().SetDriverExtension({});
    }

    // Adds an item to the bean and hands back a reference to it. The reference is taken before the
    // pointer is moved into the property list, which owns the item from then on. The name is
    // always the symbol plus " item", so a message shows which of the two it quotes: "Enum item"
    // is the name, "Enum" the symbol.
    template <class T> T& Add(std::string_view symbol) {
        TInspList* properties = bean->PropertyList();
        auto item = std::make_unique<T>(properties);
        T& ref = *item;
        item->setSymbol(symbol);
        item->setItemName(std::string(symbol) + " item");
        properties->Add(std::move(item));
        // A symbol table made before this point would not know the new item, and paths could miss
        // it.
        bean->DropSymbolTable();
        return ref;
    }

    [[nodiscard]] TMacroProcessor& mp() const { return *project.Status().MacroProcessor; }

    // Reads one attribute as a template would. An empty optional means the request was refused,
    // which differs from an empty text; the reason is then in Errors().
    std::optional<std::string> Get(std::string_view path, std::string_view attribute) {
        mp().ClearRememberedErrors();
        return TemplateHost(mp().Owner()).GetItemAttribute(mp(), path, attribute);
    }
    // Writes one attribute and returns nothing, so success shows only in Errors(), the result byte
    // and the item. Clearing first keeps an error of an earlier call out of the next check.
    void Set(std::string_view path, std::string_view attribute, std::string_view value) {
        mp().ClearRememberedErrors();
        TemplateHost(mp().Owner()).SetItemAttribute(mp(), path, attribute, value);
    }
    // The reported texts, newest last.
    [[nodiscard]] std::string Errors() const {
        std::string text;
        const TTextLines errors = mp().CopyRememberedErrors();
        // The processor hands over the newest text first, so walking backwards gives the order in
        // which the errors were reported.
        for (auto it = errors.rbegin(); it != errors.rend(); ++it) {
            // Cuts the first six characters, which the expected texts leave out. A remembered text
            // shorter than that would make substr throw.
            text += it->substr(6) + "\n";
        }
        return text;
    }

    // The environment comes before the project and the registration after it. Destruction runs the
    // other way round, so the project goes while its environment is still there.
    test::TProjectEnv env;
    test::TTestProject project;
    TItemAttributesRegistration registration;
    TBean* bean = nullptr;
    TBoolItem* flag = nullptr;
    TIntgItem* num = nullptr;
    TRealItem* real = nullptr;
    TStrgListItem* lines = nullptr;
    TStrgItem* str = nullptr;
    TListItem* list = nullptr;
    TEnumItem* enumItem = nullptr;
    TGrupItem* group = nullptr;
    TTimeItem* time = nullptr;
    TTmngItem* tmng = nullptr;
    TCfpiStandIn* cfpi = nullptr;
    TPortItem* port = nullptr;
    TPortItem* port2 = nullptr;
    TAddrItem* addr = nullptr;
    TPrioItem* prio = nullptr;
    TPriorItem* prior = nullptr;
};

// Each row sets, then reads back, one attribute of one family, from level 0.
TEST_F(ItemAttributesTest, EveryFamilyGetsAndSetsItsAttributes) {
    ASSERT_NE(bean, nullptr);
    struct TRow {
        std::string name;
        std::string path;
        std::string attribute;
        std::optional<std::string> set; // nullopt: only read
        std::string got;
        // The result byte expected after the write; rows that only read do not check it.
        int level;
    };
    // The order of the rows matters, as they share one bean and later rows build on earlier ones.
    // Value sets Num to 42, so writing the same number as Text leaves the level at 0, and
    // SymbolValue later reads 42. ItemsCount answers 3 while the enum still has the type a, b, c;
    // the next row changes it to one with two names. A percent sign comes back doubled, "5%" as
    // "5%%".
    const std::vector<TRow> rows = {
        {"name", "Num", "Name", std::nullopt, "Num item", 0},
        {"bool", "Flag", "Bool", "YES", "yes", 0},
        {"intg_value", "Num", "Value", "42", "42", 1},
        {"intg_text_same", "Num", "Text", "42", "42", 0},
        {"str_percent_doubled", "Str", "Value", "5%", "5%%", 1},
        {"intg_min", "Num", "MinValue", "-3", "-3", 1},
        {"intg_max", "Num", "MaxValue", "100", "100", 1},
        {"real_max", "Real", "MaxValue", "2.5", "2.5", 1},
        {"list_min", "List", "MinValue", "1", "1", 1},
        {"list_max_item", "List", "MaxItem", std::nullopt, "2", 0},
        {"list_first_index", "List", "ItemsNameFirstIndex", "2", "2", 0},
        {"enum_index", "Enum", "Index", "2", "2", 1},
        {"enum_count", "Enum", "ItemsCount", std::nullopt, "3", 0},
        {"enum_type_spec", "Enum", "TypeSpecName", "typeXy", "typeXy", 1},
        {"read_only", "Str", "ReadOnly", "yes", "yes", 1},
        {"extra_text", "Str", "ExtraText", "note", "note", 1},
        {"item_level", "Str", "ItemLevel", "EXPERT", "EXPERT", 0},
        {"expanded", "Grp", "Expanded", "yes", "yes", 1},
        {"time_format", "Time", "TimeFormat", "HH_MM", "HH_MM", 0},
        {"timing_type", "Tmng", "TimingType", "CATPURE", "CATPURE", 0},
        {"overclocked", "Tmng", "OverClocked", "TRUE", "yes", 1},
        {"min_count", "Cfpi", "MinCount", "7", "7", 1},
        {"max_count", "Cfpi", "MaxCount", "255", "255", 1},
        {"allocate", "Port", "Allocate", "no", "no", 1},
        {"sharing_type", "Port", "SharingType", "RUN_TIME", "RUN_TIME", 0},
        {"spec_regs", "Port", "SpecRegsRequired", "A,B", "A,B", 0},
        {"same_index_pin", "Port", "SameValueIndexAsPin", "Port2", "Port2", 0},
        {"same_index_unlinked", "Port", "SameValueIndexAsPin", "NULL", "NULL", 0},
        {"addr_type", "Addr", "AddrType", "[internal]", "[internal]", 1},
        {"main_priority", "Prior", "MainPriority", "Prio", "Prio", 0},
        {"line", "Lines", "Line[2]", "TWO", "TWO", 0},
        {"symbol_value", "Num", "SymbolValue[Num]", std::nullopt, "42", 0},
        {"is_error", "Str", "IsError", std::nullopt, "no", 0},
        {"repeat_with_timing", "Str", "RepeatCHGwithTiming", "", "", 2},
        {"error", "Str", "Error", "broken", "broken", 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row from 0, so the level checked below comes from this row alone.
        mp().SetResultByte(0);
        const std::string getAttribute =
            row.attribute == "RepeatCHGwithTiming" ? "Name" : row.attribute;
        if (row.set) {
            Set(row.path, row.attribute, *row.set);
            EXPECT_EQ(Errors(), "");
            EXPECT_EQ(mp().ResultByte(), row.level);
        }
        // This attribute is a request and not a value, so its row ends once the level has been
        // checked.
        if (row.attribute == "RepeatCHGwithTiming") {
            continue;
        }
        EXPECT_EQ(Get(row.path, getAttribute), row.got);
        EXPECT_EQ(Errors(), "");
    }
    // The items are asked directly as well, since a value that was merely stored as text and
    // echoed would pass the loop. MainPriority has to end up as a pointer to the item named
    // "Prio", and Line counts from 1, so Line[2] replaced "two".
    EXPECT_TRUE(tmng->Overclocked());
    EXPECT_EQ(cfpi->GetMinCount(), 7);
    EXPECT_EQ(prior->MainPriority(), prio);
    EXPECT_EQ(lines->stringList(), (std::vector<std::string>{"one", "TWO", "three"}));
}

// The message column shows an item's text whether or not it is a message: a status text (no
// message shown) is what ExtraText answers, while Error answers only a shown message.
TEST_F(ItemAttributesTest, ExtraTextAnswersTheTextTheItemShows) {
    ASSERT_NE(bean, nullptr);
    str->showStatusText("Xtal * 4");
    // Makes sure the text is really a status text; with a message shown, both attributes would
    // answer the same and the test would prove nothing.
    ASSERT_FALSE(str->isMessageShown());
    EXPECT_EQ(Get("Str", "ExtraText"), "Xtal * 4");
    EXPECT_EQ(Get("Str", "Error"), "");
    str->setError("broken");
    EXPECT_EQ(Get("Str", "ExtraText"), "broken");
    EXPECT_EQ(Get("Str", "Error"), "broken");
}

// Index asks for another run only when the setter really moved the index: one it refuses or
// clamps back onto the current index leaves the level alone.
TEST_F(ItemAttributesTest, IndexRaisesTheLevelOnlyWhenTheIndexMoved) {
    ASSERT_NE(bean, nullptr);
    struct TRow {
        std::string name;
        int before;
        std::string value;
        int after;
        int level;
    };
    // The type has the indexes 0 to 2, so 7 ends at 2. Coming from 2 nothing moves and the level
    // stays 0; coming from 0 the index moves and the level becomes 1.
    const std::vector<TRow> rows = {
        {"moved", 1, "0", 0, 1},
        {"unset_refused_without_delete", 1, "-1", 1, 0},
        {"beyond_the_last_clamped_onto_it", 2, "7", 2, 0},
        {"beyond_the_last_clamped_from_another", 0, "7", 2, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        enumItem->setIndex(row.before);
        // A start that was not taken over would make the comparison of before and after
        // meaningless.
        ASSERT_EQ(enumItem->index(), row.before);
        mp().SetResultByte(0);
        Set("Enum", "Index", row.value);
        EXPECT_EQ(Errors(), "");
        EXPECT_EQ(enumItem->index(), row.after);
        EXPECT_EQ(mp().ResultByte(), row.level);
    }
}

// A kind of timing a template names is the kind the timing item keeps and writes into the
// project file, and the template reads it back under the same name.
TEST_F(ItemAttributesTest, TimingKindsOfTemplatesAreTheKindsTheItemStores) {
    ASSERT_NE(bean, nullptr);
    // Pairs the name used in templates with the one written to the file. The two are spelled
    // independently, so neither can be derived from the other: "PERIOD_COMPACT" is stored as
    // "compact", "AD_CONV_TIME" as "convtime".
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"BAUD", "baud"},
        {"BAUD_LIST", "baud_list"},
        {"CATPURE", "capture"},
        {"PERIOD", "period"},
        {"PERIOD_LIST", "period_list"},
        {"PERIOD_COMPACT", "compact"},
        {"AD_CONV_TIME", "convtime"},
        {"UNIVERSAL", "universal"},
        {"UNVERSAL_incl0", "universal_0"},
        {"COMPARE_VALUE", "compval"},
        {"COMPARE_VALUE_NoHiLIMIT", "compval_nohilimit"},
        {"COMPARE_VALUE_COMPACT", "compval_compact"},
        {"COMPARE_VALUE_COMPACT_full", "compval_full_compact"},
        {"COMPARE_VALUE_NoHiLIMIT_COMPACT", "compval_nohilimit_compact"},
        {"COMPARE_VALUE_incl0", "compval_0"},
        {"COMPARE_VALUE_full", "compval_full"},
    };
    for (const auto& [macro, stored] : rows) {
        SCOPED_TRACE(macro);
        Set("Tmng", "TimingType", macro);
        EXPECT_EQ(Errors(), "");
        // Checks the stored name apart from the name read back, because a wrong kind that maps
        // both ways would still return the same template name.
        EXPECT_EQ(TimingTypeFileName(tmng->GetTimingType()), stored);
        EXPECT_EQ(Get("Tmng", "TimingType"), macro);
    }
    // Template names are matched as spelled in the table: "CATPURE" is the one for capture, and
    // "CAPTURE" is refused.
    Set("Tmng", "TimingType", "CAPTURE");
    EXPECT_EQ(Errors(), "Unsupported value\n");
}

TEST_F(ItemAttributesTest, TemplateLinesReachTheItemsOfTheRunningBean) {
    ASSERT_NE(bean, nullptr);
    // Two lines that write and two that read. The second write has no value and the last path has
    // an unclosed prefix, so each pair holds one line that works and one that reports an error.
    TLines script = {"%set Num Value 7", "%set Lines Strings", "[%get(Num, Value)]",
                     "[%get(@Num, Value)]"};
    TTextLines output;
    TMacroProcParam param;
    // The parameter holds addresses of the local script and output, so both have to live until the
    // run is over.
    param.sourceName = "Test.chg";
    param.sourceLines = &script;
    param.destination = &output;
    param.component = bean;
    mp().SetResultByte(0);
    mp().ProcessDriverFile(param);
    // The write lines leave nothing in the output. A read that fails still produces its line with
    // nothing in place of the value, hence "[]".
    EXPECT_EQ(output, (TTextLines{"[7]", "[]"}));
    EXPECT_EQ(num->getText(), "7");
    // The change of Num from 0 to 7 raised the level; the two failing lines did not stop the run.
    EXPECT_EQ(mp().ResultByte(), 1);
    // Errors raised by a script line carry its number and the file name, which the direct calls in
    // the other tests do not have.
    EXPECT_EQ(Errors(), "at line 2: %set Strings -no value specified (file: Test.chg)\n"
                        "at line 4: Property not found: \"@Num\" (file: Test.chg)\n");
}

TEST_F(ItemAttributesTest, WriteOnlyAttributes) {
    ASSERT_NE(bean, nullptr);
    TTmngStandIn& failed = Add<TTmngStandIn>("Failed");
    // The state is set directly on the item, so IsError can be seen answering "yes" without a
    // timing that really fails.
    failed.SetTimingState(ITimingTypeItem::TimingErrorShown);
    EXPECT_EQ(Get("Failed", "IsError"), "yes");
    EXPECT_EQ(Get("Str", "DisabledValue"), Get("Str", "Value"));
    Set("Str", "Warning", "careful");
    EXPECT_EQ(str->warningText(), "Warning: careful");
    // The leading number selects the entry and the rest is the text of its mark. Index 2 needs at
    // least three marks, which is checked before the access; "x careful" further down has no
    // number and is a bad index.
    Set("Enum", "IndexError", "2 not this one");
    ASSERT_GE(enumItem->valueMarks().size(), 3u);
    EXPECT_EQ(enumItem->valueMarks()[2].text, "not this one");
    Set("Enum", "IndexWarning", "x careful");
    EXPECT_EQ(Errors(), "Bad Index\n");
    // The attribute can be written but not read: the read gives no answer and reports an unknown
    // feature, although the item is of the right family.
    EXPECT_EQ(Get("Enum", "IndexError"), std::nullopt);
    EXPECT_EQ(Errors(), "Unknown feature \"IndexError\"\n");

    // ReadOnlyALL reaches the group and every item below it, each by its symbol.
    auto child = std::make_unique<TStrgItem>(group->childList());
    TStrgItem& inner = *child;
    inner.setSymbol("Inner");
    group->childList()->Add(std::move(child));
    // The child was added by hand and not through Add, so the symbol table has to be dropped here
    // as well. ReadOnlyALL finds each item by its symbol and would otherwise depend on a table
    // made before "Inner" existed.
    bean->DropSymbolTable();
    Set("Grp", "ReadOnlyALL", "yes");
    EXPECT_EQ(Errors(), "");
    EXPECT_TRUE(group->getReadOnly());
    EXPECT_TRUE(inner.getReadOnly());
    // Only in the running bean.
    Set("@>" + bean->GetDeviceName() + "@Grp", "ReadOnlyALL", "no");
    EXPECT_EQ(Errors(), "");
    EXPECT_FALSE(inner.getReadOnly());
}

TEST_F(ItemAttributesTest, ItemsOfAnotherFamilyReportTheRowsTypeError) {
    ASSERT_NE(bean, nullptr);
    struct TRow {
        std::string attribute;
        // 0 reads the attribute, 1 writes it.
        int direction;
        std::string message;
    };
    // Each row is tried on a plain string item, which belongs to none of the families asked for.
    // The texts differ from row to row and are compared exactly. Some attributes are refused in
    // one direction only: ItemsCount is a type error when read here, but an unknown feature when
    // written.
    const std::vector<TRow> rows = {
        {"Bool", 0, "Error in item type, boolean expected"},
        {"Index", 1, "Error in property type: \"Str\""},
        {"Strings", 1, "%set Strings - bad item type"},
        {"MaxItem", 0, "%get MaxItem - error in item type"},
        {"MinValue", 1, "Error in type of the item"},
        {"MaxValue", 0, "Error in type of the item"},
        {"MinCount", 0, "Error in type of the item, TCfpiItem expected"},
        {"MaxCount", 1, "Error in type of the item, TCfpiItem expected"},
        {"AddrType", 0, "Error in type of the item, Address expected"},
        {"ItemFile", 1, "Error in type of the item, ListItemFromFile expected"},
        {"Allocate", 0, "Error in type of the item, Peripheral expected"},
        {"Expanded", 1, "Error in type of the item, Group expected"},
        {"Selection", 0, "Method/event not found: \"Str\""},
        {"IndexError", 1, "Error in item type, enum item required"},
        {"IndexWarning", 1, "Error in item type, enum item required"},
        {"TimeFormat", 0, "Error in item type, time required"},
        {"TimingType", 1, "Error in item type, timing item required"},
        {"ItemsCount", 0, "Error in item type, enum item required"},
        {"ImportSymbols", 1, "%set ImportSymbols - bad item type"},
        {"SpecRegsRequired", 0, "bad item type, PRPH expected"},
        {"ItemsNameFirstIndex", 1, "Error in item type, list expected"},
        {"SameValueIndexAsPin", 0, "Error in item type, pin expected"},
        {"Line[1]", 0, "Error in type of the item"},
        // Rows that serve only some families answer the others as unknown.
        {"PinNumber", 0, "Unknown feature \"PinNumber\""},
        {"SharingType", 1, "Unknown feature \"SharingType\""},
        {"OverClocked", 0, "Unknown feature \"OverClocked\""},
        {"TypeSpecName", 1, "Unknown feature \"TypeSpecName\""},
        {"MainPriority", 0, "Unknown feature \"MainPriority\""},
        {"value", 0, "Unknown feature \"value\""},
        {"IsError", 1, "Unknown feature \"IsError\""},
        {"Warning", 0, "Unknown feature \"Warning\""},
        {"ItemsCount", 1, "Unknown feature \"ItemsCount\""},
        {"Name", 1, "Item name cannot be set."},
    };
    str->setText("kept");
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.attribute);
        mp().SetResultByte(0);
        if (row.direction == 0) {
            EXPECT_EQ(Get("Str", row.attribute), std::nullopt);
        } else {
            Set("Str", row.attribute, "1");
        }
        // A refusal has to leave exactly one text, no request for another run and the item as it
        // was.
        EXPECT_EQ(Errors(), row.message + "\n");
        EXPECT_EQ(mp().ResultByte(), 0);
        EXPECT_EQ(str->getText(), "kept");
    }
}

TEST_F(ItemAttributesTest, EdgeCasesOfThePart) {
    ASSERT_NE(bean, nullptr);
    // A real value within a ten-billionth of the old one changes nothing.
    mp().SetResultByte(0);
    // The difference is 1e-13, well below the limit of 1e-10, so the old value stays and no
    // further run is asked for.
    Set("Real", "Value", "1.0000000000001");
    EXPECT_EQ(real->getValue(), 1.0);
    EXPECT_EQ(mp().ResultByte(), 0);

    // "no" leaves a read-only item of the definition alone; "!no" clears all three flags.
    str->setDefinedReadOnly(true);
    str->setUserReadOnly(true);
    str->setReadOnly(true);
    Set("Str", "ReadOnly", "no");
    EXPECT_TRUE(str->getReadOnly());
    Set("Str", "ReadOnly", "!no");
    EXPECT_FALSE(str->getReadOnly());
    EXPECT_FALSE(str->getDefinedReadOnly());
    EXPECT_FALSE(str->getUserReadOnly());

    // Lines: one past the last appends, beyond it and line 0 are out of range.
    Set("Lines", "Line[4]", "four");
    EXPECT_EQ(lines->stringList().size(), 4u);
    Set("Lines", "Line[6]", "six");
    EXPECT_EQ(Errors(), "Index out of range\n");
    EXPECT_EQ(Get("Lines", "Line[0]"), std::nullopt);
    EXPECT_EQ(Errors(), "Index out of range\n");

    // A maximum below the number of entries asks for another run of the script.
    mp().SetResultByte(0);
    // The list has three entries, one more than the new maximum, which gives level 3 and not the 1
    // that other changed limits give.
    Set("List", "MaxValue", "2");
    EXPECT_EQ(mp().ResultByte(), 3);

    // Unlinking the main priority sets the level to exactly 1.
    Set("Prior", "MainPriority", "Prio");
    mp().SetResultByte(0);
    Set("Str", "RepeatCHGwithTiming", "");
    EXPECT_EQ(mp().ResultByte(), 2);
    Set("Prior", "MainPriority", "#NULL#");
    EXPECT_EQ(mp().ResultByte(), 1);
    EXPECT_EQ(Get("Prior", "MainPriority"), "#NULL#");

    // Selection names are exact: "YES" counts as "no".
    Set("Enable", "Selection", "YES");
    EXPECT_EQ(Get("Enable", "Selection"), "no");

    enumItem->setTypeChangeAble(false);
    Set("Enum", "TypeSpecName", "typeXy");
    EXPECT_EQ(Errors(), "It is not possible to change Type of the item \"Enum item\". Use Tessary "
                        "to set feature \"TypeChangeAble\" to true for the item.\n");

    Set("Lines", "Strings", "");
    EXPECT_EQ(Errors(), "%set Strings -no value specified\n");
    // The leading plus adds to the list instead of replacing it and is not part of the stored
    // line.
    Set("Lines", "Strings", "+five");
    EXPECT_EQ(lines->stringList().back(), "five");
    EXPECT_EQ(Errors(), "");
}

// Reading SymbolValue makes the item's symbols for the moment of the question. The test gives the
// processor its own defines, lists and a global, then checks that the question leaves them as they
// were.
TEST_F(ItemAttributesTest, SymbolValueLeavesEveryTableAsItWas) {
    ASSERT_NE(bean, nullptr);
    num->setText("9");
    TSymbolList defines;
    ASSERT_TRUE(defines.Add("Own=1"));
    TListTable lists;
    mp().SetPrgDefines(&defines);
    mp().SetPrgLists(&lists);
    mp().DefineGlobal("Global", "g");
    // Taken after the global is defined, so any symbol left behind shows up as a higher count.
    const int globals = mp().GlobalSymbols().Count();

    EXPECT_EQ(Get("Num", "SymbolValue[Num]"), "9");
    // A symbol the item does not make is answered with a fixed text and not with a refusal.
    EXPECT_EQ(Get("Num", "SymbolValue[Other]"), "#undef#");
    EXPECT_EQ(mp().GlobalSymbols().Count(), globals);
    EXPECT_EQ(mp().SymbolValue("Global"), "g");
    // The item's symbol was visible to the question above and must not be known outside it.
    EXPECT_FALSE(mp().SymbolValue("Num"));
    EXPECT_EQ(mp().PrgDefines(), &defines);
    EXPECT_EQ(mp().PrgLists(), &lists);
    EXPECT_EQ(defines.Count(), 1);
    EXPECT_FALSE(mp().AllowGlobalDefines());
    EXPECT_FALSE(mp().ScratchScopeOpen());
    // The processor has been given the addresses of two local tables, which end with this test
    // while the fixture's processor lives on. Its current lists are therefore cleared first.
    mp().ClearCurrentLists();
}

// An item whose symbols cannot be made.
class TFailingItem final : public TStrgItem {
public:
    explicit TFailingItem(TInspList* owner) : TStrgItem(owner) {}
    // Defines one symbol before it throws, so there is something half made that has to disappear
    // again.
    void makeDefines() override {
        defineSymbol("Half", "made");
        throw std::runtime_error("broken item");
    }
};

TEST_F(ItemAttributesTest, SymbolValueRestoresTheTablesWhenTheItemRaises) {
    ASSERT_NE(bean, nullptr);
    Add<TFailingItem>("Failing");
    TSymbolList defines;
    mp().SetPrgDefines(&defines);
    mp().DefineGlobal("Global", "g");
    // The exception passes through to the caller, and the checks below ask for the same state that
    // a successful read leaves.
    EXPECT_THROW((void)Get("Failing", "SymbolValue[Half]"), std::runtime_error);
    EXPECT_EQ(mp().SymbolValue("Global"), "g");
    EXPECT_FALSE(mp().SymbolValue("Half"));
    EXPECT_EQ(mp().PrgDefines(), &defines);
    EXPECT_FALSE(mp().AllowGlobalDefines());
    EXPECT_FALSE(mp().ScratchScopeOpen());
    // The count has to be balanced on the way out through an exception too.
    EXPECT_EQ(project.Status().NoBeepCount, 0);
    mp().ClearCurrentLists();
}

TEST_F(ItemAttributesTest, ConversionFailuresWithoutATextEndTheRun) {
    ASSERT_NE(bean, nullptr);
    // These rows have no error text of their own, so a failed conversion is thrown to the caller
    // instead of being remembered. The last of them names an existing item that is not a port.
    EXPECT_THROW(Set("Cfpi", "MinCount", "many"), std::runtime_error);
    EXPECT_THROW(Set("Cfpi", "MaxCount", "x"), std::runtime_error);
    EXPECT_THROW(Set("Port", "SameValueIndexAsPin", "Str"), std::runtime_error);
    EXPECT_EQ(project.Status().NoBeepCount, 0);
    // Integer rows with a text of their own report it.
    Set("Num", "MinValue", "x");
    EXPECT_EQ(Errors(), "Error in integer value: x for property \"Num\"\n");
    Set("Enum", "Index", "x");
    EXPECT_EQ(Errors(), "Error in integer value: x for property \"Enum\" Index\n");
    // Only a point separates decimals, so "1,5" is not a real number here.
    Set("Real", "MaxValue", "1,5");
    EXPECT_EQ(Errors(), "Error in real value: 1,5 for property \"Real\"\n");
}

TEST_F(ItemAttributesTest, PathsNameBeansByPrefix) {
    ASSERT_NE(bean, nullptr);
    struct TRow {
        std::string name;
        std::string path;
        std::optional<std::string> got;
        std::string message;
    };
    // Without a prefix the path means the running bean; "@>" with a name selects a bean by that
    // name, even the running one. A missing inherited item reports two errors, first the item and
    // then the bean that could not be reached.
    const std::vector<TRow> rows = {
        {"own_item", "Num", "0", ""},
        {"named_bean", "@>" + bean->GetDeviceName() + "@Num", "0", ""},
        {"no_such_bean", "@>Nobody@Num", std::nullopt, "Unassigned bean (property \">Nobody\")"},
        {"no_cpu", "@_CPU_@Num", std::nullopt, "Unassigned bean (property \"_CPU_\")"},
        {"inherited_missing", "@Inh@Num", std::nullopt,
         "inherited item not found: \"Inh\"\nUnassigned bean (property \"Inh\")"},
        {"no_such_item", "Missing", std::nullopt, "Property not found: \"Missing\""},
        // A prefix without its closing "@" names nothing: the whole path is reported.
        {"unclosed_prefix", "@Num", std::nullopt, "Property not found: \"@Num\""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Get(row.path, "Value"), row.got);
        EXPECT_EQ(Errors(), row.message.empty() ? "" : row.message + "\n");
    }
    mp().SetResultByte(0);
    // Writing through an unclosed prefix must not fall back to the item called Num: its text stays
    // "0" and the level does not move.
    Set("@Num", "Value", "5");
    EXPECT_EQ(num->getText(), "0");
    EXPECT_EQ(mp().ResultByte(), 0);
}

TEST_F(ItemAttributesTest, FilesNotForBeansReachOnlyTheCpuBean) {
    ASSERT_NE(bean, nullptr);
    // Without a component the processor works on a file that belongs to no bean, so a plain path
    // has nothing to refer to.
    mp().SetComponent(nullptr);
    EXPECT_EQ(Get("Num", "Value"), std::nullopt);
    EXPECT_EQ(Errors(),
              "Command %get cannot be used in this type of files. It is only for beans.\n");
    Set("Num", "Value", "1");
    EXPECT_EQ(Errors(),
              "Command %set cannot be used in this type of files. It is only for beans.\n");
    TComp* cpu = project.AddBean("Davez", "", false, false, false);
    ASSERT_NE(cpu, nullptr);
    project.SetTargetCpu(cpu);
    // The prefix of the CPU bean still works without a component, because it names its bean
    // itself.
    EXPECT_EQ(Get("@_CPU_@DeviceName", "Value"), cpu->GetDeviceName());
    EXPECT_EQ(Errors(), "");
    // A value the CPU bean's own script changes asks for another run of it.
    mp().SetComponent(cpu);
    mp().SetResultByte(0);
    Set("DeviceName", "Value", "Cpu2");
    EXPECT_EQ(Errors(), "");
    // The same kind of write in an ordinary bean gives level 1, as for Num above.
    EXPECT_EQ(mp().ResultByte(), 3);
}

TEST_F(ItemAttributesTest, ErrorsOfTheSecondTestRunStickAndMarkTheBean) {
    ASSERT_NE(bean, nullptr);
    // Stands for the second test run while the error is written and is put back at once, so the
    // checks below and the repeated write happen outside it.
    project.Status().RunningChangeScript = 3;
    Set("Str", "Error", "from the test");
    project.Status().RunningChangeScript = 0;
    EXPECT_EQ(str->errorText(), "from the test");
    // The error is marked twice, on the item and in the flags of the bean that holds it.
    EXPECT_TRUE(str->hasFlag(TItemFlag::GenerationError));
    EXPECT_NE(bean->ErrorFlags() & TBeanError::SecondTestRun, 0);
    // The same text again changes nothing.
    mp().SetResultByte(0);
    Set("Str", "Error", "from the test");
    EXPECT_EQ(mp().ResultByte(), 0);
}

TEST_F(ItemAttributesTest, WithoutTheTableTheProjectRefusesAsWithoutAProject) {
    ASSERT_NE(bean, nullptr);
    // Takes away the table that the fixture's registration put in place. Num is still in the bean,
    // yet it is reported as not found, since the project has nothing left to forward the request
    // to.
    SetItemAttributes(nullptr);
    EXPECT_EQ(Get("Num", "Value"), std::nullopt);
    EXPECT_EQ(Errors(), "Property not found: \"Num\"\n");
}

} // namespace
} // namespace ds
