#include "support/test_folder.h"

namespace ds::test {

TTestFolder::TTestFolder() : m_temp("ds-test-"), m_path(JoinPath(m_temp.Path(), "My Test Dir")) {
    MakeDirectories(m_path);
}

void TTestFolder::Write(std::string_view rel, std::string_view bytes) const {
    const std::string path = File(rel);
    const auto slash = path.rfind('/');
    MakeDirectories(path.substr(0, slash));
    WriteFileAtomic(path, bytes);
}

std::string TTestFolder::Read(std::string_view rel) const {
    return ReadFileBytes(File(rel));
}

std::string FixturePath(std::string_view rel) {
    return JoinPath(DS_FIXTURES_DIR, rel);
}

} // namespace ds::test
