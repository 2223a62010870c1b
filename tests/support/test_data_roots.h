#pragma once
// Data roots for one test: an installation root and a user data root inside a temporary folder,
// installed as the program's data-file layer for the test's life.

#include "support/test_folder.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"

#include <string>
#include <string_view>

namespace ds::test {

class TTestDataRoots final {
public:
    TTestDataRoots() {
        InitDataRoots({m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")});
        SetDataFiles(nullptr);
    }
    // The repository's data tree (or another folder) as the installation root.
    explicit TTestDataRoots(const std::string& installRoot) {
        InitDataRoots({installRoot, m_folder.File("Xdg"), m_folder.File("Home")});
        SetDataFiles(nullptr);
    }
    ~TTestDataRoots() {
        SetDataFiles(nullptr);
        DoneDataRoots();
    }
    TTestDataRoots(const TTestDataRoots&) = delete;
    TTestDataRoots& operator=(const TTestDataRoots&) = delete;

    // Writes a file below the installation root; rel uses "/".
    void WriteInstalled(std::string_view rel, std::string_view bytes) const {
        m_folder.Write("Install/" + std::string(rel), bytes);
    }
    [[nodiscard]] const TTestFolder& Folder() const { return m_folder; }

    // The repository's data tree.
    [[nodiscard]] static std::string RepositoryData() {
        return std::string(DS_FIXTURES_DIR) + "/../../data";
    }

private:
    TTestFolder m_folder;
};

} // namespace ds::test
