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
    TSharedLibrary(TPassKey, void* handle, std::string path)
        : m_handle(handle), m_path(std::move(path)) {}

private:
    void* m_handle;
    std::string m_path;
};

} // namespace ds
