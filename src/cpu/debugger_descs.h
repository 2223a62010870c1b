#pragma once
// The debugger descriptions "Config\KS\Debugger\NAME.dbgr" loaded at start-up: which debugger
// library each names, for which CPU families and variants it is offered, and the debugger
// properties it gives the CPU bean. The start-up owns the one list and registers it.

#include "cpu/i_debugger_descs.h"
#include "foundation/sectioned_text.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TDataFiles;

// Reads the keys of the section "DebuggerDescription" from the cursor (just after its header);
// Name holds the key "Description", FileName is left for the caller.
[[nodiscard]] TDebuggerDesc ReadDebuggerDesc(TLinesView lines, int& cursor);

class TDebuggerDescs final : public IDebuggerDescs {
public:
    TDebuggerDescs() = default;
    ~TDebuggerDescs() override;
    TDebuggerDescs(const TDebuggerDescs&) = delete;
    TDebuggerDescs& operator=(const TDebuggerDescs&) = delete;

    // Reads every description file of the installation; a file without the required headers
    // or that cannot be read is left out silently, and any other failure leaves the list empty
    // (only "none" is offered then).
    void Load(TDataFiles& files);

    // Searches from the last file name to the first, so of two equal texts the file that
    // sorts last wins; the text compares with case.
    [[nodiscard]] const TDebuggerDesc* FindDebuggerDesc(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string>
    GetDebuggersForTarget(std::string_view family, std::string_view variant) const override;
    // Throws "Error in debugger description format" when the file no longer starts with its
    // own header; nullptr for an unknown name or a file that cannot be read.
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadDebuggerProperties(TCpu& cpu, std::string_view fileName) const override;

    // Sorted by file name ignoring case.
    [[nodiscard]] const std::vector<TDebuggerDesc>& Descriptions() const noexcept {
        return m_descs;
    }

private:
    TDataFiles* m_files = nullptr;
    std::vector<TDebuggerDesc> m_descs;
};

} // namespace ds
