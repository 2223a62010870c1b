// A library that templates call in tests and that shows its window above a parent it is given.
#include <string>

namespace {
std::string g_text;
void* g_parent = nullptr;
} // namespace

extern "C" {

const char* Upper(const char* input, const char** directives, const char** /*unused*/) {
    g_text = input;
    for (char& c : g_text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    *directives = nullptr;
    return g_text.c_str();
}

void SetParent(void* parent) {
    g_parent = parent;
}

void* LastParent() {
    return g_parent;
}
}
