#pragma once
// Calls from templates into native libraries of the installation tree: the library gets a text
// and gives back output lines and directive lines for the run. Only libraries that lie inside
// the installation tree are ever loaded.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What a library call needs of the main window. The null implementation serves runs without a
// window (tests, batch generation).
class ILibraryCallWindow {
public:
    virtual ~ILibraryCallWindow();
    // Opaque native handle passed to the library's "SetParent" export; nullptr without a window.
    [[nodiscard]] virtual void* ParentHandle() = 0;
    // The window is busy while the library shows its own window; focus brings that window to
    // the front and answers false when it cannot (it stays valid until EndBusy).
    virtual void BeginBusy(std::string_view windowText, std::function<bool()> focus) = 0;
    virtual void EndBusy() = 0;
};

class TNullLibraryCallWindow final : public ILibraryCallWindow {
public:
    ~TNullLibraryCallWindow() override;
    void* ParentHandle() override { return nullptr; }
    void BeginBusy(std::string_view, std::function<bool()>) override {}
    void EndBusy() override {}
};

// The native file of a library name written in a template, inside installRoot (a native
// folder): "X.dll" and "X" stand for "X.so". Absolute names, drive letters, ".." segments,
// missing files and links leading out of the installation tree give nullopt.
[[nodiscard]] std::optional<std::string> ResolveTemplateLibrary(std::string_view installRoot,
                                                                std::string_view libraryName);

struct TLibraryCallRequest {
    std::string windowText; // empty: the library shows no window of its own
    std::string libraryName;
    std::string functionName;
    std::string input;
};

struct TLibraryCallResult {
    bool loaded = false;                     // the library was found and loaded (record it as used)
    std::vector<std::string> outputLines;    // lines for the run's current output
    std::vector<std::string> directiveLines; // directive lines without their leading "%"
};

// Loads the library, calls its function (the plain export, else the "_STD" one; on this
// platform both bind the same C signature) and unloads it again. Texts the library returns are
// copied at once. Failures are given to report with their message and add nothing.
[[nodiscard]] TLibraryCallResult
CallTemplateLibrary(std::string_view installRoot, const TLibraryCallRequest& request,
                    ILibraryCallWindow& window,
                    const std::function<void(const std::string&)>& report);

} // namespace ds
