#include "platform/shared_library.h"

#include <dlfcn.h>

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

TSharedLibrary::~TSharedLibrary() {
    ::dlclose(m_handle);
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
