/*
 * Keeps line breakpoints per module in chains of 16-entry blocks and passes them to a debugging
 * target while one is initialized. Adding and removing use recursive block helpers that keep the
 * lines ascending over the chain, which the lookups rely on. Address 0 marks a line that is not
 * resolved, so it is neither cleared in the target nor found as a next address. Address
 * breakpoints sit in a separate sorted list that exists only between its start and end calls.
 */
#include "debugger/breakpoints.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <charconv>

namespace ds {

namespace {

constexpr std::uint32_t NoBreakAddress = 2147483647;

std::uint32_t LastLine(const TBreakpoints::TBlock& block) {
    return block.Count == 0 ? 0 : block.Lines[block.Count - 1];
}

} // namespace

IBreakpointTarget::~IBreakpointTarget() = default;

std::uint32_t TBreakpoints::Resolve(std::string_view module, std::uint32_t line) {
    const std::uint32_t address = m_target.AddressOfLine(module, line);
    if (address == 0) {
        return 0;
    }
    // The address is kept only once the target has taken it: a line without code gives 0 silently,
    // a refusal gives 0 with a message.
    if (m_target.SetBreak(address) != 0) {
        m_target.ShowBreakError("Error in setting of breakpoint.");
        return 0;
    }
    return address;
}

std::uint32_t TBreakpoints::ResolveIfActive(std::string_view module, std::uint32_t line) {
    return m_target.IsDebuggerInitialized() ? Resolve(module, line) : 0;
}

bool TBreakpoints::AddBreakpoint(std::string_view module, std::uint32_t line) {
    // The lower bound is either the module itself or the place where a new one keeps the order. A
    // new module gets one empty block, because Insert and RemoveFrom index the chain unchecked.
    auto it = std::lower_bound(
        m_modules.begin(), m_modules.end(), module,
        [](const TModule& m, std::string_view name) { return CompareText(m.Name, name) < 0; });
    if (it == m_modules.end() || !SameText(it->Name, module)) {
        it = m_modules.insert(it, TModule{std::string(module), {TBlock{}}});
    }
    Insert(*it, 0, line);
    m_target.BreakpointsChanged();
    return true;
}

// Picks the first block whose last line is not below the new one, else the last block. A full
// block gives its highest line to the next, which may push one on in turn. With 10, 20 and so on
// to 160 filling a block, 25 gets position 2: 160 moves on, 30 to 150 shift up and 25 takes the
// third slot.
void TBreakpoints::Insert(TModule& module, std::size_t blockIndex, std::uint32_t line) {
    while (blockIndex + 1 < module.Blocks.size() && LastLine(module.Blocks[blockIndex]) < line) {
        ++blockIndex;
    }
    TBlock& block = module.Blocks[blockIndex];
    const auto end = block.Lines.begin() + static_cast<std::ptrdiff_t>(block.Count);
    const std::size_t pos = static_cast<std::size_t>(
        std::lower_bound(block.Lines.begin(), end, line) - block.Lines.begin());
    if (block.Count == BlockSize) {
        if (blockIndex + 1 == module.Blocks.size()) {
            module.Blocks.emplace_back();
        }
        if (pos == BlockSize) {
            Insert(module, blockIndex + 1, line);
            return;
        }
        // The highest line moves on; the next block resolves it again.
        const std::uint32_t moved = module.Blocks[blockIndex].Lines[BlockSize - 1];
        Insert(module, blockIndex + 1, moved);
    } else {
        ++module.Blocks[blockIndex].Count;
    }
    // Indexed afresh, as appending a block may have moved the vector's storage. Count - 1 is the
    // free slot either way: the one just added, or the one the moved line gave up.
    TBlock& target = module.Blocks[blockIndex];
    for (std::size_t i = target.Count - 1; i > pos; --i) {
        target.Lines[i] = target.Lines[i - 1];
        target.Addresses[i] = target.Addresses[i - 1];
    }
    target.Lines[pos] = line;
    target.Addresses[pos] = ResolveIfActive(module.Name, line);
}

bool TBreakpoints::RemoveBreakpoint(std::string_view module, std::uint32_t line) {
    const auto it = std::find_if(m_modules.begin(), m_modules.end(),
                                 [&](const TModule& m) { return SameText(m.Name, module); });
    if (it == m_modules.end()) {
        return false;
    }
    const bool removed = RemoveFrom(*it, 0, line);
    m_target.BreakpointsChanged();
    return removed;
}

// Equal lines may run over several blocks, so a block ending in the searched line can be followed
// by one starting with it. Later blocks are handled first, and the next one is dropped if that
// emptied it.
bool TBreakpoints::RemoveFrom(TModule& module, std::size_t blockIndex, std::uint32_t line) {
    bool removed = false;
    if (blockIndex + 1 < module.Blocks.size() && LastLine(module.Blocks[blockIndex]) <= line) {
        removed = RemoveFrom(module, blockIndex + 1, line);
        if (module.Blocks[blockIndex + 1].Count == 0) {
            module.Blocks.erase(module.Blocks.begin() + static_cast<std::ptrdiff_t>(blockIndex) +
                                1);
        }
    }
    TBlock& block = module.Blocks[blockIndex];
    // Going down, the shift that closes a gap moves only entries already looked at.
    for (std::size_t i = block.Count; i-- > 0;) {
        if (block.Lines[i] != line) {
            continue;
        }
        if (block.Addresses[i] != 0 && m_target.ClearBreak(block.Addresses[i]) != 0) {
            m_target.ShowBreakError("Error during removing breakpoint");
            return false;
        }
        for (std::size_t j = i; j + 1 < block.Count; ++j) {
            block.Lines[j] = block.Lines[j + 1];
            block.Addresses[j] = block.Addresses[j + 1];
        }
        --block.Count;
        removed = true;
        // An emptied block takes over the next one's content, so only a chain's sole block can
        // stay empty for good.
        if (block.Count == 0 && blockIndex + 1 < module.Blocks.size()) {
            module.Blocks[blockIndex] = module.Blocks[blockIndex + 1];
            module.Blocks.erase(module.Blocks.begin() + static_cast<std::ptrdiff_t>(blockIndex) +
                                1);
            break;
        }
    }
    return removed;
}

bool TBreakpoints::ClearAllBreakpoints() {
    if (m_target.IsDebuggerInitialized() && m_target.ClearAllBreaks() != 0) {
        return false;
    }
    m_modules.clear();
    m_target.BreakpointsChanged();
    return true;
}

bool TBreakpoints::ApplyAllBreakpoints(bool setInTarget) {
    bool all = true;
    const bool active = m_target.IsDebuggerInitialized();
    for (auto m = m_modules.rbegin(); m != m_modules.rend(); ++m) {
        for (TBlock& block : m->Blocks) {
            for (std::size_t i = block.Count; i-- > 0;) {
                // Outside a run the stored addresses have no meaning, so they fall back to 0, and
                // this does not count as a failure.
                if (!setInTarget && !active) {
                    block.Addresses[i] = 0;
                    continue;
                }
                block.Addresses[i] = Resolve(m->Name, block.Lines[i]);
                all = all && block.Addresses[i] != 0;
                if (setInTarget && block.Addresses[i] != 0) {
                    (void)m_target.SetBreak(block.Addresses[i]);
                }
            }
        }
    }
    if (active && setInTarget && m_addresses) {
        for (auto a = m_addresses->rbegin(); a != m_addresses->rend(); ++a) {
            (void)m_target.SetBreak(*a);
        }
    }
    m_target.BreakpointsChanged();
    return all;
}

// Works as a cursor: passing back the returned line and module gives the next breakpoint. Only
// higher lines count, so 10, 10, 20 yields 10, then 20. If A holds 5 and 9 and B holds 3, asking
// after A's 9 resets line to 0 for B, returns 3 and sets module to B.
std::uint32_t TBreakpoints::GetNextBreakpoint(std::string& module, std::uint32_t line,
                                              std::uint32_t& address, bool thisModuleOnly) const {
    if (module.empty() && !thisModuleOnly && !m_modules.empty()) {
        module = m_modules.front().Name;
    }
    auto it = std::find_if(m_modules.begin(), m_modules.end(),
                           [&](const TModule& m) { return SameText(m.Name, module); });
    for (; it != m_modules.end(); ++it, line = 0) {
        module = it->Name;
        for (const TBlock& block : it->Blocks) {
            if (LastLine(block) <= line) {
                continue;
            }
            for (std::size_t i = 0; i < block.Count; ++i) {
                if (block.Lines[i] > line) {
                    address = block.Addresses[i];
                    return block.Lines[i];
                }
            }
        }
        if (thisModuleOnly) {
            return 0;
        }
    }
    return 0;
}

bool TBreakpoints::FindNextBreakAddress(bool addressBreakpointsOnly, std::uint32_t& address) const {
    // Starts above every address that can be found. It is also written back when none qualifies,
    // so on false address holds 2147483647.
    std::uint32_t best = NoBreakAddress;
    const auto consider = [&](std::uint32_t candidate) {
        if (candidate > address && candidate < best) {
            best = candidate;
        }
    };
    if (!addressBreakpointsOnly) {
        for (const TModule& m : m_modules) {
            for (const TBlock& block : m.Blocks) {
                for (std::size_t i = 0; i < block.Count; ++i) {
                    consider(block.Addresses[i]);
                }
            }
        }
    }
    if (m_addresses) {
        // The algorithm takes the lambda by value, but best is captured by reference, so the copy
        // updates the same variable.
        std::for_each(m_addresses->begin(), m_addresses->end(), consider);
    }
    address = best;
    return best != NoBreakAddress;
}

bool TBreakpoints::AddAddressBreakpoint(std::uint32_t address) {
    if (!m_addresses) {
        return false;
    }
    if (std::find(m_addresses->begin(), m_addresses->end(), address) == m_addresses->end()) {
        m_addresses->push_back(address);
        std::sort(m_addresses->begin(), m_addresses->end());
    }
    (void)m_target.SetBreak(address);
    m_target.BreakpointsChanged();
    return true;
}

bool TBreakpoints::RemoveAddressBreakpoint(std::uint32_t address) {
    if (!m_addresses) {
        return false;
    }
    if (m_target.ClearBreak(address) != 0) {
        m_target.ShowBreakError("Error during removing breakpoint.");
        return false;
    }
    std::erase(*m_addresses, address);
    m_target.BreakpointsChanged();
    return true;
}

void TBreakpoints::SaveBreakpoints(TLines& lines, std::string_view home) const {
    std::string module;
    std::uint32_t line = 0;
    for (int i = 1;; ++i) {
        std::uint32_t address = 0;
        line = GetNextBreakpoint(module, line, address, false);
        WriteStrField(lines, "BreakLine" + std::to_string(i), std::to_string(line));
        std::string_view name = line == 0 ? std::string_view() : std::string_view(module);
        // The length test keeps the name from becoming empty. With home "/opt/app/",
        // "/opt/app/src/a.c" is written as "src/a.c".
        if (!home.empty() && name.size() > home.size() && StartsText(home, name)) {
            name.remove_prefix(home.size());
        }
        WriteStrField(lines, "BreakModule" + std::to_string(i), name);
        if (line == 0) {
            return;
        }
    }
}

void TBreakpoints::LoadBreakpoints(TLinesView lines, int& cursor, std::string_view home) {
    for (int i = 1;; ++i) {
        const std::string text = ReadStrField(lines, cursor, "BreakLine" + std::to_string(i), "");
        std::uint32_t line = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), line);
        if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || line == 0) {
            return;
        }
        std::string module = ReadStrField(lines, cursor, "BreakModule" + std::to_string(i), "");
        if (!home.empty() && !module.empty() && module.front() != '/') {
            module = std::string(home) + module;
        }
        (void)AddBreakpoint(module, line);
    }
}

} // namespace ds
