#pragma once
// A temporary folder for one test. Its path holds a space and mixed-case letters on purpose, so
// code that splits or folds paths shows its faults.

#include "platform/file_system.h"

#include <string>
#include <string_view>

namespace ds::test {

class TTestFolder final {
public:
    TTestFolder();
    [[nodiscard]] const std::string& Path() const noexcept { return m_path; }
    // Native path of a file below the folder ("a/b.txt").
    [[nodiscard]] std::string File(std::string_view rel) const { return JoinPath(m_path, rel); }
    // Writes a file below the folder, making its parent folders.
    void Write(std::string_view rel, std::string_view bytes) const;
    [[nodiscard]] std::string Read(std::string_view rel) const;

private:
    TTempFolder m_temp;
    std::string m_path;
};

// Copies a folder with everything below it (making the target's folders).
void CopyTree(const std::string& from, const std::string& to);

// Absolute path of a fixture file under tests/fixtures/.
std::string FixturePath(std::string_view rel);

} // namespace ds::test
