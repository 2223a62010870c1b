/*
 * Checks the tree, hints, captions, watch expressions and declaration texts that the symbol
 * browser derives from debug records. The scripted source links its records in the constructor and
 * hands them out through ISymbolSource; BuildBrowserTree turns them into nodes, and Texts reduces
 * a node to the texts of its direct children for comparison. A test that needs another case
 * changes the public fields for loading or module order before it builds the tree. Declarations
 * are also checked on type records made inside a test.
 */
#include "debugger/symbol_browser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace ds {
namespace {

// Two modules, main and util, with the records as the library hands them out.
class TBrowserWorld final : public ISymbolSource {
public:
    TBrowserWorld() {
        units[0].number = 0;
        std::strcpy(units[0].name, "main");
        units[0].next = &units[1];
        units[1].number = 1;
        std::strcpy(units[1].name, "util");
        tInt.typeClass = KSDBG_TYPE_BASIC;
        tInt.basicType = 5;
        tInt.size = 2;
        tVoid.typeClass = KSDBG_TYPE_BASIC;
        tVoid.basicType = 13;
        arrayOf10.typeClass = KSDBG_TYPE_ARRAY;
        arrayOf10.element = &tInt;
        arrayOf10.dimensions = 1;
        arrayOf10.bounds = bounds10;
        pointer.typeClass = KSDBG_TYPE_POINTER;
        pointer.element = &arrayOf10;
        array18.typeClass = KSDBG_TYPE_ARRAY;
        array18.element = &tInt;
        array18.dimensions = 1;
        array18.bounds = bounds18;

        Symbol("g", KSDBG_SYM_VARIABLE, 0, 0x100, &tInt, KSDBG_CLASS_GLOBAL);
        // The two dup records share one address and the tree is expected to list them once; the
        // two s2 records differ in address and are both listed.
        Symbol("dup", KSDBG_SYM_VARIABLE, 0, 0x102, &tInt, KSDBG_CLASS_GLOBAL);
        Symbol("dup", KSDBG_SYM_VARIABLE, 1, 0x102, &tInt, KSDBG_CLASS_GLOBAL);
        Symbol("s2", KSDBG_SYM_VARIABLE, 0, 0x104, &tInt, KSDBG_CLASS_GLOBAL);
        Symbol("s2", KSDBG_SYM_VARIABLE, 1, 0x106, &tInt, KSDBG_CLASS_GLOBAL);
        Symbol("p", KSDBG_SYM_VARIABLE, 0, 0x108, &pointer, KSDBG_CLASS_GLOBAL);
        Symbol("q", KSDBG_SYM_VARIABLE, 0, 0x10A, &array18, KSDBG_CLASS_GLOBAL);
        ksdbgSymbol& f = Symbol("f", KSDBG_SYM_FUNCTION, 0, 0x80, &tInt, KSDBG_CLASS_GLOBAL);
        // The expected texts put the interrupt keyword before __vector_1, whose field is 0, and
        // not before f and helper, whose field is 1.
        f.interrupt = 1;
        ksdbgSymbol& a = Symbol("a", KSDBG_SYM_PARAMETER, 0, 0xFFFC, &tInt, KSDBG_CLASS_STACK);
        ksdbgSymbol& b = Symbol("b", KSDBG_SYM_PARAMETER, 0, 0xFFFE, &tInt, KSDBG_CLASS_STACK);
        ksdbgSymbol& l = Symbol("l", KSDBG_SYM_VARIABLE, 0, 0xFFFA, &tInt, KSDBG_CLASS_STACK);
        // The owner keeps the two parameters and the local out of AllSymbols; they are reached
        // through f instead, the parameters by next and the local by nextLocal.
        a.owner = b.owner = l.owner = &f;
        f.next = &a;
        a.next = &b;
        f.nextLocal = &l;
        Symbol("__vector_1", KSDBG_SYM_FUNCTION, 0, 0x40, &tVoid, KSDBG_CLASS_GLOBAL).interrupt = 0;
        Symbol("x", KSDBG_SYM_VARIABLE, 1, 0x110, &tInt, KSDBG_CLASS_STATIC);
        Symbol("helper", KSDBG_SYM_FUNCTION, 1, 0xC0, &tInt, KSDBG_CLASS_STATIC).interrupt = 1;
    }

    bool HasObjectInfo() override { return Loaded; }
    std::vector<const ksdbgUnit*> Units() override { return UnitOrder; }
    // 65535 selects the records of both units. Records with an owner are left out, and the order
    // is that of creation.
    std::vector<const ksdbgSymbol*> AllSymbols(std::uint16_t unit) override {
        std::vector<const ksdbgSymbol*> symbols;
        for (const ksdbgSymbol& symbol : m_symbols) {
            if (symbol.owner == nullptr && (unit == 65535 || symbol.unit == unit)) {
                symbols.push_back(&symbol);
            }
        }
        return symbols;
    }
    const ksdbgUnit* FindUnitName(std::string_view name) override {
        for (const ksdbgUnit& unit : units) {
            if (name == unit.name) {
                return &unit;
            }
        }
        return nullptr;
    }
    bool FindUnitNr(std::uint16_t unit) override { return unit < 2; }

    bool Loaded = true;
    ksdbgUnit units[2]{};
    // The order the library lists its modules in.
    std::vector<const ksdbgUnit*> UnitOrder{&units[0], &units[1]};
    ksdbgType tInt{}, tVoid{}, arrayOf10{}, pointer{}, array18{};
    std::int32_t bounds10[2] = {0, 9};
    std::int32_t bounds18[2] = {1, 8};

private:
    // The reference stays valid while later calls append, since a deque does not move its
    // elements; f is still linked after a, b and l were added.
    ksdbgSymbol& Symbol(const char* name, std::uint8_t kind, std::uint16_t unit,
                        std::uint32_t address, const ksdbgType* type, std::uint8_t storage) {
        ksdbgSymbol& symbol = m_symbols.emplace_back();
        std::strcpy(symbol.name, name);
        symbol.kind = kind;
        symbol.unit = unit;
        symbol.address = address;
        symbol.type = type;
        symbol.storageClass = storage;
        return symbol;
    }
    std::deque<ksdbgSymbol> m_symbols;
};

std::vector<std::string> Texts(const TBrowserNode& node) {
    std::vector<std::string> texts;
    for (const TBrowserNode& child : node.Children) {
        texts.push_back(child.Text);
    }
    return texts;
}

TEST(SymbolBrowser, TheTreeShowsDeclarationsAndPrototypes) {
    TBrowserWorld world;
    const std::vector<TBrowserNode> tree = BuildBrowserTree(world);
    ASSERT_EQ(tree.size(), 3U);
    EXPECT_EQ(tree[0].Text, "Global Symbols");
    // Variables come before functions, sorted by name in each group. A lower bound of 0 is left
    // out of the text, so 0 to 9 reads [9] and 1 to 8 reads [1..8]. The prototype gives the
    // parameters in the reverse of their chain.
    EXPECT_EQ(Texts(tree[0]),
              (std::vector<std::string>{"int dup", "int g", "int (*p)[9]", "int q[1..8]", "int s2",
                                        "int s2", "interrupt void __vector_1();",
                                        "int f( int b, int a );"}));
    const TBrowserNode& f = tree[0].Children.back();
    // Here the parameters keep the order of the chain, and the local follows them.
    EXPECT_EQ(Texts(f), (std::vector<std::string>{"int a", "int b", "int l"}));
    EXPECT_EQ(f.Children[0].Image, BrowserImage::Parameter);
    EXPECT_EQ(f.Children[2].Image, BrowserImage::Variable);
    EXPECT_EQ(tree[1].Text, "main");
    // The symbols of main are global and stand under the first item, so its own item stays empty.
    EXPECT_TRUE(tree[1].Children.empty());
    EXPECT_EQ(Texts(tree[2]), (std::vector<std::string>{"int x", "int helper();"}));

    EXPECT_EQ(BrowserHint(f), "Function \"f\" at address 0x0080");
    EXPECT_EQ(BrowserHint(tree[0].Children[1]), "Variable \"g\" at address 0x0100");
    EXPECT_EQ(BrowserHint(f.Children[2]), "Local variable \"l\"");
    EXPECT_EQ(BrowserHint(f.Children[0]), "Function argument \"a\"");
    EXPECT_EQ(BrowserHint(tree[0]), "");
    // The static x gets its module in front, while the global g is watched by its name alone.
    EXPECT_EQ(BrowserWatchExpression(tree[2].Children[0], &tree[2]), "\\util.x");
    EXPECT_EQ(BrowserWatchExpression(tree[0].Children[1], &tree[0]), "g");

    world.Loaded = false;
    const std::vector<TBrowserNode> empty = BuildBrowserTree(world);
    ASSERT_EQ(empty.size(), 1U) << "without object information only the globals' item";
    EXPECT_TRUE(empty[0].Children.empty());
}

TEST(SymbolBrowser, ModulesFollowTheGlobalsSortedByName) {
    TBrowserWorld world;
    // With util handed out first, main in second place shows that the tree sorts by name and does
    // not keep this order.
    world.UnitOrder = {&world.units[1], &world.units[0]};
    const std::vector<TBrowserNode> tree = BuildBrowserTree(world);
    ASSERT_EQ(tree.size(), 3U);
    EXPECT_EQ(tree[0].Text, "Global Symbols");
    EXPECT_EQ(tree[1].Text, "main");
    EXPECT_EQ(tree[2].Text, "util");
    EXPECT_EQ(Texts(tree[2]), (std::vector<std::string>{"int x", "int helper();"}));
}

TEST(SymbolBrowser, FindAsYouTypeSelectsByLeadingCharacters) {
    TBrowserWorld world;
    const std::vector<TBrowserNode> tree = BuildBrowserTree(world);
    // The index counts the children as the tree lists them: dup is 0, g is 1, p is 2 and q is 3.
    // An item without children gives -1.
    EXPECT_EQ(FindBrowserChild(tree[0], "g"), 1);
    EXPECT_EQ(FindBrowserChild(tree[0], "q"), 3);
    EXPECT_EQ(FindBrowserChild(tree[0], "zz"), 7) << "past every name: the last";
    EXPECT_EQ(FindBrowserChild(tree[1], "a"), -1);
    EXPECT_EQ(BrowserCaption(""), "Browser");
    EXPECT_EQ(BrowserCaption("ma"), "Browser - find \"ma\"");
}

TEST(SymbolBrowser, DeclarationsReadAsC) {
    TBrowserWorld world;
    ksdbgType function{};
    function.typeClass = KSDBG_TYPE_FUNCTION;
    function.element = &world.tInt;
    ksdbgType toFunction{};
    toFunction.typeClass = KSDBG_TYPE_POINTER;
    toFunction.element = &function;
    ksdbgType record{};
    record.typeClass = KSDBG_TYPE_STRUCT;
    ksdbgType open{};
    // Neither dimensions nor bounds are set, which reads as empty brackets.
    open.typeClass = KSDBG_TYPE_ARRAY;
    open.element = &world.tInt;
    EXPECT_EQ(DeclText("p", false, &world.pointer), "int (*p)[9]");
    EXPECT_EQ(DeclText("fp", false, &toFunction), "int (*fp)()");
    EXPECT_EQ(DeclText("r", false, &record), "struct r");
    EXPECT_EQ(DeclText("o", false, &open), "int o[]");
    EXPECT_EQ(DeclText("n", false, nullptr), "n");
    // A type that names itself ends instead of recursing.
    ksdbgType loop{};
    loop.typeClass = KSDBG_TYPE_POINTER;
    loop.element = &loop;
    // One character is the name itself, so the endless chain adds 32 and then stops; a change of
    // that limit shows here.
    EXPECT_EQ(DeclText("z", false, &loop).size(), 33U);
}

} // namespace
} // namespace ds
