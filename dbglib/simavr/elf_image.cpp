/*
 * Opens an AVR executable from a byte vector and copies what later queries need into plain tables.
 * The constructor checks the ELF header and the two header tables, then reads sections, segments,
 * symbols and the device note in that order; the note is looked up among the sections already
 * gathered. Sections and segments both feed one list of address ranges, each pointing back into
 * the file's bytes. InitBytes and MemoryImage answer from that list alone, so they rely on every
 * range having been checked against the file before it was added.
 */
#include "elf_image.h"

#include "analyzer_error.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cstring>

namespace ds {

namespace {

// Subtracting instead of adding keeps the test free of wrap-around for huge values. With total
// 0x1000, offset 0xF00 and size 0x200, only 0x100 bytes remain, so the answer is false.
bool FitsIn(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    return offset <= total && size <= total - offset;
}

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters; four
// readable bytes are required.
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

// The libelf handle works on the memory of m_bytes, so that vector must not be resized or moved
// from while m_elf is open.
TElfImage::TElfImage(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {
    // libelf demands this version handshake before any other call on it.
    elf_version(EV_CURRENT);
    if (m_bytes.empty()) {
        ThrowAnalyzerError(NotAbsolute, "the file is empty");
    }
    m_elf = elf_memory(reinterpret_cast<char*>(m_bytes.data()), m_bytes.size());
    GElf_Ehdr header{};
    if (m_elf == nullptr || elf_kind(m_elf) != ELF_K_ELF ||
        gelf_getehdr(m_elf, &header) == nullptr || gelf_getclass(m_elf) != ELFCLASS32) {
        // A constructor that throws never gets its destructor run, so each failing path closes the
        // handle itself. elf_end accepts null, which covers a failed elf_memory.
        elf_end(m_elf);
        ThrowAnalyzerError(NotAbsolute, "not an ELF file");
    }
    if (header.e_machine != EM_AVR || header.e_type != ET_EXEC) {
        elf_end(m_elf);
        ThrowAnalyzerError(NotAbsolute, "not an AVR executable");
    }
    // The tables the header points at must lie inside the file, or libelf sees no sections.
    const bool tablesFit =
        FitsIn(header.e_shoff, static_cast<std::uint64_t>(header.e_shnum) * header.e_shentsize,
               m_bytes.size()) &&
        FitsIn(header.e_phoff, static_cast<std::uint64_t>(header.e_phnum) * header.e_phentsize,
               m_bytes.size());
    // A file without a section table is refused as well, under the same error.
    if (!tablesFit || header.e_shnum == 0) {
        elf_end(m_elf);
        ThrowAnalyzerError(InvalidBlockLength, "the section table lies past the end of the file");
    }
    // The readers throw on damaged input; the handle is closed here for the same reason as above,
    // and the error goes on unchanged.
    try {
        ReadSections();
        ReadSegments();
        ReadSymbols();
        ReadDeviceNote();
    } catch (...) {
        elf_end(m_elf);
        throw;
    }
}

TElfImage::~TElfImage() {
    elf_end(m_elf);
}

// Records each section and turns the allocated PROGBITS ones into ranges at their run addresses.
// Initialised data is therefore found at its SRAM address, while NOBITS sections such as .bss give
// no range.
void TElfImage::ReadSections() {
    std::size_t namesIndex = 0;
    if (elf_getshdrstrndx(m_elf, &namesIndex) != 0) {
        ThrowAnalyzerError(InvalidBlockLength, "no section names");
    }
    for (Elf_Scn* scn = elf_nextscn(m_elf, nullptr); scn != nullptr;
         scn = elf_nextscn(m_elf, scn)) {
        GElf_Shdr sh{};
        if (gelf_getshdr(scn, &sh) == nullptr) {
            ThrowAnalyzerError(InvalidBlockLength, "unreadable section header");
        }
        // A NOBITS section occupies no file bytes, so its offset and size say nothing about the
        // file and are not checked.
        if (sh.sh_type != SHT_NOBITS && !FitsIn(sh.sh_offset, sh.sh_size, m_bytes.size())) {
            ThrowAnalyzerError(InvalidBlockLength, "a section lies past the end of the file");
        }
        // The fields are 64 bits wide in libelf's generic header; this check is what makes the
        // narrowing casts below lossless.
        if (sh.sh_addr > 0xFFFFFFFFu || sh.sh_size > 0xFFFFFFFFu) {
            ThrowAnalyzerError(InvalidBlockLength, "a section lies outside the address space");
        }
        const char* const name = elf_strptr(m_elf, namesIndex, sh.sh_name);
        TElfSection section;
        section.name = name != nullptr ? name : "";
        section.type = sh.sh_type;
        section.flags = sh.sh_flags;
        section.address = static_cast<std::uint32_t>(sh.sh_addr);
        section.offset = static_cast<std::uint32_t>(sh.sh_offset);
        section.size = static_cast<std::uint32_t>(sh.sh_size);
        if (section.type == SHT_PROGBITS && (section.flags & SHF_ALLOC) != 0) {
            m_ranges.push_back({section.address, section.size, section.offset});
        }
        m_sections.push_back(std::move(section));
    }
}

// Adds the load-address view of the segments. A .data segment running at 0x800100 but loaded at
// 0x200 gives a second range at 0x200 with the same file bytes, next to the one ReadSections made
// at 0x800100. A file without readable program headers simply adds nothing.
void TElfImage::ReadSegments() {
    std::size_t count = 0;
    if (elf_getphdrnum(m_elf, &count) != 0) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        GElf_Phdr ph{};
        if (gelf_getphdr(m_elf, static_cast<int>(i), &ph) == nullptr || ph.p_type != PT_LOAD ||
            ph.p_filesz == 0) {
            continue;
        }
        if (!FitsIn(ph.p_offset, ph.p_filesz, m_bytes.size()) || ph.p_paddr > 0xFFFFFFFFu) {
            ThrowAnalyzerError(InvalidBlockLength, "a segment lies past the end of the file");
        }
        // Flash holds the initial values of the data at their load addresses.
        if (ph.p_paddr != ph.p_vaddr) {
            m_ranges.push_back({static_cast<std::uint32_t>(ph.p_paddr),
                                static_cast<std::uint32_t>(ph.p_filesz),
                                static_cast<std::uint32_t>(ph.p_offset)});
        }
    }
}

void TElfImage::ReadSymbols() {
    for (Elf_Scn* scn = elf_nextscn(m_elf, nullptr); scn != nullptr;
         scn = elf_nextscn(m_elf, scn)) {
        GElf_Shdr sh{};
        if (gelf_getshdr(scn, &sh) == nullptr || sh.sh_type != SHT_SYMTAB) {
            continue;
        }
        Elf_Data* const data = elf_getdata(scn, nullptr);
        if (data == nullptr || sh.sh_entsize == 0) {
            ThrowAnalyzerError(InvalidBlockLength, "unreadable symbol table");
        }
        const std::size_t count = sh.sh_size / sh.sh_entsize;
        // Entry 0 of an ELF symbol table is the reserved null symbol.
        for (std::size_t i = 1; i < count; ++i) {
            GElf_Sym sym{};
            if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) {
                ThrowAnalyzerError(InvalidBlockLength, "unreadable symbol");
            }
            // sh_link of a symbol table holds the index of its string table.
            const char* const name = elf_strptr(m_elf, sh.sh_link, sym.st_name);
            if (name == nullptr || *name == '\0') {
                continue;
            }
            m_symbols.push_back({name, static_cast<std::uint32_t>(sym.st_value),
                                 static_cast<std::uint32_t>(sym.st_size),
                                 static_cast<std::uint8_t>(GELF_ST_TYPE(sym.st_info)),
                                 static_cast<std::uint8_t>(GELF_ST_BIND(sym.st_info))});
        }
    }
}

// avr-gcc's start-up leaves the chip's memories in a note: flash start and size, SRAM start
// and size, EEPROM start and size, each 32 bits.
void TElfImage::ReadDeviceNote() {
    // The defaults in m_device stay in force whenever the note is absent, too short or of another
    // type.
    const TElfSection* const note = FindSection(".note.gnu.avr.deviceinfo");
    if (note == nullptr || note->type != SHT_NOTE || note->size < 12) {
        return;
    }
    const std::uint8_t* const p = m_bytes.data() + note->offset;
    const std::uint32_t nameSize = ReadLe32(p);
    const std::uint32_t descSize = ReadLe32(p + 4);
    // The descriptor follows three 32-bit words and the name padded to four bytes: a name of 4
    // bytes puts it at 16, one of 5 at 20. The 64-bit sum cannot wrap for any nameSize.
    const std::uint64_t descAt = 12 + ((static_cast<std::uint64_t>(nameSize) + 3) & ~3ull);
    if (descSize < 24 || !FitsIn(descAt, 24, note->size)) {
        return;
    }
    const std::uint8_t* const d = p + descAt;
    // The start addresses of flash and EEPROM, at offsets 0 and 16, are passed over.
    m_device.flashSize = ReadLe32(d + 4);
    m_device.sramStart = ReadLe32(d + 8);
    m_device.sramSize = ReadLe32(d + 12);
    m_device.eepromSize = ReadLe32(d + 20);
}

// The first section of that name wins. The pointer goes into m_sections, which does not change
// after construction.
const TElfSection* TElfImage::FindSection(const std::string& name) const {
    const auto it = std::find_if(m_sections.begin(), m_sections.end(),
                                 [&](const TElfSection& s) { return s.name == name; });
    return it != m_sections.end() ? &*it : nullptr;
}

// A request may span several ranges: each turn copies up to the end of the range holding the
// current address, then looks for the next one. A count of 0 succeeds without touching the
// destination. Where ranges overlap, the one added first supplies the byte.
bool TElfImage::InitBytes(std::uint32_t address, std::uint8_t* destination,
                          std::uint32_t count) const {
    // Two passes: the destination stays untouched unless every byte is in the file.
    for (const bool copy : {false, true}) {
        std::uint64_t at = address;
        const std::uint64_t end = static_cast<std::uint64_t>(address) + count;
        while (at < end) {
            const auto range = std::find_if(m_ranges.begin(), m_ranges.end(), [&](const TRange& r) {
                return at >= r.address && at < static_cast<std::uint64_t>(r.address) + r.size;
            });
            if (range == m_ranges.end()) {
                return false;
            }
            const std::uint64_t rangeEnd = static_cast<std::uint64_t>(range->address) + range->size;
            const std::uint64_t n = std::min(end, rangeEnd) - at;
            if (copy) {
                std::memcpy(destination + (at - address),
                            m_bytes.data() + range->offset + (at - range->address), n);
            }
            at += n;
        }
    }
    return true;
}

// The first loop finds the highest placed end, the second copies. Ranges at 0 to 0x100 and 0x120
// to 0x130 give 0x130 bytes with zeros from 0x100 to 0x120; no range in the window gives an empty
// vector. Where ranges overlap, the one added last stays, the reverse of InitBytes.
std::vector<std::uint8_t> TElfImage::MemoryImage(std::uint32_t base, std::uint32_t limit) const {
    std::uint32_t end = base;
    for (const TRange& r : m_ranges) {
        if (r.address >= base && r.address < limit && r.size != 0) {
            // The sum is taken in 64 bits and cut at limit, so a range reaching past the window
            // cannot enlarge the image.
            end = std::max(end, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                    std::uint64_t{r.address} + r.size, limit)));
        }
    }
    std::vector<std::uint8_t> image(end - base, 0);
    for (const TRange& r : m_ranges) {
        if (r.address >= base && r.address < limit) {
            const std::uint32_t n = std::min(r.size, end - r.address);
            std::memcpy(image.data() + (r.address - base), m_bytes.data() + r.offset, n);
        }
    }
    return image;
}

} // namespace ds
