#pragma once
// Native shared libraries loaded at run time (the libraries that templates call). The owner
// object keeps the library loaded and unloads it when it goes away.

#include <memory>
#include <string>
#include <string_view>

namespace ds {

class TSharedLibrary final {
public:
    // Loads the library at an absolute native path (no search along the system's library path).
    // Returns nullptr when the path is not absolute or the library cannot be loaded; why is
    // given in *error when error is not null.
    [[nodiscard]] static std::unique_ptr<TSharedLibrary> Open(const std::string& absolutePath,
                                                              std::string* error = nullptr);
    // Checks and loads one and the same file: opened without following a link, it must be a
    // regular file owned by the user or root that neither the group nor others may write, in a
    // folder of the same kind; the loader then reads the opened file itself, so nothing put in
    // its place after the check is loaded. nullptr (why in *error) when refused or unloadable.
    [[nodiscard]] static std::unique_ptr<TSharedLibrary>
    OpenTrusted(const std::string& absolutePath, std::string* error = nullptr);
    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Address of an exported symbol, or nullptr when the library has none of that name.
    [[nodiscard]] void* Symbol(const std::string& name) const;
    [[nodiscard]] const std::string& Path() const noexcept { return m_path; }
    // The library stays in the process for its whole life, also after this object goes (code
    // of it may still run in threads the library made); false when that could not be arranged.
    bool KeepLoaded() const;

private:
    struct TPassKey {}; // only Open may create the object, yet make_unique can reach the ctor

public:
    TSharedLibrary(TPassKey, void* handle, std::string path, int fd = -1)
        : m_handle(handle), m_path(std::move(path)), m_fd(fd) {}

private:
    void* m_handle;
    std::string m_path;
    // The checked file a trusted library was loaded from, open for the library's life (its
    // path names it); -1 otherwise.
    int m_fd;
};

} // namespace ds
