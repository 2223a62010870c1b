// dsdbgdump: prints what the debugger library reads from an avr-gcc program, through its entry
// points alone: modules, line rows, symbols with types and scopes, used memory and the
// disassembly of the code. With --image SIZE FILE it also writes the first SIZE bytes the
// program places in flash (getInitMemory), to compare with avr-objcopy -O binary.
//
//   dsdbgdump [--image SIZE FILE] PROGRAM.elf

#include "ksdbg_simavr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Declared ahead because TypeText and MemberText call each other: a structure prints its members,
// and a member prints its type.
std::string TypeText(const ksdbgType* type, int depth);

// Follows the next links and gives each entry as name@address, with ":offset/width" added for a
// bit field. Only entries of kind KSDBG_SYM_MEMBER get a type; the others end after the address.
std::string MemberText(const ksdbgSymbol* member, int depth) {
    std::string text;
    for (; member != nullptr; member = member->next) {
        text += text.empty() ? "" : ", ";
        text += std::string(member->name) + "@" + std::to_string(member->address);
        if (member->bitField == KSDBG_BIT_FIELD) {
            text +=
                ":" + std::to_string(member->bitOffset) + "/" + std::to_string(member->bitWidth);
        }
        if (member->kind == KSDBG_SYM_MEMBER) {
            text += " " + TypeText(member->type, depth + 1);
        }
    }
    return text;
}

// Deep enough for every fixture; a structure reached again through a pointer shows its name.
std::string TypeText(const ksdbgType* type, int depth) {
    // A missing type prints as "-", so callers can pass a symbol's type without testing it.
    if (type == nullptr) {
        return "-";
    }
    const std::string size = "(" + std::to_string(type->size) + ")";
    switch (type->typeClass) {
    case KSDBG_TYPE_ARRAY: {
        std::string text = "array";
        for (unsigned d = 0; d < type->dimensions; ++d) {
            // The bounds come in pairs, lower then upper, one pair per dimension: 0, 1, 0, 2 with
            // two dimensions prints "[0..1][0..2]".
            text += "[" + std::to_string(type->bounds[2 * d]) + ".." +
                    std::to_string(type->bounds[2 * d + 1]) + "]";
        }
        return text + size + " of " + TypeText(type->element, depth + 1);
    }
    case KSDBG_TYPE_POINTER:
        // This is where the recursion ends for a type that points back to itself. A structure at
        // depth 0 with a pointer to its own type has that pointer at depth 1, which expands the
        // structure once more at depth 2; the pointer inside is then at depth 3 and prints just
        // the name.
        return std::string(type->pointerKind == KSDBG_NEAR_POINTER ? "near " : "") + "pointer" +
               size + " to " +
               (depth > 1 ? std::string(type->element->name) : TypeText(type->element, depth + 1));
    case KSDBG_TYPE_STRUCT:
    case KSDBG_TYPE_UNION:
    case KSDBG_TYPE_ENUM: {
        const char* const word = type->typeClass == KSDBG_TYPE_STRUCT  ? "struct"
                                 : type->typeClass == KSDBG_TYPE_UNION ? "union"
                                                                       : "enum";
        return std::string(word) + " " + type->name + size + " {" +
               MemberText(type->members, depth) + "}";
    }
    case KSDBG_TYPE_BASIC:
        return "basic " + std::to_string(type->basicType) + " " + type->name + size;
    case KSDBG_TYPE_FUNCTION:
        return "function returning " + TypeText(type->element, depth + 1);
    default:
        return "?";
    }
}

void PrintSymbol(const ksdbgSymbol* s, const char* indent) {
    std::printf("%s%s kind=%u class=%u unit=%u address=0x%x", indent, s->name, s->kind,
                s->storageClass, s->unit, s->address);
    // The register name is printed only for this storage class, and the frame register and
    // interrupt number only for functions.
    if (s->storageClass == KSDBG_CLASS_REGISTER) {
        std::printf(" register=%s", s->registerName);
    }
    if (s->kind == KSDBG_SYM_FUNCTION) {
        std::printf(" frame=%s interrupt=%u", s->frameRegister, s->interrupt);
    }
    // The temporary string lives until the end of the whole printf statement, so its c_str() stays
    // valid for the call.
    std::printf(" type=%s\n", TypeText(s->type, 0).c_str());
}

void DumpModules() {
    std::printf("== modules\n");
    const ksdbgNameList* const modules = getAllModules();
    for (uint32_t i = 0; modules != nullptr && i < modules->count; ++i) {
        const ksdbgUnit* unit = nullptr;
        // The result is not checked; a unit still null afterwards prints as "?".
        findUnitNr(static_cast<uint16_t>(i), &unit);
        std::printf("%u %s %s\n", i, unit != nullptr ? unit->name : "?", modules->names[i]);
    }
}

void DumpLines(uint32_t moduleCount) {
    std::printf("== lines (module line address next-address last-address)\n");
    for (uint16_t m = 0; m < moduleCount; ++m) {
        for (uint16_t line = getNextLine(0, m); line != 0; line = getNextLine(line, m)) {
            const uint32_t address = getAddrFromLine(m, line, 1);
            // Both start at 0 because the results of the two lookups are ignored, so an address
            // left unset prints as 0x0.
            uint32_t next = 0;
            uint32_t last = 0;
            getNextAddr(address, &next);
            getLastAddr(address, &last);
            std::printf("%u %u 0x%x 0x%x 0x%x\n", m, line, address, next, last);
        }
    }
}

void DumpSymbols() {
    std::printf("== symbols\n");
    const ksdbgNameList* const list = getAllSymbols(0xFFFF);
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        const ksdbgSymbol* const s = list->symbols[i];
        PrintSymbol(s, "");
        // For a function, next leads to its parameters and nextLocal to its locals. For any other
        // kind the loop starts from null and prints nothing.
        for (const ksdbgSymbol* p = s->kind == KSDBG_SYM_FUNCTION ? s->next : nullptr; p != nullptr;
             p = p->next) {
            PrintSymbol(p, "  parameter ");
        }
        for (const ksdbgSymbol* l = s->kind == KSDBG_SYM_FUNCTION ? s->nextLocal : nullptr;
             l != nullptr; l = l->nextLocal) {
            PrintSymbol(l, "  local ");
        }
    }
}

void DumpMemory() {
    std::printf("== used memory (start size kind name)\n");
    const ksdbgUsedMemory* first = nullptr;
    getUsedMemory(&first);
    for (const ksdbgUsedMemory* b = first; b != nullptr; b = b->next) {
        std::printf("0x%06x 0x%x %u %s\n", b->start, b->size, b->kind, b->name);
    }
}

// Every code block decoded from its start, as the disassembly view reads it: 32 bytes at a
// time, zeros past the end.
void DumpCode() {
    std::printf("== code\n");
    const ksdbgUsedMemory* first = nullptr;
    getUsedMemory(&first);
    for (const ksdbgUsedMemory* b = first; b != nullptr; b = b->next) {
        if (b->kind != KSDBG_MEM_CODE) {
            continue;
        }
        const uint32_t end = b->start + b->size;
        for (uint32_t address = b->start; address < end;) {
            // Declared inside the loop so that each pass starts with zeros; near the end of a
            // block only count bytes are overwritten. With 10 bytes left, the other 22 stay zero.
            uint8_t code[32] = {};
            const uint32_t count = end - address < sizeof code ? end - address : sizeof code;
            if (getInitMemory(address, code, count) != 0) {
                std::printf("%x: unreadable\n", address);
                // Leaves only this block; the outer loop goes on with the next one.
                break;
            }
            ksdbgInstruction instruction{};
            // Passes the full 32 bytes rather than count, so a four-byte instruction cut off by
            // the block's end is decoded with zeros as its second word.
            dumbDisass(code, sizeof code, address, &instruction);
            uint16_t module = 0;
            int32_t found = 0;
            const uint16_t line = getLineFromAddr(address, &module, &found);
            std::printf("%x:\t%s\t[kind %u length %u line %u:%u %d]\n", address, instruction.text,
                        instruction.kind, instruction.length, module, line, found);
            // Without this stop a length of 0 would leave the address where it is and the loop
            // would never end.
            if (instruction.length == 0) {
                break;
            }
            address += instruction.length;
        }
    }
}

// Returns the program's exit status. The memory is read before the file is opened, so a failed
// read leaves an existing file as it was.
int WriteImage(uint32_t size, const char* path) {
    std::vector<uint8_t> bytes(size);
    if (getInitMemory(0, bytes.data(), size) != 0) {
        std::fprintf(stderr, "dsdbgdump: %s\n", getLastError());
        return 1;
    }
    FILE* const out = std::fopen(path, "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::fprintf(stderr, "dsdbgdump: cannot write %s\n", path);
        return 1;
    }
    // Buffered bytes may reach the disk only when the file is closed, so a failure here also
    // counts as a failed write.
    return std::fclose(out) == 0 ? 0 : 1;
}

} // namespace

// Returns 0 on success, 1 when reading or writing fails and 2 for wrong arguments.
int main(int argc, char** argv) {
    int at = 1;
    const char* imagePath = nullptr;
    uint32_t imageSize = 0;
    if (argc == 5 && std::strcmp(argv[1], "--image") == 0) {
        // Base 0 accepts decimal as well as 0x notation, so 32768 and 0x8000 mean the same size.
        imageSize = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
        imagePath = argv[3];
        at = 4;
    }
    // Holds for two arguments without the option and five with it, counting the program name. Five
    // arguments without --image leave at = 1 and end in the usage text.
    if (argc != at + 1) {
        std::fprintf(stderr, "usage: dsdbgdump [--image SIZE FILE] PROGRAM.elf\n");
        return 2;
    }
    std::string path = argv[at];
    const std::size_t slash = path.find_last_of('/');
    // The library takes directory and program name separately: "build/blink.elf" becomes "build"
    // and "blink", and a bare "blink.elf" gets the directory ".".
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The size test keeps a name that is nothing but ".elf" from becoming empty.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".elf") == 0) {
        name.resize(name.size() - 4);
    }
    // Must come before the other library calls, which read the program loaded here; each path
    // after a successful load ends with clearObjectInfo.
    const uint32_t word = initObjectInfo(dir.c_str(), name.c_str(), nullptr);
    if (word != 0) {
        std::fprintf(stderr, "dsdbgdump: error word 0x%x: %s\n", word, getLastError());
        return 1;
    }
    // With --image the program writes the file and ends without printing the dump. The status is
    // kept in a variable so that the library can be cleared before returning.
    if (imagePath != nullptr) {
        const int result = WriteImage(imageSize, imagePath);
        clearObjectInfo();
        return result;
    }
    const ksdbgNameList* const modules = getAllModules();
    DumpModules();
    // A null module list counts as no modules, so only the heading is printed.
    DumpLines(modules != nullptr ? modules->count : 0);
    DumpSymbols();
    DumpMemory();
    DumpCode();
    clearObjectInfo();
    return 0;
}
