/*
 * Runs one function out of a native library and turns its returned texts into lines for the
 * template run. ResolveTemplateLibrary first confines the name to the installation tree, then
 * CallTemplateLibrary opens the file, binds the export, prepares the window when a window text is
 * given and makes the call. The library must stay loaded until the results are copied into
 * strings, since the raw texts and function pointers come from it.
 */
#include "template/library_call.h"

#include "foundation/ascii.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/shared_library.h"
#include "template/text_lines.h"

#include <exception>

namespace ds {

ILibraryCallWindow::~ILibraryCallWindow() = default;
TNullLibraryCallWindow::~TNullLibraryCallWindow() = default;

namespace {

// The C signature of a template library's function, for both the plain and the "_STD" export.
using TLibraryFunction = const char* (*)(const char* input, const char** directives,
                                         const char** unused);
using TSetParent = void (*)(void* parent);
using TSetFocus = void (*)();

std::string NativeLibraryName(std::string_view name) {
    const auto slash = name.find_last_of("\\/");
    // A dot counts as an extension only after the last slash: "v1.2/X" has none and becomes
    // "v1.2/X.so".
    const auto dot = name.rfind('.');
    const bool hasExt =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    if (!hasExt) {
        return std::string(name) + ".so";
    }
    if (SameText(name.substr(dot), ".dll")) {
        return std::string(name.substr(0, dot)) + ".so";
    }
    return std::string(name);
}

// The character after the root must be a slash, so "/opt/app2/x" does not pass for something under
// "/opt/app"; the root itself fails too.
bool IsUnderRoot(std::string_view path, std::string_view root) {
    return path.size() > root.size() && path.substr(0, root.size()) == root &&
           path[root.size()] == '/';
}

template <typename T> T Bind(const TSharedLibrary& lib, const std::string& name) {
    return reinterpret_cast<T>(lib.Symbol(name));
}

} // namespace

std::optional<std::string> ResolveTemplateLibrary(std::string_view installRoot,
                                                  std::string_view libraryName) {
    // The name comes from a template: it must not pick a library elsewhere on the system.
    if (!IsSafeRelativeName(libraryName)) {
        return std::nullopt;
    }
    const auto root = CanonicalPath(installRoot);
    if (!root) {
        return std::nullopt;
    }
    std::string path;
    try {
        path = ResolveUnderRoot(*root, NativeLibraryName(libraryName));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    // Checked again on the canonical path, because a link inside the tree may point outside it; a
    // missing file or a directory is refused as well.
    const auto canonical = CanonicalPath(path);
    if (!canonical || !IsUnderRoot(*canonical, *root) || DirectoryExists(*canonical)) {
        return std::nullopt;
    }
    return canonical;
}

static void SplitDirectives(const char* text, std::vector<std::string>& out) {
    for (const std::string& line : SplitTextLines(text)) {
        std::string_view rest = TrimLeftBlanks(line);
        // Only one leading "%" goes, so "%%x" gives "%x"; a line holding nothing but "%" adds
        // nothing.
        if (!rest.empty() && rest.front() == '%') {
            rest.remove_prefix(1);
        }
        if (!rest.empty()) {
            out.emplace_back(rest);
        }
    }
}

TLibraryCallResult CallTemplateLibrary(std::string_view installRoot,
                                       const TLibraryCallRequest& request,
                                       ILibraryCallWindow& window,
                                       const std::function<void(const std::string&)>& report) {
    TLibraryCallResult result;
    const auto path = ResolveTemplateLibrary(installRoot, request.libraryName);
    std::unique_ptr<TSharedLibrary> lib = path ? TSharedLibrary::Open(*path) : nullptr;
    // A refused name and a library that fails to open end in the same message.
    if (!lib) {
        report("DLL not found: \"" + request.libraryName + "\"");
        return result;
    }
    // Set before the function is looked up, so a library that lacks the function still counts as
    // loaded.
    result.loaded = true;
    auto fn = Bind<TLibraryFunction>(*lib, request.functionName);
    if (fn == nullptr) {
        fn = Bind<TLibraryFunction>(*lib, request.functionName + "_STD");
    }
    if (fn == nullptr) {
        report("Function not found: \"" + request.functionName + "\" in DLL \"" +
               request.libraryName + "\"");
        return result;
    }
    bool busy = false;
    if (!request.windowText.empty()) {
        auto setParent = Bind<TSetParent>(*lib, "SetParent");
        if (setParent == nullptr) {
            setParent = Bind<TSetParent>(*lib, "SetParent_STD");
        }
        if (setParent != nullptr) {
            setParent(window.ParentHandle());
        } else {
            // Without a SetParent export the window is marked busy instead. The callback holds a
            // raw pointer into the library, so EndBusy must run before lib goes out of scope.
            const auto setFocus = Bind<TSetFocus>(*lib, "SetFocus");
            std::function<bool()> focus = [setFocus] {
                if (setFocus == nullptr) {
                    return false;
                }
                setFocus();
                return true;
            };
            window.BeginBusy(request.windowText, std::move(focus));
            busy = true;
        }
    }
    const char* directives = nullptr;
    const char* unused = nullptr;
    const char* output = nullptr;
    try {
        output = fn(request.input.c_str(), &directives, &unused);
    } catch (const std::exception& ex) {
        report(request.libraryName + "(" + request.functionName + "): " + ex.what());
        // The function may have set directives before throwing, so both texts are dropped.
        output = nullptr;
        directives = nullptr;
    }
    // The texts belong to the library: copy them before it is unloaded.
    if (output != nullptr) {
        result.outputLines = SplitTextLines(output);
    }
    if (directives != nullptr) {
        SplitDirectives(directives, result.directiveLines);
    }
    if (busy) {
        window.EndBusy();
    }
    return result;
}

} // namespace ds
