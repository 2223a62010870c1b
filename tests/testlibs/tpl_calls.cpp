// A library that templates call in tests: it echoes its input and hands back directives.
#include <stdexcept>
#include <string>

namespace {
// The returned pointers refer to these strings, which outlive the call; the next Echo or Upper_STD
// call overwrites the output.
std::string g_output;
std::string g_directives;
int g_focusCalls = 0;
} // namespace

extern "C" {

const char* Echo(const char* input, const char** directives, const char** /*unused*/) {
    g_output = std::string("echo:") + input + "\nsecond line";
    g_directives = "%define FROM_LIB yes\r\n   %  hint done\n\n";
    *directives = g_directives.c_str();
    return g_output.c_str();
}

const char* Upper_STD(const char* input, const char** directives, const char** /*unused*/) {
    g_output = input;
    for (char& c : g_output) {
        if (c >= 'a' && c <= 'z') {
            // Only ASCII lower-case letters change: 'a' is 97 and becomes 65, 'A'.
            c = static_cast<char>(c - 32);
        }
    }
    *directives = nullptr;
    return g_output.c_str();
}

const char* Fails(const char*, const char**, const char**) {
    // Throws before touching the output pointers, so the caller's directives pointer keeps its old
    // value.
    throw std::runtime_error("broken input");
}

void SetFocus() {
    ++g_focusCalls;
}

int FocusCalls() {
    return g_focusCalls;
}
}
