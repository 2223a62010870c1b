#pragma once
// The scripted fake debugger library of the tests (tests/testlibs/libksdbg_fake.cpp): its
// folder, a script written into a test folder, and the callbacks that hand the script's path to
// the library as the debugger property "Dbg_Script".

#include "debugger/debugger_library.h"
#include "platform/file_system.h"

#include "support/test_folder.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds::test {

// The build folder's debugger folder, where the program finds the libraries as well.
[[nodiscard]] inline std::string FakeDebuggerFolder() {
    return std::string(DS_TEST_BINARY_DIR) + "/../lib/dadarev-studio/debuggers";
}

class TFakeDebuggerScript final : public IDebuggerCallbacks {
public:
    TFakeDebuggerScript() { TDebuggerLibrary::SetCallbacks(this); }
    ~TFakeDebuggerScript() override { TDebuggerLibrary::SetCallbacks(nullptr); }
    TFakeDebuggerScript(const TFakeDebuggerScript&) = delete;
    TFakeDebuggerScript& operator=(const TFakeDebuggerScript&) = delete;

    // Writes the script; the library reads it when initDebug runs.
    void Write(std::string_view lines) const {
        m_folder.Write("run.script", "log=" + LogPath() + "\n" + std::string(lines));
    }
    [[nodiscard]] std::string LogPath() const { return m_folder.File("calls.log"); }
    // The entry points called so far, in order.
    [[nodiscard]] std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        if (!FileExists(LogPath())) {
            return calls;
        }
        const std::string text = ReadFileBytes(LogPath());
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            calls.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return calls;
    }

    void DebugStatusChanged(std::uint16_t code) override { Statuses.push_back(code); }
    [[nodiscard]] bool ProgressStep(int) override { return true; }
    [[nodiscard]] std::optional<std::string> DebuggerProperty(std::string_view symbol) override {
        if (symbol == "Dbg_Script") {
            return m_folder.File("run.script");
        }
        const auto it = Properties.find(std::string(symbol));
        return it == Properties.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    std::vector<std::uint16_t> Statuses;
    std::map<std::string, std::string> Properties;

private:
    TTestFolder m_folder;
};

} // namespace ds::test
