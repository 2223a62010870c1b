/*
 * Carries out built-in functions of the template macro language, each turning one call into its
 * result text. A function is entered with its own name in name and pos on the "(". It reads its
 * arguments from line, moves pos past the call and replaces name with the result. Each false
 * return follows a report through MacroError, but pos may already have moved by then. Lists and
 * symbols come from the macro processor, project items from the template host, and register, pin
 * and device data from the CPU, whose absence gives an empty result and no error.
 */
#include "template/builtin_functions.h"

#include "foundation/ascii.h"
#include "foundation/html_text.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "platform/quoted.h"
#include "template/i_template_cpu.h"
#include "template/i_template_host.h"
#include "template/macro_processor.h"
#include "template/macro_text.h"
#include "template/text_lines.h"

#include <cmath>
#include <stdexcept>

namespace ds {

namespace {

// The text from just after the "(" at pos up to the next stop character; nullopt (and pos
// unchanged) when none follows. pos moves onto the stop character.
std::optional<std::string> UpTo(std::string_view line, std::size_t& pos, std::string_view stops) {
    // The first stop character ends the text whatever stands before it; brackets are not paired.
    // With ")" as the stop, "f(a),b)" gives "f(a".
    const std::size_t close = line.find_first_of(stops, pos);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string text(line.substr(pos, close - pos));
    pos = close;
    return text;
}

std::string Expanded(TMacroProcessor& mp, std::string_view text) {
    // ExpandMacros changes its argument in place, so it works on a copy and the caller's line
    // stays as it was.
    std::string s(text);
    mp.ExpandMacros(s);
    return s;
}

std::string ExpandedTrimmed(TMacroProcessor& mp, std::string_view text) {
    // Trimming follows the expansion, so blanks that a macro's value brings in are removed as
    // well.
    return std::string(TrimBlanks(Expanded(mp, text)));
}

// One argument in argument mode; pos ends on the "," or ")" after it.
std::string Argument(std::string_view line, std::size_t& pos) {
    return TMacroProcessor::ScanToken(line, pos, smArgument);
}

bool At(std::string_view line, std::size_t pos, char c) {
    // A pos at or past the end of the line counts as no match, so callers may test it straight
    // after a scan.
    return pos < line.size() && line[pos] == c;
}

ITemplateCpu* Cpu(TMacroProcessor& mp) {
    return TemplateCpu(mp.Owner());
}

} // namespace

// Looks the name up in three places, and the first match wins: the loop variables from the deepest
// running loop outwards, then the lists, then the symbols, whose value is counted as a packed
// list. A name found nowhere counts as an empty list and gives 0 without an error.
bool FunctionListSize(TMacroProcessor& mp, std::string& name, std::string_view line,
                      std::size_t& pos, bool) {
    std::size_t p = pos + 1;
    const auto arg = UpTo(line, p, ")");
    if (!arg) {
        mp.MacroError("error in %list_size parameter, \")\" not found");
        return false;
    }
    pos = p + 1;
    const std::string listName = Expanded(mp, TrimRightBlanks(*arg));
    for (int d = mp.ForDepth(); d >= 1; --d) {
        if (mp.ForEntry(d).loopVarName == listName) {
            name = std::to_string(MpPackedItemCount(mp.ForEntry(d).loopValue));
            return true;
        }
    }
    if (const TListInfo* list = mp.FindList(listName)) {
        name = std::to_string(list->Count());
        return true;
    }
    const auto value = mp.SymbolValue(listName);
    name = std::to_string(value ? MpPackedItemCount(*value) : 0);
    return true;
}

// Serves several functions, told apart by name: str_length gives the size, uppercase converts
// upwards, and any other name converts to lower case. The argument is either quoted text or a bare
// text that is evaluated through CallFunction first.
bool FunctionTextMeasure(TMacroProcessor& mp, std::string& name, std::string_view line,
                         std::size_t& pos, bool reportMissing) {
    const std::string function = name;
    std::size_t p = pos + 1;
    TMacroProcessor::SkipBlanks(line, p);
    std::string text;
    // A bare argument ends at the first ")". A quoted one is read by ReadDelimitedText and must
    // then be followed by ")", with blanks allowed between them.
    if (p < line.size() && MpIsQuote(line[p])) {
        if (!mp.ReadDelimitedText(line, text, p)) {
            mp.MacroError("error in %str_length parameter, \")\" not found");
            return false;
        }
        TMacroProcessor::SkipBlanks(line, p);
        if (!At(line, p, ')')) {
            mp.MacroError("error in %str_length parameter, \")\" not found");
            return false;
        }
    } else {
        const auto arg = UpTo(line, p, ")");
        if (!arg) {
            mp.MacroError("error in %str_length parameter, \")\" not found");
            return false;
        }
        text = std::string(TrimBlanks(*arg));
        std::size_t inner = 0;
        // A call that fails leaves an empty text and does not fail this function, so str_length
        // then gives 0. reportMissing is handed on unchanged from the caller.
        if (!mp.CallFunction(text, text, inner, false, reportMissing)) {
            text.clear();
        }
    }
    pos = p + 1;
    if (function == "str_length") {
        // The size is in bytes: a letter stored as two bytes adds 2.
        name = std::to_string(text.size());
    } else {
        name = function == "uppercase" ? UpperCase(text) : LowerCase(text);
    }
    return true;
}

bool FunctionShortPath(TMacroProcessor& mp, std::string& name, std::string_view line,
                       std::size_t& pos, bool) {
    std::size_t p = pos + 1;
    const auto arg = UpTo(line, p, ")");
    if (!arg) {
        mp.MacroError("error in %short_path parameter, \")\" not found");
        return false;
    }
    pos = p + 1;
    // Relative names are taken against the project folder by joining, never by changing the
    // process's current directory.
    const std::string path = Expanded(mp, *arg);
    const std::string projectDir = mp.Owner().ProjectDir();
    // Without a project folder there is nothing to join to, and the expanded path is used as
    // given.
    name = ShortPathName(projectDir.empty() ? path : ResolveFileName(projectDir, path));
    return true;
}

bool FunctionHtmlLink(TMacroProcessor& mp, std::string& name, std::string_view line,
                      std::size_t& pos, bool) {
    std::size_t p = pos + 1;
    const auto arg = UpTo(line, p, ")");
    if (!arg) {
        mp.MacroError("error in %html_link parameter, \")\" not found");
        return false;
    }
    pos = p + 1;
    // The macros are expanded first, so path text that comes out of them is converted too.
    name = PathToUrlPath(Expanded(mp, *arg));
    return true;
}

bool FunctionGet(TMacroProcessor& mp, std::string& name, std::string_view line, std::size_t& pos,
                 bool) {
    std::size_t p = pos + 1;
    const std::size_t comma = line.find(',', p);
    const std::size_t close = line.find(')', p);
    // The comma must come before the first ")". In "(Bean1), x" the comma belongs to the text
    // after the call, so the second argument is reported as missing.
    if (comma == std::string_view::npos || (close != std::string_view::npos && close < comma)) {
        mp.MacroError("error in %get parameter, \",\" not found");
        return false;
    }
    const std::string item = Expanded(mp, TrimRightBlanks(line.substr(p, comma - p)));
    p = comma + 1;
    TMacroProcessor::SkipBlanks(line, p);
    const auto attr = UpTo(line, p, ")");
    if (!attr) {
        mp.MacroError("error in %get parameter, \")\" not found");
        return false;
    }
    pos = p + 1;
    const std::string attribute = Expanded(mp, TrimRightBlanks(*attr));
    // An access that was refused has reported why; its result is empty and still replaces the
    // call, so no argument text is left in the line.
    name = TemplateHost(mp.Owner()).GetItemAttribute(mp, item, attribute).value_or(std::string());
    return true;
}

bool FunctionSinus(TMacroProcessor& mp, std::string& name, std::string_view line, std::size_t& pos,
                   bool) {
    std::size_t p = pos + 1;
    const std::string arg = Argument(line, p);
    if (!At(line, p, ')')) {
        mp.MacroError("error in %sinus parameter, \")\" not found");
        return false;
    }
    pos = p + 1;
    // The call has already been passed over here, so a bad number is reported with pos behind the
    // ")", while a missing bracket leaves pos where it was.
    const auto x = MpParseReal(TrimBlanks(Expanded(mp, arg)));
    if (!x) {
        mp.MacroError("Bad sinus parameter");
        return false;
    }
    // The argument is in radians: 1.5708 gives about 1, whereas 90 gives about 0.894.
    name = RealToMacroText(std::sin(*x));
    return true;
}

// Finds an item's position in a list or, when no list has that name, in a symbol's packed value.
// Unlike the size function, which answers 0, it reports a name found in neither place as an error.
bool FunctionGetIndex(TMacroProcessor& mp, std::string& name, std::string_view line,
                      std::size_t& pos, bool) {
    const bool oneBased = name == "get_index1";
    std::size_t p = pos + 1;
    const std::string item = Argument(line, p);
    if (!At(line, p, ',')) {
        mp.MacroError("error in %get_index parameter, \",\" not found");
        return false;
    }
    ++p;
    const std::string listName = Argument(line, p);
    if (!At(line, p, ')')) {
        mp.MacroError("error in %get_index parameter, \")\" not found");
        return false;
    }
    pos = p + 1;
    int index = -1;
    if (const TListInfo* list = mp.FindList(listName)) {
        index = list->IndexOf(item);
    } else if (const auto value = mp.SymbolValue(listName)) {
        index = MpIndexOfPackedItem(*value, item);
    } else {
        mp.MacroError("list not found: " + Quoted(listName));
        return false;
    }
    // An item that is not found stays -1 in both forms, so get_index1 never turns it into 0. An
    // index of 2 is answered as 2 by get_index and as 3 by get_index1.
    name = std::to_string(oneBased && index != -1 ? index + 1 : index);
    return true;
}

bool FunctionDeviceTypeCount(TMacroProcessor& mp, std::string& name, std::string_view,
                             std::size_t& pos, bool) {
    // There are no arguments to read, so the two characters of "()" are stepped over without a
    // look at them.
    pos += 2;
    ITemplateComponent* current = mp.Component();
    name = current == nullptr ? "0"
                              : std::to_string(TemplateHost(mp.Owner()).DeviceTypeCount(current));
    return true;
}

// Scanned arguments separated by ","; false when no ")" closes them.
static bool ScannedArguments(std::string_view line, std::size_t& p,
                             std::vector<std::string>& args) {
    // Read unconditionally, so args holds at least one entry even for "()" and the callers can use
    // args.front() without a test.
    args.push_back(Argument(line, p));
    while (At(line, p, ',')) {
        ++p;
        args.push_back(Argument(line, p));
    }
    if (!At(line, p, ')')) {
        return false;
    }
    ++p;
    return true;
}

bool FunctionMsg(TMacroProcessor& mp, std::string& name, std::string_view line, std::size_t& pos,
                 bool) {
    std::size_t p = pos + 1;
    std::vector<std::string> args;
    const bool closed = ScannedArguments(line, p, args);
    // Moves on even when the bracket is missing. That case is reported, yet the box is still shown
    // with the arguments found, and only the return value tells of the failure.
    pos = p;
    if (!closed) {
        mp.MacroError("Right bracket ) not found after %msg");
    }
    std::string text;
    // The message may contain commas, which split it into several arguments, so the pieces are
    // joined again. "(style, Done, 3 files)" shows "Done,3 files": the blanks after the commas are
    // lost.
    for (std::size_t i = 1; i < args.size(); ++i) {
        text += (i > 1 ? "," : "") + std::string(TrimLeftBlanks(args[i]));
    }
    const int result =
        ShowMessageBox(MessageStyleByName(TrimBlanks(args.front())), UnescapeText(text));
    name = std::string(ModalResultName(result));
    return closed;
}

// Creates a configuration or a bean in the project, chosen by the first argument; the type name
// must match exactly, letter case included. The remaining arguments are handed to the host as one
// text.
bool FunctionCreateProjectItem(TMacroProcessor& mp, std::string& name, std::string_view line,
                               std::size_t& pos, bool) {
    std::size_t p = pos + 1;
    std::vector<std::string> args;
    if (!ScannedArguments(line, p, args)) {
        mp.MacroError("Right bracket ) not found after %createProjectItem");
        return false;
    }
    pos = p;
    const std::string type(TrimBlanks(args.front()));
    std::string joined;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // The commas are put back as in the message function, but the pieces are not trimmed here.
        joined += (i > 1 ? "," : "") + args[i];
    }
    ITemplateHost& host = TemplateHost(mp.Owner());
    if (type == "Configuration") {
        host.CreateConfiguration(joined);
    } else if (type == "Bean") {
        ITemplateComponent* bean = nullptr;
        try {
            bean = host.AddBean(joined);
        } catch (const std::exception& e) {
            // An unknown type is the template's error: the run goes on.
            mp.MacroError(e.what());
            return false;
        }
        if (bean != nullptr) {
            // The new bean becomes the current component, so later calls that use it, such as the
            // device type count, work on this bean. A null answer leaves the current component as
            // it was.
            mp.SetComponent(bean);
        }
    } else {
        mp.MacroError("Item type not supported in %createProjectItem: " + type);
        return false;
    }
    // The call has an effect but no value, so nothing is left in its place in the line.
    name.clear();
    return true;
}

namespace {

struct TRegisterFunction {
    std::string_view name;
    TRegisterQuery query;
};

constexpr TRegisterFunction RegisterFunctions[] = {
    {"CPUDB_get_register_bit_name", TRegisterQuery::BitName},
    {"CPUDB_get_register_bit_hint", TRegisterQuery::BitHint},
    {"CPUDB_get_register_bits_name", TRegisterQuery::BitsName},
    {"CPUDB_get_register_bits_size", TRegisterQuery::BitsSize},
    {"CPUDB_get_register_bit_offset", TRegisterQuery::BitOffset},
    {"CPUDB_get_register_bit_access", TRegisterQuery::BitAccess},
    {"CPUDB_get_register_bit_reset", TRegisterQuery::BitReset},
    {"CPUDB_get_register_bits_hint", TRegisterQuery::BitsHint},
};

} // namespace

// Answers the register functions of the table above, which differ only in the query they send. The
// second argument is a bit number, except that BitOffset takes a bit's name, and BitAccess and
// BitReset also accept "all".
bool FunctionCpudbRegister(TMacroProcessor& mp, std::string& name, std::string_view line,
                           std::size_t& pos, bool) {
    // Also the query for a name that is not in the table.
    TRegisterQuery query = TRegisterQuery::BitName;
    for (const TRegisterFunction& f : RegisterFunctions) {
        if (f.name == name) {
            query = f.query;
        }
    }
    std::size_t p = pos + 1;
    TMacroProcessor::SkipBlanks(line, p);
    const auto reg = UpTo(line, p, ",");
    if (!reg) {
        mp.MacroError("error in %CPUDB parameter, \",\" not found");
        return false;
    }
    ++p;
    TMacroProcessor::SkipBlanks(line, p);
    const auto bitArg = UpTo(line, p, ")");
    if (!bitArg) {
        mp.MacroError("error in %CPUDB parameter, \")\" not found");
        return false;
    }
    pos = p + 1;
    const std::string regName = ExpandedTrimmed(mp, *reg);
    const std::string bitText = ExpandedTrimmed(mp, *bitArg);
    // 254 stays in place when the second argument is a name, which then travels in the last
    // parameter of GetRegisterInfo, and 255 stands for "all". Both lie above 64, the highest
    // number a template may give, so neither can be confused with one.
    int bit = 254;
    const bool byName = query == TRegisterQuery::BitOffset;
    const bool all = (query == TRegisterQuery::BitAccess || query == TRegisterQuery::BitReset) &&
                     bitText == "all";
    if (all) {
        bit = 255;
    } else if (!byName) {
        const auto n = MpParseInt(bitText);
        // Both ends are allowed: "0" and "64" pass, "65" and text that is no number do not.
        if (!n || *n < 0 || *n > 64) {
            mp.MacroError("error in %CPUDB parameter, bit number out of range");
            return false;
        }
        bit = static_cast<int>(*n);
    }
    const ITemplateCpu* cpu = Cpu(mp);
    name = cpu == nullptr ? std::string()
                          : cpu->GetRegisterInfo(regName, query, bit, byName ? bitText : "");
    return true;
}

// More lenient than the other register functions: anything between a "," and the next ")" is
// skipped, so "(PORTA, 8)" asks for PORTA. Without a ")" the rest of the line is used up, and no
// error is reported.
bool FunctionCpudbRegisterWidth(TMacroProcessor& mp, std::string& name, std::string_view line,
                                std::size_t& pos, bool) {
    std::size_t p = pos + 1;
    const auto reg = UpTo(line, p, ",)");
    const std::string regName = reg ? ExpandedTrimmed(mp, *reg) : std::string();
    const std::size_t close = line.find(')', p);
    pos = close == std::string_view::npos ? line.size() : close + 1;
    const ITemplateCpu* cpu = Cpu(mp);
    name = cpu == nullptr ? std::string()
                          : cpu->GetRegisterInfo(regName, TRegisterQuery::Width, 254, "");
    return true;
}

// Answers the name or the type of the bean that owns a device. A device without an owner gives an
// empty result, while a name the CPU can't resolve is an error.
bool FunctionCpudbAllocatedBean(TMacroProcessor& mp, std::string& name, std::string_view line,
                                std::size_t& pos, bool) {
    // Read at the start because name is cleared before the owner is known.
    const bool wantType = name == "CPUDB_get_allocated_bean_type";
    std::size_t p = pos + 1;
    const std::string device = ExpandedTrimmed(mp, Argument(line, p));
    pos = p + 1; // the ")" is passed over without being tested
    const ITemplateCpu* cpu = Cpu(mp);
    name.clear();
    if (cpu == nullptr) {
        return true;
    }
    const auto resolved = cpu->ResolveDeviceName(device);
    if (!resolved) {
        mp.MacroError("Unknown peripheral name");
        return false;
    }
    const auto owner = cpu->GetDeviceOwner(*resolved);
    if (!owner) {
        return true;
    }
    // In this mode the result depends on who owns the device, so the dependency is recorded with
    // the current component. Devices without an owner have returned above and record nothing.
    if (mp.Owner().GenerationMode() == 1) {
        TemplateHost(mp.Owner()).RecordChangeDependency(mp.Component(), owner->beanName, *resolved);
    }
    name = wantType ? owner->beanType : owner->beanName;
    return true;
}

bool FunctionCpudbPackage(TMacroProcessor& mp, std::string& name, std::string_view,
                          std::size_t& pos, bool) {
    pos += 2; // "()" is passed over without being tested
    const ITemplateCpu* cpu = Cpu(mp);
    if (cpu == nullptr) {
        name.clear();
        return true;
    }
    // Answered on its own because the pin count comes from a separate CPU call, not from the
    // package parameters fetched below.
    if (name == "CPUDB_get_total_number_of_pins") {
        name = std::to_string(cpu->GetPinCount());
        return true;
    }
    const TCpuPackageParams params = cpu->GetCpuParams();
    if (name == "CPUDB_get_number_of_pins_horiz") {
        name = std::to_string(params.pinsHorizontal);
    } else if (name == "CPUDB_get_number_of_pins_vert") {
        name = std::to_string(params.pinsVertical);
    } else if (name == "CPUDB_is_pin_clock_numbering") {
        name = params.clockNumbering ? "yes" : "no";
    } else if (name == "CPUDB_get_first_pin_side") {
        name = std::string(1, params.firstPinSide);
    } else {
        // Every name not matched above ends here and is answered with the place of the first pin.
        name = params.firstPinAtEdge ? "EDGE" : "CENTER";
    }
    return true;
}

bool FunctionCpudbPinName(TMacroProcessor& mp, std::string& name, std::string_view line,
                          std::size_t& pos, bool) {
    std::size_t p = pos + 1;
    const std::string text = ExpandedTrimmed(mp, Argument(line, p));
    pos = p + 1;
    const auto number = ParseDecimal(text);
    // The range is that of the 16-bit pin number. Without this test the cast below would turn
    // 65536 into pin 0.
    if (!number || *number < 0 || *number > 65535) {
        mp.MacroError("Incorrect pin number");
        // The failed call leaves an empty result, not the function's name.
        name.clear();
        return false;
    }
    const ITemplateCpu* cpu = Cpu(mp);
    name = cpu == nullptr ? std::string() : cpu->GetPinName(static_cast<std::uint16_t>(*number));
    return true;
}

} // namespace ds
