/*
 * Turns the debugger library's symbol records into the tree that the Browser shows.
 * TLibrarySymbolSource fetches raw records, the Get functions pick globals, module statics or a
 * function's locals from them, and BuildBrowserTree sorts each pick and turns it into nodes whose
 * text DeclText composes. Nodes keep pointers to the library's records, not copies, so a tree must
 * not be used after those records are gone. The remaining functions derive the hint, watch
 * expression and search hit from a finished node, and the desktop section stores the window's
 * place.
 */
#include "debugger/symbol_browser.h"

#include "debugger/debugger_library.h"
#include "debugger/i_browse_window.h"

#include "foundation/number_conv.h"

#include <algorithm>
#include <array>

namespace ds {
namespace {

// Chains and type nestings longer than these come only from damaged records.
constexpr int MaxChain = 65536;
constexpr int BrowserMaxTypeDepth = 32;
constexpr std::uint16_t AllUnits = 65535;

// The names end in a space so that the declarator can follow directly. Numbers without a name give
// an empty text, which leaves the declarator bare.
std::string_view BasicTypeName(std::uint16_t number) {
    static constexpr std::array<std::string_view, 14> Names = {
        "",       "char ",     "unsigned char ", "short ",         "unsigned short ",
        "int ",   "unsigned ", "long ",          "unsigned long ", "",
        "float ", "double ",   "long double ",   "void "};
    return number < Names.size() ? Names[number] : std::string_view();
}

// Builds the declaration from the inside out: text is the declarator so far, and each level wraps
// it and passes it on to the element type until a basic or tagged type puts its name in front.
// parenthesize is set only by the pointer level, because [] and () bind tighter than *. A pointer
// p to an array of char with bounds 0 and 9 goes from "*p" to "(*p)[9]" to "char (*p)[9]"; an
// array of pointers gives "char *p[9]".
std::string Decl(std::string text, bool parenthesize, const ksdbgType* type, int depth) {
    if (type == nullptr || depth >= BrowserMaxTypeDepth) {
        return text;
    }
    switch (type->typeClass) {
    case KSDBG_TYPE_ARRAY: {
        if (parenthesize) {
            text = "(" + text + ")";
        }
        if (type->dimensions == 0 || type->bounds == nullptr) {
            text += "[]";
        }
        // The bounds lie in pairs, low then high, one pair per dimension. Bounds 0 and 9 print as
        // "[9]", 1 and 5 as "[1..5]".
        for (std::uint8_t d = 0; d < type->dimensions && type->bounds != nullptr; ++d) {
            const std::int32_t low = type->bounds[2 * d];
            const std::int32_t high = type->bounds[2 * d + 1];
            text += low == 0 ? "[" + std::to_string(high) + "]"
                             : "[" + std::to_string(low) + ".." + std::to_string(high) + "]";
        }
        return Decl(std::move(text), false, type->element, depth + 1);
    }
    case KSDBG_TYPE_POINTER:
        return Decl("*" + text, true, type->element, depth + 1);
    case KSDBG_TYPE_STRUCT:
        // Struct, enum and union end the recursion with the keyword alone; their members are not
        // followed, so a self-referring struct does no harm.
        return "struct " + text;
    case KSDBG_TYPE_ENUM:
        return "enum " + text;
    case KSDBG_TYPE_UNION:
        return "union " + text;
    case KSDBG_TYPE_BASIC:
        return std::string(BasicTypeName(type->basicType)) + text;
    case KSDBG_TYPE_FUNCTION:
        if (parenthesize) {
            text = "(" + text + ")";
        }
        return Decl(text + "()", false, type->element, depth + 1);
    default:
        return text;
    }
}

// Symbols and modules alike, by their names' bytes; equal names keep the library's order.
template <typename TRecord> void SortByName(std::vector<const TRecord*>& records) {
    std::stable_sort(records.begin(), records.end(), [](const TRecord* a, const TRecord* b) {
        return std::string_view(a->name) < std::string_view(b->name);
    });
}

bool IsVariableKind(std::uint8_t kind) {
    return kind >= 1 && kind <= 3;
}

// Appends a child for each variable or parameter and skips other kinds. A parameter is also
// written into the parent's own text, behind its first opening parenthesis, which is why
// AddFunctions leaves its text open until this has run.
void AddVariables(TBrowserNode& parent, const std::vector<const ksdbgSymbol*>& symbols) {
    for (const ksdbgSymbol* symbol : symbols) {
        if (symbol->kind != KSDBG_SYM_VARIABLE && symbol->kind != KSDBG_SYM_PARAMETER) {
            continue;
        }
        TBrowserNode node;
        node.Symbol = symbol;
        node.Image = BrowserImage::Variable;
        node.Text = DeclText(symbol->name, false, symbol->type);
        if (symbol->kind == KSDBG_SYM_PARAMETER) {
            node.Image = BrowserImage::Parameter;
            const std::size_t open = parent.Text.find('(');
            if (open != std::string::npos) {
                parent.Text.insert(open + 1, " " + node.Text + ",");
            }
        }
        parent.Children.push_back(std::move(node));
    }
}

// Each function's text starts as name and "(", is filled with parameters by AddVariables and
// closed afterwards. With a type that reads as int, f without parameters becomes "int f();", and
// with one int parameter a it goes from "int f(" to "int f( int a," to "int f( int a );".
void AddFunctions(TBrowserNode& parent, const std::vector<const ksdbgSymbol*>& functions) {
    for (const ksdbgSymbol* function : functions) {
        TBrowserNode node;
        node.Symbol = function;
        node.Image = BrowserImage::Function;
        node.Text = DeclText(std::string(function->name) + "(", false, function->type);
        std::vector<const ksdbgSymbol*> locals = GetFunctionLocals(*function);
        SortByName(locals);
        AddVariables(node, locals);
        // A comma at the end shows that at least one parameter was inserted; it is replaced by the
        // closing text.
        if (!node.Text.empty() && node.Text.back() == ',') {
            node.Text.replace(node.Text.size() - 1, 1, " );");
        } else {
            node.Text += ");";
        }
        if (function->interrupt == 0) {
            node.Text.insert(0, "interrupt ");
        }
        parent.Children.push_back(std::move(node));
    }
}

} // namespace

ISymbolSource::~ISymbolSource() = default;

IBrowseWindow::~IBrowseWindow() = default;

bool TLibrarySymbolSource::HasObjectInfo() {
    const TDebuggerLibrary* library = m_library();
    return library != nullptr && library->Entry().objInitialized() != 0;
}

std::vector<const ksdbgUnit*> TLibrarySymbolSource::Units() {
    std::vector<const ksdbgUnit*> units;
    const TDebuggerLibrary* library = m_library();
    const ksdbgUnit* unit = nullptr;
    // Here 0 means failure, the reverse of entry points such as getNextAddr. The same holds for
    // findUnitName and findUnitNr below.
    if (library == nullptr || library->Entry().getRootUnit(&unit) == 0) {
        return units;
    }
    // The limit ends the walk if damaged links form a ring.
    for (; unit != nullptr && units.size() < MaxChain; unit = unit->next) {
        units.push_back(unit);
    }
    return units;
}

std::vector<const ksdbgSymbol*> TLibrarySymbolSource::AllSymbols(std::uint16_t unit) {
    std::vector<const ksdbgSymbol*> symbols;
    const TDebuggerLibrary* library = m_library();
    const ksdbgNameList* list = library != nullptr ? library->Entry().getAllSymbols(unit) : nullptr;
    if (list == nullptr || list->symbols == nullptr) {
        return symbols;
    }
    for (std::uint32_t i = 0; i < list->count; ++i) {
        // Empty slots are dropped here, so the filters below can dereference every entry.
        if (list->symbols[i] != nullptr) {
            symbols.push_back(list->symbols[i]);
        }
    }
    return symbols;
}

const ksdbgUnit* TLibrarySymbolSource::FindUnitName(std::string_view name) {
    const TDebuggerLibrary* library = m_library();
    const ksdbgUnit* unit = nullptr;
    const std::string n(name);
    return library != nullptr && library->Entry().findUnitName(n.c_str(), &unit) != 0 ? unit
                                                                                      : nullptr;
}

bool TLibrarySymbolSource::FindUnitNr(std::uint16_t number) {
    const TDebuggerLibrary* library = m_library();
    const ksdbgUnit* unit = nullptr;
    return library != nullptr && library->Entry().findUnitNr(number, &unit) != 0;
}

std::string DeclText(std::string text, bool parenthesize, const ksdbgType* type) {
    return Decl(std::move(text), parenthesize, type, 0);
}

// Keeps variables that have no owner, are not static and belong to a unit the library can find.
// Statics are left to GetModuleVariables, so a variable does not appear in both places.
std::vector<const ksdbgSymbol*> GetGlobalVariables(ISymbolSource& source) {
    std::vector<const ksdbgSymbol*> result;
    if (!source.HasObjectInfo()) {
        return result;
    }
    for (const ksdbgSymbol* symbol : source.AllSymbols(AllUnits)) {
        if (!IsVariableKind(symbol->kind) || symbol->owner != nullptr ||
            symbol->storageClass == KSDBG_CLASS_STATIC || !source.FindUnitNr(symbol->unit)) {
            continue;
        }
        // The same variable listed again by another unit shows once.
        bool repeated = false;
        // Looks back only over the entries of the same name at the end of result, so a repeat is
        // noticed when the library lists equal names next to each other. Variables that share a
        // name but differ in address or kind are all kept.
        for (auto it = result.rbegin();
             it != result.rend() && std::string_view((*it)->name) == symbol->name; ++it) {
            repeated =
                repeated || ((*it)->address == symbol->address && (*it)->kind == symbol->kind);
        }
        if (!repeated) {
            result.push_back(symbol);
        }
    }
    return result;
}

// The storage class alone separates these from GetModuleFunctions, which takes the static ones.
std::vector<const ksdbgSymbol*> GetGlobalFunctions(ISymbolSource& source) {
    std::vector<const ksdbgSymbol*> result;
    if (!source.HasObjectInfo()) {
        return result;
    }
    for (const ksdbgSymbol* symbol : source.AllSymbols(AllUnits)) {
        if (symbol->kind == KSDBG_SYM_FUNCTION && symbol->storageClass != KSDBG_CLASS_STATIC) {
            result.push_back(symbol);
        }
    }
    return result;
}

std::vector<const ksdbgSymbol*> GetModuleVariables(ISymbolSource& source, std::string_view module) {
    std::vector<const ksdbgSymbol*> result;
    const ksdbgUnit* unit = source.HasObjectInfo() ? source.FindUnitName(module) : nullptr;
    if (unit == nullptr) {
        return result;
    }
    // The list is asked for one unit, yet each variable's own unit number is compared as well, so
    // a variable of another unit in that list is not shown under this module.
    for (const ksdbgSymbol* symbol : source.AllSymbols(unit->number)) {
        if (IsVariableKind(symbol->kind) && symbol->owner == nullptr &&
            symbol->unit == unit->number && symbol->storageClass == KSDBG_CLASS_STATIC) {
            result.push_back(symbol);
        }
    }
    return result;
}

std::vector<const ksdbgSymbol*> GetModuleFunctions(ISymbolSource& source, std::string_view module) {
    std::vector<const ksdbgSymbol*> result;
    const ksdbgUnit* unit = source.HasObjectInfo() ? source.FindUnitName(module) : nullptr;
    if (unit == nullptr) {
        return result;
    }
    for (const ksdbgSymbol* symbol : source.AllSymbols(unit->number)) {
        if (symbol->kind == KSDBG_SYM_FUNCTION && symbol->storageClass == KSDBG_CLASS_STATIC) {
            result.push_back(symbol);
        }
    }
    return result;
}

// Walks two chains: the locals through nextLocal, then the parameters through next. Nameless
// records are left out but still count as steps, and both walks share one step limit, so a ring in
// either chain ends.
std::vector<const ksdbgSymbol*> GetFunctionLocals(const ksdbgSymbol& function) {
    std::vector<const ksdbgSymbol*> result;
    int steps = 0;
    for (const ksdbgSymbol* local = function.nextLocal; local != nullptr && steps < MaxChain;
         local = local->nextLocal, ++steps) {
        if (local->name[0] != '\0') {
            result.push_back(local);
        }
    }
    for (const ksdbgSymbol* parameter = function.next; parameter != nullptr && steps < MaxChain;
         parameter = parameter->next, ++steps) {
        if (parameter->name[0] != '\0') {
            result.push_back(parameter);
        }
    }
    return result;
}

// Without object information the result is the "Global Symbols" item alone, with no children,
// since the Get functions then return empty lists. Under each root item the variables come before
// the functions, each group sorted by name.
std::vector<TBrowserNode> BuildBrowserTree(ISymbolSource& source) {
    std::vector<TBrowserNode> tree;
    // This reference points into tree and must not be used once the modules are pushed below, as
    // the vector may then move its elements.
    TBrowserNode& globals = tree.emplace_back();
    globals.Text = "Global Symbols";
    globals.Image = BrowserImage::Globals;
    std::vector<const ksdbgSymbol*> variables = GetGlobalVariables(source);
    SortByName(variables);
    AddVariables(globals, variables);
    std::vector<const ksdbgSymbol*> functions = GetGlobalFunctions(source);
    SortByName(functions);
    AddFunctions(globals, functions);
    if (!source.HasObjectInfo()) {
        return tree;
    }
    std::vector<const ksdbgUnit*> units = source.Units();
    SortByName(units);
    for (const ksdbgUnit* unit : units) {
        TBrowserNode module;
        module.Text = unit->name;
        module.Image = BrowserImage::Module;
        variables = GetModuleVariables(source, unit->name);
        SortByName(variables);
        AddVariables(module, variables);
        functions = GetModuleFunctions(source, unit->name);
        SortByName(functions);
        AddFunctions(module, functions);
        tree.push_back(std::move(module));
    }
    return tree;
}

std::string BrowserHint(const TBrowserNode& node) {
    const ksdbgSymbol* symbol = node.Symbol;
    if (symbol == nullptr) {
        return {};
    }
    const std::string name = symbol->name;
    switch (symbol->kind) {
    case KSDBG_SYM_FUNCTION:
        return "Function \"" + name + "\" at address 0x" + HexAtLeast(symbol->address, 4);
    case KSDBG_SYM_VARIABLE:
        // Register and stack variables have no fixed address, so their hint names them without
        // one.
        if (symbol->storageClass != KSDBG_CLASS_REGISTER &&
            symbol->storageClass != KSDBG_CLASS_STACK) {
            return "Variable \"" + name + "\" at address 0x" + HexAtLeast(symbol->address, 4);
        }
        return "Local variable \"" + name + "\"";
    case KSDBG_SYM_PARAMETER:
        return "Function argument \"" + name + "\"";
    default:
        return {};
    }
}

std::string BrowserWatchExpression(const TBrowserNode& node, const TBrowserNode* parent) {
    if (node.Symbol == nullptr) {
        return {};
    }
    // "Global Symbols" has no symbol record either, so the image is what tells a module item
    // apart. Locals hang under a function, which has a record, and therefore get their plain name.
    if (parent != nullptr && parent->Symbol == nullptr && parent->Image == BrowserImage::Module) {
        return "\\" + parent->Text + "." + node.Symbol->name;
    }
    return node.Symbol->name;
}

int FindBrowserChild(const TBrowserNode& top, std::string_view find) {
    const auto count = static_cast<int>(top.Children.size());
    for (int i = 0; i < count; ++i) {
        const TBrowserNode& child = top.Children[static_cast<std::size_t>(i)];
        if (child.Symbol == nullptr) {
            return i;
        }
        // Cutting the name to the length of the find text makes a prefix compare as equal. Among
        // alpha, count and main, "co" selects count, "d" selects main as the next name after it,
        // and "z" falls through to the last item. An empty find text selects the first child.
        if (std::string_view(child.Symbol->name).substr(0, find.size()) >= find) {
            return i;
        }
    }
    return count - 1;
}

std::string BrowserCaption(std::string_view find) {
    return find.empty() ? "Browser" : "Browser - find \"" + std::string(find) + "\"";
}

void TBrowseDesktopSection::SaveDesktop(TLines& lines, bool) const {
    // The place is taken before the fields are written, so that they show the window as it is now.
    // A missing getter counts as no open window.
    m_state.Sync.TakePlace(m_openRect ? m_openRect() : std::nullopt, m_state.Rect, true);
    WriteRectField(lines, "Rect", m_state.Rect);
    WriteBoolField(lines, "WindowVisible", m_state.Sync.WindowVisible);
}

void TBrowseDesktopSection::LoadDesktop(TLinesView lines, int& cursor, bool) {
    // Read into a copy and stored only on success, so a failed read keeps the former place. The
    // fields are read in the order SaveDesktop writes them, sharing one cursor.
    TRect rect = m_state.Rect;
    if (ReadRectField(lines, cursor, "Rect", rect, UnclampedScreen)) {
        m_state.Rect = rect;
    }
    m_state.Sync.WindowVisible = ReadBoolField(lines, cursor, "WindowVisible", false);
}

} // namespace ds
