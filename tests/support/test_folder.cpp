#include "support/test_folder.h"

namespace ds::test {

TTestFolder::TTestFolder() : m_temp("ds-test-"), m_path(JoinPath(m_temp.Path(), "My Test Dir")) {
    MakeDirectories(m_path);
}

void TTestFolder::Write(std::string_view rel, std::string_view bytes) const {
    const std::string path = File(rel);
    const auto slash = path.rfind('/');
    MakeDirectories(path.substr(0, slash));
    // A test's files need not outlive a crash of the machine.
    WriteFileAtomic(path, bytes, TDurability::Unflushed);
}

std::string TTestFolder::Read(std::string_view rel) const {
    return ReadFileBytes(File(rel));
}

void CopyTree(const std::string& from, const std::string& to) {
    MakeDirectories(to);
    for (const TDirEntry& entry : ListDirectory(from)) {
        const std::string source = JoinPath(from, entry.name);
        const std::string target = JoinPath(to, entry.name);
        if (entry.isDirectory) {
            CopyTree(source, target);
        } else {
            // Unflushed: a flush of each of the data tree's 400 files was most of the time of
            // the tests that start the model on a copy of it.
            WriteFileAtomic(target, ReadFileBytes(source), TDurability::Unflushed);
        }
    }
}

std::string FixturePath(std::string_view rel) {
    return JoinPath(DS_FIXTURES_DIR, rel);
}

} // namespace ds::test
