#pragma once
// The fixture CPU of the CPU views' tests: the sample chip's model in a 44-pin quad flat package
// or a 64-ball grid, with a timer of compare, capture and free-running channels, and the sample's
// package with register fields and a core block
// (tests/fixtures/cpuviews/make_fixture_cpu.py writes its data trees and says what they hold).
// Installed over a data tree, it is loaded by the real CPU-model loader under the sample chip's
// type "Davez", so the sample project and its beans work on it unchanged.

#include "cpu/sample_cpu_fixture.h"

#include "platform/file_system.h"

#include "support/test_data_roots.h"

#include <string>
#include <string_view>

namespace ds::test {

enum class TFixturePackage { Qfp44, Bga64 };

// The fixture's pins: the sample's 32 followed by supply and unconnected ones.
[[nodiscard]] constexpr int FixturePinCount(TFixturePackage package) {
    return package == TFixturePackage::Qfp44 ? 44 : 64;
}

// A file of the fixture's data tree, as bytes; rel uses "/".
[[nodiscard]] inline std::string FixtureCpuFile(TFixturePackage package, std::string_view rel) {
    const char* folder = package == TFixturePackage::Qfp44 ? "Qfp44" : "Bga64";
    return ReadFileBytes(std::string(DS_FIXTURES_DIR) + "/cpuviews/FixtureCpu/" + folder + "/" +
                         std::string(rel));
}

// Writes the fixture's database into the data root at root (the installation root or the
// user's, which a lookup sees first).
inline void WriteFixtureCpu(const std::string& root, TFixturePackage package) {
    for (const char* file : {"CPUs/_Davez.dat", "CPUs/_Davez.ini"}) {
        const std::string path = root + "/" + file;
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, FixtureCpuFile(package, file), TDurability::Unflushed);
    }
}

// The fixture with the sample's CPU description and general types in the installation root.
inline void InstallFixtureCpu(const TTestDataRoots& roots, TFixturePackage package) {
    InstallRepositoryFiles(roots, {"CPUs/Davez/Davez.bean", "Beans/KS_Common.tps"});
    for (const char* file : {"CPUs/_Davez.dat", "CPUs/_Davez.ini"}) {
        roots.WriteInstalled(file, FixtureCpuFile(package, file));
    }
}

// The fixture of the Peripheral Inspector: the sample's own package, with the bit fields of
// Timer/Counter0's control registers TCCR0A and TCCR0B (each with unused bits) and a visible
// core block "Core" whose own register table holds MCUCR and SPMCSR.
[[nodiscard]] inline std::string FieldsFixtureCpuFile(std::string_view rel) {
    return ReadFileBytes(std::string(DS_FIXTURES_DIR) + "/cpuviews/FixtureCpu/Fields/" +
                         std::string(rel));
}

// Writes it into the data root at root.
inline void WriteFieldsFixtureCpu(const std::string& root) {
    for (const char* file : {"CPUs/_Davez.dat", "CPUs/_Davez.ini"}) {
        const std::string path = root + "/" + file;
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, FieldsFixtureCpuFile(file), TDurability::Unflushed);
    }
}

// It with the sample's CPU description and general types in the installation root.
inline void InstallFieldsFixtureCpu(const TTestDataRoots& roots) {
    InstallRepositoryFiles(roots, {"CPUs/Davez/Davez.bean", "Beans/KS_Common.tps"});
    for (const char* file : {"CPUs/_Davez.dat", "CPUs/_Davez.ini"}) {
        roots.WriteInstalled(file, FieldsFixtureCpuFile(file));
    }
}

} // namespace ds::test
