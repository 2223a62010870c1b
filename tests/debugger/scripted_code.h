#pragma once
// A run's code as the disassembly view reads it, scripted: the lines of one module "Events.c"
// with their code ranges over 4 KiB of code whose first byte of an instruction is its length
// (0 does not decode, 0xEE is illegal), code that cannot be read, and the breakpoints.

#include "debugger/i_disasm_code.h"
#include "foundation/ascii.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds::test {

class TScriptedCode final : public IDisasmCode {
public:
    struct TRange {
        std::uint32_t line = 0;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    };

    // Gives the line the code bytes from start on; the range ends after them.
    void AddLine(std::uint32_t line, std::uint32_t start, std::vector<std::uint8_t> bytes) {
        std::memcpy(&Memory[start], bytes.data(), bytes.size());
        ranges.push_back({line, start, start + static_cast<std::uint32_t>(bytes.size())});
    }

    bool IsDebuggerInitialized() const override { return initialized; }
    bool IsTargetRunning() const override { return false; }
    bool IsStepping() const override { return false; }
    int ModuleIndex(std::string_view module) const override {
        return SameText(module, "Events.c") ? 0 : -1;
    }
    std::uint32_t AddrFromLine(int, std::uint32_t line, bool exact) override {
        if (const auto it = lineStarts.find(line); it != lineStarts.end()) {
            return it->second;
        }
        const TRange* best = nullptr;
        for (const TRange& range : ranges) {
            if (range.line == line) {
                return range.start;
            }
            if (!exact && range.line > line && (best == nullptr || range.line < best->line)) {
                best = &range;
            }
        }
        return best != nullptr ? best->start : 0;
    }
    TAddrLine LineFromAddr(std::uint32_t address) override {
        for (const TRange& range : ranges) {
            if (address >= range.start && address < range.end) {
                return {0, range.line, address == range.start};
            }
        }
        return {};
    }
    std::uint32_t NextLine(std::uint32_t line, int) override {
        std::uint32_t next = 0;
        for (const TRange& range : ranges) {
            if (range.line > line && (next == 0 || range.line < next)) {
                next = range.line;
            }
        }
        return next;
    }
    bool NextAddr(std::uint32_t address, std::uint32_t& next) override {
        for (const TRange& range : ranges) {
            if (address >= range.start && address < range.end) {
                next = range.end;
                return !failNextAddr;
            }
        }
        next = address;
        return !failNextAddr;
    }
    std::uint32_t LastAddr(std::uint32_t address) override {
        const auto end = areaEnds.upper_bound(address);
        return end != areaEnds.end() ? *end : static_cast<std::uint32_t>(Memory.size());
    }
    bool ReadTarget(std::uint32_t address, std::uint8_t* destination,
                    std::uint32_t count) override {
        ++targetReads;
        return !failTarget && Copy(address, destination, count);
    }
    bool ReadObjectFile(std::uint32_t address, std::uint8_t* destination,
                        std::uint32_t count) override {
        ++fileReads;
        return !failFile && Copy(address, destination, count);
    }
    TDecodedInstruction Decode(const std::uint8_t* code, std::uint32_t, std::uint32_t) override {
        if (code[0] == 0xEE) {
            return {"", 1, InstructionIllegal};
        }
        return {code[0] == 0 ? "" : "OP" + std::to_string(code[0]), code[0], 0};
    }
    bool IsBreakLine(std::string_view module, std::uint32_t line, bool& hasAddress) const override {
        const auto it = breakLines.find(line);
        if (!SameText(module, "Events.c") || it == breakLines.end()) {
            return false;
        }
        hasAddress = it->second;
        return true;
    }
    bool IsBreakAddress(std::uint32_t address) const override {
        return breakAddresses.count(address) > 0;
    }

    std::vector<std::uint8_t> Memory = std::vector<std::uint8_t>(0x1000, 0x01);
    std::vector<TRange> ranges;
    std::map<std::uint32_t, std::uint32_t> lineStarts; // AddrFromLine's answer, scripted
    std::map<std::uint32_t, bool> breakLines;          // line: resolved to an address
    std::set<std::uint32_t> breakAddresses;
    std::set<std::uint32_t> areaEnds; // code areas ending before the memory's end
    bool initialized = true;
    bool failTarget = false;
    bool failFile = false;
    bool failNextAddr = false;
    // Code neither the object file nor the target gives: reads that touch [from, to) fail.
    std::uint32_t unreadableFrom = 0;
    std::uint32_t unreadableTo = 0;
    int targetReads = 0;
    int fileReads = 0;

private:
    bool Copy(std::uint32_t address, std::uint8_t* destination, std::uint32_t count) const {
        if (std::uint64_t{address} + count > Memory.size() ||
            (address < unreadableTo && address + count > unreadableFrom)) {
            return false;
        }
        std::memcpy(destination, &Memory[address], count);
        return true;
    }
};

} // namespace ds::test
