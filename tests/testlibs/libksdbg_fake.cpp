// A debugger library for the front end's tests. Its answers come from a script file, one
// "name=value" a line, whose path the CPU bean's debugger property "Dbg_Script" gives; every
// call is appended to the file the script's "log" names (setRegisters with its text). A name's
// value is the status the entry point returns (0 when absent); "registers", "lastError",
// "identification" give texts.
// Built also without "stop" and without "getRegisterValue" (see the files including this one).

#include "debugger/ksdbg_abi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::string>& Script() {
    static std::map<std::string, std::string> script;
    return script;
}

std::string g_scriptPath;
void ReadScript(const char* path);

// The script is read again at each question, so a test may change the answers mid-run.
std::string Text(const std::string& key) {
    ReadScript(g_scriptPath.c_str());
    const auto it = Script().find(key);
    return it == Script().end() ? std::string() : it->second;
}

int32_t Status(const std::string& key) {
    const std::string value = Text(key);
    return value.empty() ? 0 : static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
}

void Log(const std::string& line) {
    const std::string log = Text("log");
    if (!log.empty()) {
        if (FILE* const f = std::fopen(log.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

int32_t Call(const std::string& name) {
    Log(name);
    return Status(name);
}

void ReadScript(const char* path) {
    Script().clear();
    FILE* const f = std::fopen(path, "r");
    if (f == nullptr) {
        return;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos) {
            Script()[text.substr(0, eq)] = text.substr(eq + 1);
        }
    }
    std::fclose(f);
}

// "progress.NAME=P,P,...": the entry point reports these positions; when the front end
// answers "cancel", the call logs "NAME cancelled at P" and fails (the object file with the
// analyzer's "cancelled" bit 21, the others with 1).
bool Cancelled(const std::string& name, ksdbgProgressCallback progress) {
    const std::string text = Text("progress." + name);
    std::size_t at = 0;
    while (progress != nullptr && at < text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string position = text.substr(at, end - at);
        if (progress(static_cast<int32_t>(std::strtol(position.c_str(), nullptr, 10))) == 0) {
            Call(name + " cancelled at " + position);
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The program's units and symbols for the Browser: "units=NAME,..." numbered from 0;
// "symbols=NAME:KIND:CLASS:UNIT:ADDRESS,..." in decimal, each of type int (a function's result
// int); "params.FUNCTION=NAME,..." a function's parameters; "interrupts=FUNCTION,..." its
// interrupt functions.
struct TProgramInfo {
    std::deque<ksdbgUnit> units;
    std::deque<ksdbgSymbol> symbols;
    std::vector<const char*> names;
    std::vector<const ksdbgSymbol*> pointers;
    ksdbgNameList list{};
    ksdbgType intType{};
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(separator, at), text.size());
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

void CopyName(char* destination, const std::string& name) {
    std::snprintf(destination, KSDBG_NAME_CAPACITY, "%s", name.c_str());
}

// Made anew only when the script changes them: the records stay while the front end holds them.
TProgramInfo& Program() {
    static TProgramInfo info;
    static std::string made = "-";
    ReadScript(g_scriptPath.c_str());
    std::string key;
    for (const auto& [name, value] : Script()) {
        if (name == "units" || name == "symbols" || name == "interrupts" ||
            name.rfind("params.", 0) == 0) {
            key += name + "=" + value + "\n";
        }
    }
    if (key == made) {
        return info;
    }
    made = key;
    info.units.clear();
    info.symbols.clear();
    info.intType.typeClass = KSDBG_TYPE_BASIC;
    info.intType.basicType = 5;
    info.intType.size = 2;
    uint16_t number = 0;
    for (const std::string& name : Split(Text("units"), ',')) {
        ksdbgUnit& unit = info.units.emplace_back();
        unit.number = number++;
        CopyName(unit.name, name);
    }
    for (std::size_t i = 0; i + 1 < info.units.size(); ++i) {
        info.units[i].next = &info.units[i + 1];
    }
    const std::vector<std::string> interrupts = Split(Text("interrupts"), ',');
    for (const std::string& entry : Split(Text("symbols"), ',')) {
        const std::vector<std::string> fields = Split(entry, ':');
        if (fields.size() != 5) {
            continue;
        }
        ksdbgSymbol& symbol = info.symbols.emplace_back();
        CopyName(symbol.name, fields[0]);
        symbol.kind = static_cast<uint8_t>(std::strtoul(fields[1].c_str(), nullptr, 10));
        symbol.storageClass = static_cast<uint8_t>(std::strtoul(fields[2].c_str(), nullptr, 10));
        symbol.unit = static_cast<uint16_t>(std::strtoul(fields[3].c_str(), nullptr, 10));
        symbol.address = static_cast<uint32_t>(std::strtoul(fields[4].c_str(), nullptr, 10));
        symbol.type = &info.intType;
        symbol.interrupt =
            std::find(interrupts.begin(), interrupts.end(), fields[0]) == interrupts.end() ? 1 : 0;
        if (symbol.kind != KSDBG_SYM_FUNCTION) {
            continue;
        }
        ksdbgSymbol* previous = &symbol;
        for (const std::string& name : Split(Text("params." + fields[0]), ',')) {
            ksdbgSymbol& parameter = info.symbols.emplace_back();
            CopyName(parameter.name, name);
            parameter.kind = KSDBG_SYM_PARAMETER;
            parameter.storageClass = KSDBG_CLASS_STACK;
            parameter.unit = symbol.unit;
            parameter.owner = &symbol;
            parameter.type = &info.intType;
            previous->next = &parameter;
            previous = &parameter;
        }
    }
    return info;
}

// True when "failRead" covers some address of [address, address + count).
bool ReadRefused(uint32_t address, uint32_t count) {
    const std::string range = Text("failRead");
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos || count == 0) {
        return false;
    }
    const unsigned long from = std::strtoul(range.substr(0, dash).c_str(), nullptr, 10);
    const unsigned long to = std::strtoul(range.substr(dash + 1).c_str(), nullptr, 10);
    return address<to&& static_cast<unsigned long>(address) + count> from;
}

std::string g_lastError;
ksdbgStatusCallback g_status = nullptr;
// Single steps taken; a step finishes after "stepFinishAfter" of them, on a source line.
int32_t g_steps = 0;
std::string g_identification;

} // namespace

extern "C" {

uint32_t ksdbgAbiVersion(void) {
    return KSDBG_ABI_VERSION;
}

void ksdbgConnect(ksdbgStatusCallback status, ksdbgPropertyCallback property) {
    char buffer[1024] = "Dbg_Script";
    property(buffer, sizeof buffer);
    g_scriptPath = buffer;
    g_status = status;
    g_steps = 0;
}

int32_t initDebug(const char*, const char*, ksdbgStatusCallback status, ksdbgPropertyCallback) {
    g_status = status;
    return Call("initDebug");
}
int32_t doneDebug(void) {
    return Call("doneDebug");
}
const char* getIdentification(void) {
    Call("getIdentification");
    g_identification = Text("identification");
    return g_identification.c_str();
}
int32_t getDebugStatus(uint16_t* status, uint32_t* pc) {
    *status = static_cast<uint16_t>(Status("status"));
    *pc = static_cast<uint32_t>(Status("pc"));
    return Call("getDebugStatus");
}
const char* getLastError(void) {
    g_lastError = Text("lastError");
    return g_lastError.c_str();
}
int32_t getRegisters(char* buffer, uint32_t capacity) {
    const std::string text = Text("registers");
    if (capacity > 0) {
        const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return Call("getRegisters");
}
// Logged with the text written; its status is "setRegisters"'s.
int32_t setRegisters(const char* text) {
    Log(std::string("setRegisters ") + text);
    return Status("setRegisters");
}
#ifndef KSDBG_FAKE_WITHOUT_REGISTER_VALUE
int32_t getRegisterValue(const char* name, uint32_t* value) {
    *value = static_cast<uint32_t>(Status(std::string("value.") + name));
    return Call("getRegisterValue");
}
#endif
int32_t readMem(void) {
    return Call("readMem");
}
int32_t writeMem(const uint8_t*, uint32_t, uint32_t) {
    return Call("writeMem");
}
int32_t verifyMem(void) {
    return Call("verifyMem");
}
int32_t readMemHideBreaks(uint8_t* destination, uint32_t address, uint32_t count, int32_t) {
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<uint8_t>(address + i);
    }
    if (ReadRefused(address, count)) {
        Call("readMemHideBreaks");
        return 1;
    }
    return Call("readMemHideBreaks");
}
int32_t readIntVect(uint32_t, uint32_t* address) {
    *address = 0;
    return Call("readIntVect");
}
int32_t readPort(void) {
    return Call("readPort");
}
int32_t writePort(void) {
    return Call("writePort");
}
int32_t load(const ksdbgUsedMemory*, ksdbgProgressCallback progress) {
    if (Cancelled("load", progress)) {
        return 1;
    }
    return Call("load");
}
int32_t verify(const ksdbgUsedMemory*, ksdbgProgressCallback progress, uint32_t* difference) {
    *difference = static_cast<uint32_t>(Status("difference"));
    if (Cancelled("verify", progress)) {
        return 1;
    }
    return Call("verify");
}
// "runStatus=N": the status callback hears N when the target starts.
int32_t run(uint32_t) {
    const int32_t result = Call("run");
    if (result == 0 && g_status != nullptr && !Text("runStatus").empty()) {
        g_status(static_cast<uint16_t>(Status("runStatus")));
    }
    return result;
}
int32_t singleStep(uint8_t, uint8_t) {
    const int32_t result = Call("singleStep");
    ++g_steps;
    const int32_t finishAfter = Status("stepFinishAfter");
    if (result != 0 || finishAfter == 0 || g_steps < finishAfter) {
        return result;
    }
    if (g_status != nullptr) {
        g_status(KSDBG_STATUS_STOPPED);
    }
    return KSDBG_STEP_FINISHED;
}
#ifndef KSDBG_FAKE_WITHOUT_STOP
int32_t stop(void) {
    return Call("stop");
}
#endif
int32_t reset(uint8_t) {
    return Call("reset");
}
int32_t setBreak(uint32_t) {
    return Call("setBreak");
}
int32_t clearBreak(uint32_t) {
    return Call("clearBreak");
}
int32_t setAllBreaks(void) {
    return Call("setAllBreaks");
}
int32_t clearAllBreaks(void) {
    return Call("clearAllBreaks");
}
int32_t setBusBreak(uint32_t, int32_t, int32_t) {
    return Call("setBusBreak");
}
int32_t clearBusBreak(void) {
    return Call("clearBusBreak");
}
int32_t clearAllBusBreaks(void) {
    return Call("clearAllBusBreaks");
}
// "idleStatus=N": the status callback hears N from the idle call (the target stopped).
int32_t idle(void) {
    const int32_t result = Call("idle");
    if (g_status != nullptr && !Text("idleStatus").empty()) {
        g_status(static_cast<uint16_t>(Status("idleStatus")));
    }
    return result;
}
uint32_t initObjectInfo(const char*, const char*, ksdbgProgressCallback progress) {
    if (Cancelled("initObjectInfo", progress)) {
        return 1U << 21;
    }
    return static_cast<uint32_t>(Call("initObjectInfo"));
}
int32_t clearObjectInfo(void) {
    return Call("clearObjectInfo");
}
int32_t objInitialized(void) {
    return Call("objInitialized");
}
// "modules=NAME,NAME,..."
const ksdbgNameList* getAllModules(void) {
    static std::vector<std::string> names;
    static std::vector<const char*> pointers;
    static ksdbgNameList list{};
    Call("getAllModules");
    names.clear();
    pointers.clear();
    const std::string text = Text("modules");
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        names.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& name : names) {
        pointers.push_back(name.c_str());
    }
    list.count = static_cast<uint32_t>(names.size());
    list.names = pointers.data();
    list.symbols = nullptr;
    return names.empty() ? nullptr : &list;
}
// The module of the last getAddrFromLine (see "addrModule").
static uint16_t g_askedModule = 0;

// "line.N=ADDRESS" for line N of any module; 0 without.
uint32_t getAddrFromLine(uint16_t module, uint16_t line, int32_t) {
    Call("getAddrFromLine");
    g_askedModule = module;
    return static_cast<uint32_t>(Status("line." + std::to_string(line)));
}
// "addrLine.ADDRESS=LINE" in decimal: the address lies in the line of module 0 (starting it
// when "line.LINE" names it); with "addrModule=asked", of the module getAddrFromLine was last
// asked about, so that every module has the same code.
uint16_t getLineFromAddr(uint32_t address, uint16_t* module, int32_t* lineFound) {
    *module = Text("addrModule") == "asked" ? g_askedModule : 0;
    const std::string scripted = Text("addrLine." + std::to_string(address));
    if (!scripted.empty()) {
        Call("getLineFromAddr");
        const int32_t line = Status("addrLine." + std::to_string(address));
        *lineFound = static_cast<uint32_t>(Status("line." + std::to_string(line))) == address;
        return static_cast<uint16_t>(line);
    }
    const int32_t finishAfter = Status("stepFinishAfter");
    *lineFound = finishAfter != 0 && g_steps >= finishAfter ? 1 : 0;
    return static_cast<uint16_t>(Call("getLineFromAddr"));
}
// "nextLine.LINE=NEXT"; else the status of "getNextLine".
uint16_t getNextLine(uint16_t line, uint16_t) {
    const std::string scripted = Text("nextLine." + std::to_string(line));
    const int32_t status = Call("getNextLine");
    return static_cast<uint16_t>(scripted.empty() ? status
                                                  : Status("nextLine." + std::to_string(line)));
}
// The named symbols of a unit, or of all for 65535; parameters only through their function.
const ksdbgNameList* getAllSymbols(uint16_t unit) {
    Call("getAllSymbols");
    TProgramInfo& info = Program();
    info.names.clear();
    info.pointers.clear();
    for (const ksdbgSymbol& symbol : info.symbols) {
        if (symbol.kind != KSDBG_SYM_PARAMETER && (unit == 65535 || symbol.unit == unit)) {
            info.names.push_back(symbol.name);
            info.pointers.push_back(&symbol);
        }
    }
    info.list.count = static_cast<uint32_t>(info.names.size());
    info.list.names = info.names.data();
    info.list.symbols = info.pointers.data();
    return info.names.empty() ? nullptr : &info.list;
}
int32_t findSymbolNormal(void) {
    return Call("findSymbolNormal");
}
// "isrName=NAME": the symbol at every address (none when absent or longer than the room).
int32_t findSymbolAdvanced(uint32_t, uint16_t, char* name, uint32_t capacity) {
    if (capacity > 0) {
        name[0] = '\0';
        const std::string symbol = Text("isrName");
        if (!symbol.empty() && symbol.size() < capacity) {
            std::memcpy(name, symbol.c_str(), symbol.size() + 1);
        }
    }
    return Call("findSymbolAdvanced");
}
uint32_t getSymbolInfo(const char*, ksdbgSymbol*, const char*) {
    return static_cast<uint32_t>(Call("getSymbolInfo"));
}
// "usedMemory=START:SIZE:KIND:NAME,..." in decimal.
int32_t getUsedMemory(const ksdbgUsedMemory** first) {
    static std::vector<ksdbgUsedMemory> blocks;
    blocks.clear();
    const std::string text = Text("usedMemory");
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string entry = text.substr(at, end - at);
        ksdbgUsedMemory block{};
        char name[KSDBG_NAME_CAPACITY] = {};
        unsigned start = 0;
        unsigned size = 0;
        unsigned kind = 0;
        if (std::sscanf(entry.c_str(), "%u:%u:%u:%63s", &start, &size, &kind, name) >= 3) {
            block.start = start;
            block.size = size;
            block.kind = static_cast<uint8_t>(kind);
            std::memcpy(block.name, name, sizeof name);
            blocks.push_back(block);
        }
        at = end + 1;
    }
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        blocks[i].next = &blocks[i + 1];
    }
    *first = blocks.empty() ? nullptr : blocks.data();
    return Call("getUsedMemory");
}
// The object file's code: the low byte of each address.
int32_t getInitMemory(uint32_t address, uint8_t* destination, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<uint8_t>(address + i);
    }
    if (ReadRefused(address, count)) {
        Call("getInitMemory");
        return 1;
    }
    return Call("getInitMemory");
}
// "lastAddr=END" in decimal.
int32_t getLastAddr(uint32_t, uint32_t* end) {
    *end = static_cast<uint32_t>(Status("lastAddr"));
    return Call("getLastAddr");
}
// "nextAddr.ADDRESS=END" in decimal: the end of the code block holding the address.
int32_t getNextAddr(uint32_t address, uint32_t* next) {
    *next = static_cast<uint32_t>(Status("nextAddr." + std::to_string(address)));
    return Call("getNextAddr");
}
int32_t getStartingAddr(void) {
    return Call("getStartingAddr");
}
int32_t insertLine(void) {
    return Call("insertLine");
}
int32_t deleteLine(void) {
    return Call("deleteLine");
}
int32_t setActualAddr(uint32_t) {
    return Call("setActualAddr");
}
uint32_t getActualAddr(void) {
    return static_cast<uint32_t>(Call("getActualAddr"));
}
// With scripted units these answer 1 for found; else the scripted status.
int32_t findUnitNr(uint16_t number, const ksdbgUnit** record) {
    *record = nullptr;
    const int32_t result = Call("findUnitNr");
    for (const ksdbgUnit& unit : Program().units) {
        if (unit.number == number) {
            *record = &unit;
            return 1;
        }
    }
    return result;
}
int32_t findUnitName(const char* name, const ksdbgUnit** record) {
    *record = nullptr;
    const int32_t result = Call("findUnitName");
    for (const ksdbgUnit& unit : Program().units) {
        if (std::strcmp(unit.name, name) == 0) {
            *record = &unit;
            return 1;
        }
    }
    return result;
}
int32_t getRootUnit(const ksdbgUnit** record) {
    const int32_t result = Call("getRootUnit");
    TProgramInfo& info = Program();
    *record = info.units.empty() ? nullptr : &info.units.front();
    return info.units.empty() ? result : 1;
}
int32_t getAbsName(void) {
    return Call("getAbsName");
}
int32_t nearToFarAddr(uint32_t address, uint32_t* full) {
    *full = address;
    return Call("nearToFarAddr");
}
int32_t searchUserType(void) {
    return Call("searchUserType");
}
const ksdbgType* searchUserTypeNo(uint16_t) {
    Call("searchUserTypeNo");
    return nullptr;
}
int32_t initDisass(void) {
    return Call("initDisass");
}
int32_t doneDisass(void) {
    return Call("doneDisass");
}
int32_t disass(void) {
    return Call("disass");
}
// "opLength=N": every instruction takes N bytes and moves its second byte into a register.
int32_t dumbDisass(const uint8_t* code, uint32_t, uint32_t, ksdbgInstruction* instruction) {
    std::memset(instruction, 0, sizeof *instruction);
    const int32_t length = Status("opLength");
    if (length > 0) {
        instruction->length = static_cast<uint8_t>(length);
        std::snprintf(instruction->text, sizeof instruction->text, "LD A,#$%02X", code[1]);
    }
    return Call("dumbDisass");
}

} // extern "C"
