#include "platform/shared_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace ds {

std::unique_ptr<TSharedLibrary> TSharedLibrary::Open(const std::string& absolutePath,
                                                     std::string* error) {
    // A name without "/" would make dlopen search the system's library path.
    if (absolutePath.empty() || absolutePath.front() != '/') {
        if (error != nullptr) {
            *error = "not an absolute path";
        }
        return nullptr;
    }
    void* handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* why = ::dlerror();
            *error = why != nullptr ? why : "cannot load";
        }
        return nullptr;
    }
    return std::make_unique<TSharedLibrary>(TPassKey{}, handle, absolutePath);
}

namespace {

// Owned by the user or root, and no one else may write it.
bool TrustedOwnerAndMode(const struct stat& st) {
    return (st.st_uid == ::getuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

class TFd final {
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    [[nodiscard]] int Get() const { return m_fd; }
    [[nodiscard]] int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

std::unique_ptr<TSharedLibrary> TSharedLibrary::OpenTrusted(const std::string& absolutePath,
                                                            std::string* error) {
    const auto refuse = [error](const char* why) -> std::unique_ptr<TSharedLibrary> {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    const std::size_t slash = absolutePath.rfind('/');
    if (absolutePath.empty() || absolutePath.front() != '/' || slash + 1 >= absolutePath.size()) {
        return refuse("not an absolute path");
    }
    const std::string folderPath = slash == 0 ? std::string("/") : absolutePath.substr(0, slash);
    const TFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (folder.Get() < 0 || ::fstat(folder.Get(), &st) != 0 || !TrustedOwnerAndMode(st)) {
        return refuse("folder not trusted");
    }
    TFd file(::openat(folder.Get(), absolutePath.c_str() + slash + 1,
                      O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !TrustedOwnerAndMode(st)) {
        return refuse("file not trusted");
    }
    // The opened file itself, not whatever the path names by now.
    const std::string opened = "/proc/self/fd/" + std::to_string(file.Get());
    void* handle = ::dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return refuse(why != nullptr ? why : "cannot load");
    }
    return std::make_unique<TSharedLibrary>(TPassKey{}, handle, opened, file.Release());
}

TSharedLibrary::~TSharedLibrary() {
    ::dlclose(m_handle);
    if (m_fd < 0) {
        return;
    }
    // The loader knows a library by its name: while this one stays in the process (kept
    // loaded, or loaded again by its path), its name must go on naming its file, so the file
    // stays open and no other file can take the number.
    if (void* still = ::dlopen(m_path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        ::dlclose(still);
        return;
    }
    ::close(m_fd);
}

bool TSharedLibrary::KeepLoaded() const {
    // A second reference that marks the loaded library as never to be unloaded; it is dropped
    // again at once, the mark stays.
    void* pinned = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (pinned == nullptr) {
        return false;
    }
    ::dlclose(pinned);
    return true;
}

void* TSharedLibrary::Symbol(const std::string& name) const {
    return ::dlsym(m_handle, name.c_str());
}

} // namespace ds
