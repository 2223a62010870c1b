#pragma once
// One line program of .debug_line (DWARF 2 to 4) decoded into its sequences in the order the
// compiler wrote them. The reader keeps sequences apart, which a table sorted by address
// cannot: the linker moves the code of every function --gc-sections dropped to address 0, so
// the sequences of dropped functions overlap the live ones. Every read is bounded by the
// section; a damaged program throws "Corrupted line information".

#include <cstdint>
#include <string>
#include <vector>

namespace ds {

struct TLineProgramRow {
    std::uint32_t address = 0;
    std::uint32_t line = 0;
    std::uint32_t file = 0; // index into the file names, from 1
    bool isStmt = false;
    bool endSequence = false;
};

struct TLineProgram {
    std::vector<std::string> files; // index 0 unused; each as its folder + "/" + name
    std::vector<std::vector<TLineProgramRow>> sequences;
};

// Decodes the program at offset of the section's bytes; relative folders are joined to
// compDir.
[[nodiscard]] TLineProgram ReadLineProgram(const std::uint8_t* section, std::size_t size,
                                           std::uint64_t offset, const std::string& compDir);

} // namespace ds
