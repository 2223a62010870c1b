/*
 * Loads a CPU model from two files: the .ini lists variants and device aliases, the .dat holds the
 * variant records and the device sections. ReadModelInfo takes just the first variant's values;
 * LoadFullModel also builds the devices through LoadDeviceSections, ReadSections and the readers
 * for each kind of section; ChangeVariant brings another variant's values into a loaded model. All
 * three use ReadVariantRecords and store into the shared m_data. The files are read strictly in
 * sequence, so each step must consume exactly its own lines. A load or change that throws
 * std::runtime_error keeps or restores the earlier variant values.
 */
#include "devices/universal_model.h"

#include "devices/prescaler_device.h"
#include "devices/read_list.h"
#include "foundation/data_files.h"
#include "foundation/sectioned_text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

constexpr std::string_view VersionPrefix = "Version_";
constexpr std::string_view SpecialPrefix = "KS_SPEC_";
constexpr std::int64_t MaxVersion = 12;

// The exception type matters: LoadFullModel and ChangeVariant catch std::runtime_error to put the
// old values back, and an unrelated type would pass them by.
[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

// The bit width of a PLL field; wider than the search is bounded for, it fails the load.
std::uint16_t ReadPllFieldWidth(TReadList& reader, std::string_view field) {
    const std::uint16_t bits = reader.ReadWord();
    if (bits > MaxPllFieldBits) {
        // The reader already stands behind the value, so the line to report is one back.
        reader.SizeErrorAt(reader.LineIndex() - 1, "the PLL " + std::string(field) +
                                                       " field is wider than " +
                                                       std::to_string(MaxPllFieldBits) + " bits");
    }
    return bits;
}

// The first header, after an optional "Version_NN" header of a version the reader knows.
bool ReadFirstHeader(TReadList& reader) {
    std::string header = reader.ReadHeader();
    if (header.starts_with(VersionPrefix)) {
        const std::string_view number = std::string_view(header).substr(VersionPrefix.size());
        // A bare "Version_" has no digits and is not taken as a version.
        const bool digits =
            !number.empty() &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Leading zeros do not count: the value decides, and a long number is simply too new.
        const std::string_view significant =
            number.substr(std::min(number.find_first_not_of('0'), number.size()));
        // "Version_012" leaves "12" and is skipped over; "Version_000" leaves nothing and counts
        // as 0. The length test comes first because std::stoi throws std::out_of_range on a long
        // number, and that is no std::runtime_error.
        if (digits && significant.size() <= 2 &&
            (significant.empty() || std::stoi(std::string(significant)) <= MaxVersion)) {
            header = reader.ReadHeader();
        }
    }
    // A version header that was too new or malformed is still held here and fails like any other
    // wrong first header.
    return header == "CPU";
}

// The package drawing's sizes are in package units (millimetres in the data); a size beyond any
// package would overflow the drawing's pixel arithmetic, so it fails the load at its line.
constexpr float MaxPackageSize = 1000.0F;
// The message in ReadPinCount quotes this number and has to follow a change.
constexpr std::int32_t MaxPinsPerSide = 512;

float ReadPackageSize(TReadList& reader) {
    const float size = reader.ReadSingle();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(size >= 0.0F && size <= MaxPackageSize)) {
        reader.SizeErrorAt(reader.LineIndex() - 1, "the package size is outside 0 to 1000");
    }
    return size;
}

std::int32_t ReadPinCount(TReadList& reader) {
    const std::int32_t count = reader.ReadInt32();
    if (count < 0 || count > MaxPinsPerSide) {
        reader.SizeErrorAt(reader.LineIndex() - 1, "the pin count is outside 0 to 512");
    }
    return count;
}

// The values come in a fixed order that the two pointer lists spell out: six sizes, two pin
// counts, six sizes, four words and the sign size, 19 in all. SkipVariantRecord relies on that
// number.
TPackageParams ReadPackage(TReadList& reader, std::uint8_t packageType) {
    TPackageParams p;
    for (float* size : {&p.PackageWidth, &p.PackageHeight, &p.PackageLeftTop, &p.PackageLeftBottom,
                        &p.PackageRightTop, &p.PackageRightBottom}) {
        *size = ReadPackageSize(reader);
    }
    p.NumOfPinsHoriz = ReadPinCount(reader);
    p.NumOfPinsVert = ReadPinCount(reader);
    for (float* size : {&p.PinLength, &p.PinWidth, &p.PinToPinHoriz, &p.PinToPinVert,
                        &p.PinToEdgeHoriz, &p.PinToEdgeVert}) {
        *size = ReadPackageSize(reader);
    }
    p.ClockwiseNumbering = reader.ReadWord() != 0;
    const std::uint16_t side = reader.ReadWord();
    // The codes are tested as words before they are cut to bytes below; 256 would otherwise turn
    // into side 0.
    if (side > 3) {
        Fail("Cannot recognize pin-side");
    }
    const std::uint16_t position = reader.ReadWord();
    if (position > 1) {
        Fail("Cannot recognize pin-position");
    }
    const std::uint16_t signSide = reader.ReadWord();
    if (signSide > 3) {
        Fail("Cannot recognize sign-side");
    }
    p.Pin1Side = static_cast<std::uint8_t>(side);
    p.Pin1Position = static_cast<std::uint8_t>(position);
    p.SignSide = static_cast<std::uint8_t>(signSide);
    p.SignSize = ReadPackageSize(reader);
    // The caller's type stands unless an optional "pkType" block follows.
    p.PackageType = packageType;
    if (reader.IsOptionalBlock("pkType")) {
        p.PackageType = static_cast<std::uint8_t>(reader.ReadInt32() & 0xFF);
    }
    return p;
}

constexpr std::size_t MaxMemoryAreas = 256;
// The low 13 bits; a kind word with any higher bit set is refused.
constexpr std::uint16_t KnownMemoryKinds = 0x1FFF;

// The optional "memoryMap" block after the package: the address space's size and unit, the
// start of the second space (0: one space) and the two spaces' names, then the memory areas
// (start, size, kind word, description), ascending and inside the space. A value outside these
// rules fails the load naming its line.
std::optional<TMemoryLayoutValues> ReadMemoryLayout(TReadList& reader) {
    if (!reader.IsOptionalBlock("memoryMap")) {
        return std::nullopt;
    }
    TMemoryLayoutValues layout;
    layout.SpaceSize = reader.ReadHex64();
    if (layout.SpaceSize <= 0) {
        reader.SizeErrorAt(reader.LineIndex() - 1, "the address space has no size");
    }
    const std::uint16_t unit = reader.ReadWord();
    if (unit != 8 && unit != 16 && unit != 32 && unit != 64) {
        reader.SizeErrorAt(reader.LineIndex() - 1,
                           "the address unit is not 8, 16, 32 or 64 bits wide");
    }
    layout.AddressUnit = static_cast<std::uint8_t>(unit);
    layout.SecondSpaceStart = reader.ReadHex64();
    // The start must also fit a signed 32-bit number, however large the space is.
    if (layout.SecondSpaceStart < 0 || layout.SecondSpaceStart >= layout.SpaceSize ||
        layout.SecondSpaceStart > std::numeric_limits<std::int32_t>::max()) {
        reader.SizeErrorAt(reader.LineIndex() - 1,
                           "the second address space starts outside the address space");
    }
    layout.FirstSpaceName = reader.ReadText();
    layout.SecondSpaceName = reader.ReadText();
    const std::uint16_t count = reader.ReadCount(MaxMemoryAreas);
    // The first address behind the areas read so far. Starting at 0, it also refuses a negative
    // start. An area of size 0x100 at 0 moves it to 0x100, so the next area may start there but
    // not at 0xFF.
    std::int64_t end = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        TMemoryAreaValues area;
        area.Start = reader.ReadHex64();
        // Remembered now, because the check needs the size as well and reading that moves the
        // reader on.
        const std::int32_t startLine = reader.LineIndex() - 1;
        area.Size = reader.ReadHex64();
        // The size is compared with the space first, so the subtraction cannot go below zero.
        // Subtracting the size, instead of adding it to the start, keeps a huge start from
        // overflowing; the sum below is then at most the space size.
        if (area.Start < end || area.Size <= 0 || area.Size > layout.SpaceSize ||
            area.Start > layout.SpaceSize - area.Size) {
            reader.SizeErrorAt(startLine, "the memory area overlaps the one before it or lies "
                                          "outside the address space");
        }
        end = area.Start + area.Size;
        const std::int64_t kind = reader.ReadHex64();
        // Zero is refused as well, so an area has at least one kind bit. The test is made before
        // the cast, which would drop the higher bits.
        if (kind <= 0 || (kind & ~std::int64_t{KnownMemoryKinds}) != 0) {
            reader.SizeErrorAt(reader.LineIndex() - 1, "the memory kind is not known");
        }
        area.Kind = static_cast<std::uint16_t>(kind);
        area.Description = reader.ReadText();
        layout.Areas.push_back(std::move(area));
    }
    return layout;
}

void SkipLines(TReadList& reader, int count) {
    for (int i = 0; i < count; ++i) {
        reader.Skip();
    }
}

// Must consume the same lines that ReadVariantRecords reads after the name, or the next record
// would start in the wrong place. The 10 are the producer, five memory sizes and four crystal
// limits; the 7 are four temperatures, two voltages and the database version; the 19 are the
// package. Special registers and the memory block vary in length, so they are read and dropped; a
// bad memory block therefore fails the load even in a variant that is not wanted.
void SkipVariantRecord(TReadList& reader) {
    reader.Skip();
    if (reader.IsOptionalBlock("subFamily")) {
        reader.Skip();
    }
    SkipLines(reader, 10);
    // This value has to be read and not skipped, as the four PLL lines follow only when it is not
    // 0.
    if (reader.ReadDouble() != 0) {
        SkipLines(reader, 4);
    }
    SkipLines(reader, 7);
    (void)reader.ReadSpecialRegisters();
    SkipLines(reader, 19);
    if (reader.IsOptionalBlock("pkType")) {
        reader.Skip();
    }
    (void)ReadMemoryLayout(reader);
}

// A register "KS_SPEC_X" at address 16 gives "X=16"; a name without the prefix is kept whole. No
// registers give no list at all instead of an empty one.
std::optional<std::vector<std::string>> SpecialsList(const std::vector<TSpecialRegister>& regs) {
    if (regs.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (const TSpecialRegister& reg : regs) {
        std::string_view name = reg.Name;
        if (name.starts_with(SpecialPrefix)) {
            name.remove_prefix(SpecialPrefix.size());
        }
        lines.push_back(std::string(name) + "=" + std::to_string(reg.Address));
    }
    return lines;
}

// The variant entries of NAME.ini through the field readers; the names, and the first entry's
// two clocks.
struct TIniVariants {
    std::vector<std::string> Names;
    double Xtal = 0;
    double LowClock = 0;
};

// Leaves the cursor behind the last entry, where LoadFullModel goes on with the aliases. The
// message for a count of zero comes from the caller.
TIniVariants ReadIniVariants(const std::vector<std::string>& lines, int& cursor,
                             std::string_view zeroMessage) {
    // Only the low 16 bits count, so 65536 is treated like 0 and fails.
    const auto count = static_cast<std::uint16_t>(ReadInt64Field(lines, cursor, "", 0) & 0xFFFF);
    if (count == 0) {
        Fail(std::string(zeroMessage));
    }
    TIniVariants variants;
    for (std::uint16_t i = 0; i < count; ++i) {
        variants.Names.push_back(ReadStrField(lines, cursor, "", ""));
        // For the entries after the first, the two clocks are read only to move the cursor on.
        const auto xtal = static_cast<double>(ReadFloatField(lines, cursor, "", 0));
        const auto low = static_cast<double>(ReadFloatField(lines, cursor, "", 0));
        if (i == 0) {
            variants.Xtal = xtal;
            variants.LowClock = low;
        }
    }
    return variants;
}

// The width bit of a main port section header; 0 for any other header.
std::uint8_t MainPortWidthBit(std::string_view header) {
    // Only whole names match, so "PORT-8d" is no main port. Widths of 24 and 48 bits are not
    // listed either, and ReadSections refuses them in this place.
    const std::pair<std::string_view, std::uint8_t> ports[] = {{"PORT-8", FeatBITS8},
                                                               {"PORT-16", FeatBITS16},
                                                               {"PORT-32", FeatWidth32},
                                                               {"PORT-64", FeatWidth64}};
    for (const auto& [name, bit] : ports) {
        if (header == name) {
            return bit;
        }
    }
    return 0;
}

// The width in bits of a port width bit; 0 for a bit that is no port width.
int PortWidthOf(int bit) {
    switch (bit) {
    case FeatBITS8:
        return 8;
    case FeatBITS16:
        return 16;
    case FeatWidth24:
        return 24;
    case FeatWidth32:
        return 32;
    case FeatWidth48:
        return 48;
    case FeatWidth64:
        return 64;
    default:
        return 0;
    }
}

// A set from HeaderWidthFeatures holds one width at most; if there were several, the narrowest
// would win. 0 means that the set has no width.
int WidthOfSet(const TDeviceFeatureSet& set) {
    for (const int bit :
         {FeatBITS8, FeatBITS16, FeatWidth24, FeatWidth32, FeatWidth48, FeatWidth64}) {
        if (set.Contains(bit)) {
            return PortWidthOf(bit);
        }
    }
    return 0;
}

// A group without devices passes.
bool AllDevicesRead(const TDeviceGroup& group) {
    return std::all_of(group.Devices.begin(), group.Devices.end(),
                       [](const auto& device) { return device != nullptr; });
}

} // namespace

ICpuModelHost::~ICpuModelHost() = default;

double TNullCpuModelHost::GetSystemClock() const {
    // Scales the clock down by a million: 16000000 gives 16.
    return static_cast<double>(m_data.SystemClock() / 1e6L);
}

// Only the character after the first dash counts, so "PORT-16" and "PORT-16d" both give 16 bits. A
// further width would need a first digit that is not taken yet. A header without a dash, or with
// nothing after it, gives an empty set.
TDeviceFeatureSet HeaderWidthFeatures(std::string_view header) {
    const std::size_t dash = header.find('-');
    if (dash == std::string_view::npos || dash + 1 >= header.size()) {
        return {};
    }
    switch (header[dash + 1]) {
    case '8':
        return {FeatBITS8};
    case '1':
        return {FeatBITS16};
    case '2':
        return {FeatWidth24};
    case '3':
        return {FeatWidth32};
    case '4':
        return {FeatWidth48};
    case '6':
        return {FeatWidth64};
    case 's':
        return {FeatPinMark};
    default:
        return {};
    }
}

TUniversalModel::TUniversalModel(TCpuModelData& data, ICpuModelHost& host, std::string folder)
    : m_data(data), m_host(host), m_folder(std::move(folder)) {}

std::string TUniversalModel::FileName(std::string_view modelName, std::string_view ext) const {
    // The parts are joined without a separator, so a folder that is not empty has to end in one.
    return m_folder + std::string(modelName) + std::string(ext);
}

// Goes through all count records even after a match, so that the reader ends behind the last one;
// of several records with the wanted name the first counts. values is replaced only once a whole
// record has been read, and stays untouched when none matches.
bool TUniversalModel::ReadVariantRecords(TReadList& reader, std::uint16_t count,
                                         std::string_view wanted, TVariantValues& values,
                                         const TPllHooks& hooks) {
    bool matched = false;
    for (std::uint16_t r = 0; r < count; ++r) {
        const std::string name = reader.ReadLine();
        if (matched || name != wanted) {
            SkipVariantRecord(reader);
            continue;
        }
        matched = true;
        // Starts from defaults, so an optional part missing from this record does not linger from
        // the previous variant.
        TVariantValues v;
        v.Family = reader.ReadText();
        if (reader.IsOptionalBlock("subFamily")) {
            v.SubFamily = reader.ReadText();
        }
        v.Producer = reader.ReadText();
        for (std::int64_t* size : {&v.Ram, &v.Rom, &v.Otp, &v.Eprom, &v.Flash}) {
            *size = reader.ReadRoundedReal();
        }
        for (double* limit : {&v.XtalMin, &v.XtalMax, &v.LowXtalMin, &v.LowXtalMax}) {
            *limit = reader.ReadDouble();
        }
        // Runs while values still holds the previous variant, which ChangeVariant needs to read
        // the old clock.
        if (hooks.Before) {
            hooks.Before();
        }
        v.PllMax = reader.ReadDouble();
        // A maximum of 0 means that the record has no PLL fields, and the next line is already a
        // temperature.
        if (v.PllMax != 0) {
            v.PllMultiplierWidth = ReadPllFieldWidth(reader, "multiplier");
            v.PllMultiplier = reader.ReadCardinal();
            v.PllDividerWidth = ReadPllFieldWidth(reader, "divider");
            v.PllDivider = reader.ReadCardinal();
        }
        for (std::int32_t* t :
             {&v.StorageTempMin, &v.StorageTempMax, &v.OperatingTempMin, &v.OperatingTempMax}) {
            *t = reader.ReadInt32();
        }
        v.VoltageMin = reader.ReadSingle();
        v.VoltageMax = reader.ReadSingle();
        v.DatabaseVersion = reader.ReadText();
        v.CpuSpecials = SpecialsList(reader.ReadSpecialRegisters());
        // Without a "pkType" block the new variant takes over the package type from the old
        // values.
        v.Package = ReadPackage(reader, values.Package.PackageType);
        v.Memory = ReadMemoryLayout(reader);
        // The new values must be in place before After runs, since ChangeVariant has the host set
        // its clock there.
        values = std::move(v);
        if (hooks.After) {
            hooks.After();
        }
    }
    return matched;
}

// Answers false for an empty name or a file that does not open, and throws when the contents do
// not fit. Everything is gathered in locals and moved to m_data at the end, so a throw changes
// nothing there. Devices are not read.
bool TUniversalModel::ReadModelInfo(std::string_view modelName) {
    if (modelName.empty()) {
        return false;
    }
    TReadList ini(FileName(modelName, ".ini"));
    TReadList dat(FileName(modelName, ".dat"));
    if (!ini.IsOpen() || !dat.IsOpen()) {
        return false;
    }
    const std::uint16_t count = ini.ReadWord();
    if (count == 0) {
        Fail("Cannot init CPU model info - different descriptions");
    }
    std::vector<std::string> variants;
    double xtal = 0;
    double lowClock = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        variants.push_back(ini.ReadLine());
        if (i == 0) {
            xtal = ini.ReadDouble();
            lowClock = ini.ReadDouble();
        } else {
            // Passes over the two clocks of a variant that is not the first.
            SkipLines(ini, 2);
        }
    }
    if (!ReadFirstHeader(dat)) {
        Fail("Cannot load CPU model info - invalid first header");
    }
    // The count stands in both files, which catches a pair that does not belong together before
    // any record is read.
    if (dat.ReadWord() != count) {
        Fail("Cannot load CPU model info - DAT and INI different");
    }
    TVariantValues values = m_data.Values;
    if (!ReadVariantRecords(dat, count, variants.front(), values, {})) {
        Fail("Cannot init CPU model info - basic characteristics");
    }
    // Reading the info alone leaves the specials unset; LoadFullModel reads the record again and
    // keeps them.
    values.CpuSpecials.reset();
    m_data.Variants = std::move(variants);
    m_data.CurrentVariant = m_data.Variants.front();
    m_data.Xtal = xtal;
    m_data.LowClock = lowClock;
    m_data.Values = std::move(values);
    return true;
}

// Unlike ReadModelInfo this writes into m_data while it reads, because the section readers work on
// it directly; hence the copies taken for the way back. Both files are opened before anything is
// cleared, so a missing one leaves the present model standing.
void TUniversalModel::LoadFullModel(std::string_view modelName) {
    const std::optional<std::vector<std::string>> ini =
        DataFiles().LoadDataFile(FileName(modelName, ".ini"));
    TReadList dat(FileName(modelName, ".dat"));
    if (!ini || !dat.IsOpen()) {
        Fail("cannot open CPU DB: " + std::string(modelName));
    }
    const std::vector<std::string> savedVariants = m_data.Variants;
    const std::string savedCurrent = m_data.CurrentVariant;
    const TVariantValues savedValues = m_data.Values;
    const double savedXtal = m_data.Xtal;
    const double savedLowClock = m_data.LowClock;
    try {
        m_data.ClearDevices();
        int cursor = 0;
        TIniVariants variants =
            ReadIniVariants(*ini, cursor, "Cannot init CPU model - different descriptions");
        // The cast loses nothing, as ReadIniVariants limits the count to 16 bits.
        const auto count = static_cast<std::uint16_t>(variants.Names.size());
        m_data.Variants = std::move(variants.Names);
        m_data.CurrentVariant = m_data.Variants.front();
        m_data.Xtal = variants.Xtal;
        m_data.LowClock = variants.LowClock;
        if (!ReadFirstHeader(dat)) {
            Fail("Cannot load CPU model - invalid first header");
        }
        if (dat.ReadWord() != count) {
            Fail("Cannot load CPU model - DAT and INI different");
        }
        const bool matched =
            ReadVariantRecords(dat, count, m_data.CurrentVariant, m_data.Values, {});
        // One line behind the variant records is passed over; ReadSections then expects the first
        // section header.
        dat.Skip();
        if (!matched) {
            Fail("Cannot init CPU model - basic characteristics");
        }
        if (!LoadDeviceSections(*ini, cursor, dat)) {
            Fail("Cannot init CPU model - loading data");
        }
    } catch (const std::runtime_error&) {
        // No half-built model: the devices go and the variant values come back.
        m_data.ClearDevices();
        m_data.Variants = savedVariants;
        m_data.CurrentVariant = savedCurrent;
        m_data.Values = savedValues;
        m_data.Xtal = savedXtal;
        m_data.LowClock = savedLowClock;
        throw;
    }
    // Set last, so a load that throws does not get here. SelectVariant and ChangeVariant open the
    // files only when this is true.
    m_data.Loaded = true;
}

// False means that the data does not fit, which LoadFullModel turns into an exception. The aliases
// are loaded first, as the sections are then checked against the groups and device counts in
// m_data.
bool TUniversalModel::LoadDeviceSections(const std::vector<std::string>& iniLines, int& cursor,
                                         TReadList& reader) {
    if (!m_data.LoadAliases(iniLines, cursor)) {
        return false;
    }
    // ReadSections uses groups 1 and 2, the pins and the main port, without asking, so both have
    // to exist.
    if (m_data.GroupCount() < 2 || !ReadSections(reader)) {
        return false;
    }
    // Every device must exist, and the clock tree must have its root.
    for (const TDeviceGroup& group : m_data.Groups) {
        if (!AllDevicesRead(group)) {
            return false;
        }
    }
    if (m_data.SystemPrescaler == nullptr) {
        return false;
    }
    // Called only once the system prescaler is known to exist.
    m_host.ClockSystemPrescalerDefault();
    return true;
}

// Reads one section for each device group in the order of the groups: the pins, the main port,
// then the others. The table leads from a header to its group and is handed to those section
// readers that take it.
bool TUniversalModel::ReadSections(TReadList& reader) {
    TTable table;
    // Each call takes a word from the reader, so it must run once per section, after the header
    // and before the section's own reader.
    const auto countMatches = [&](std::uint16_t group) {
        return reader.ReadWord() == m_data.DeviceCount(group);
    };
    std::string header = reader.ReadHeader();
    if (header != "PIN") {
        return false;
    }
    m_data.Group(1).SectionName = header;
    if (!countMatches(1)) {
        return false;
    }
    m_data.AddKindGroup({FeatISPIN}, 1);
    m_data.AddKindGroup({FeatPinMark}, 1);
    reader.ReadPinSection(m_data, 1);
    (void)table.Add(header, 1);

    header = reader.ReadHeader();
    // Kept in the object because ReadOtherSection measures the later ports against it.
    m_mainPortWidthBit = MainPortWidthBit(header);
    if (m_mainPortWidthBit == 0) {
        return false;
    }
    m_data.Group(2).SectionName = header;
    if (!countMatches(2)) {
        return false;
    }
    reader.ReadPortSection(m_data, 2, {m_mainPortWidthBit, FeatPORT});
    (void)table.Add(header, 2);

    for (std::uint16_t r = 3; r <= m_data.GroupCount(); ++r) {
        header = reader.ReadHeader();
        // A header may occur only once, because the table leads from it to a single group.
        if (table.IndexOf(header) != -1 || !table.Add(header, r)) {
            return false;
        }
        m_data.Group(r).SectionName = header;
        if (!ReadOtherSection(reader, table, r, header)) {
            return false;
        }
    }
    return true;
}

// Chooses the reader by how the header begins; one that fits no prefix here goes on to
// ReadNamedSection.
bool TUniversalModel::ReadOtherSection(TReadList& reader, TTable& table, std::uint16_t r,
                                       const std::string& header) {
    const TDeviceFeatureSet width = HeaderWidthFeatures(header);
    const auto countMatches = [&] { return reader.ReadWord() == m_data.DeviceCount(r); };
    const bool isPort = header.starts_with("PORT");
    // Each further port has to be wider than the main one. With "PORT-8" as the main port,
    // "PORT-16" passes, while "PORT-8d" (8 <= 8) and a port header without a width (0 <= 8) are
    // refused.
    if (isPort && WidthOfSet(width) <= PortWidthOf(m_mainPortWidthBit)) {
        return false;
    }
    const bool isAdc = header.starts_with("ADC");
    // Tested before the plain ports, whose branch would otherwise take these headers too.
    if (isPort && header.back() == 'd') {
        m_data.AddKindGroup(width + TDeviceFeatureSet{FeatPORT}, r);
        if (!countMatches()) {
            return false;
        }
        reader.ReadHierarchyPortSection(m_data, table, r,
                                        width + TDeviceFeatureSet{FeatHierarchyPort});
    } else if (isPort) {
        if (!countMatches()) {
            return false;
        }
        reader.ReadPortSection(m_data, r, width + TDeviceFeatureSet{FeatPORT});
    } else if (header.starts_with("CCF")) {
        m_data.AddKindGroup(width + TDeviceFeatureSet{FeatTIMER, FeatT_CAP, FeatT_FREE}, r);
        if (!countMatches()) {
            return false;
        }
        reader.ReadCCFSection(m_data, table, r, width);
    } else if (header.starts_with("COUNTER")) {
        m_data.AddKindGroup(width + TDeviceFeatureSet{FeatTCOUNTER}, r);
        if (!countMatches()) {
            return false;
        }
        reader.ReadCounterSection(m_data, table, r, width);
    } else if (isAdc) {
        if (!countMatches()) {
            return false;
        }
        // Three section layouts share the prefix: "ADC" alone is the complete one, a header ending
        // in "e" holds the modes, and any other holds results.
        if (header == "ADC") {
            reader.ReadADCompleteSection(m_data, table, r);
        } else if (header.back() == 'e') {
            reader.ReadADModeSection(m_data, r, {FeatBITS8});
        } else {
            reader.ReadADResultSection(m_data, r, {24, FeatBITS8});
        }
    } else {
        return ReadNamedSection(reader, table, r, header);
    }
    return true;
}

// Here the whole header has to match a row. A wrong device count answers false, but an unknown
// header throws, so that the message can name it.
bool TUniversalModel::ReadNamedSection(TReadList& reader, TTable& table, std::uint16_t r,
                                       const std::string& header) {
    using TRead = std::function<void()>;
    // The readers are only stored here; the loop below runs the one whose header fits, after its
    // count has been checked.
    const struct {
        std::string_view Header;
        // Empty when the section enters no kind group.
        std::optional<TDeviceFeatureSet> Kind;
        TRead Read;
    } sections[] = {
        {"SERIAL_CHANNEL", TDeviceFeatureSet{FeatSERIAL},
         [&] { reader.ReadSerialSection(m_data, table, r); }},
        {"PPG", std::nullopt, [&] { reader.ReadPatternGeneratorSection(m_data, table, r); }},
        {"DMA", std::nullopt, [&] { reader.ReadBunchRegisterSection(m_data, r); }},
        {"INTERRUPT", TDeviceFeatureSet{35},
         [&] { reader.ReadInterruptSection(m_data, table, r); }},
        {"PRESCALER", std::nullopt, [&] { reader.ReadPrescalerSection(m_data, table, r); }},
        {"PRIORITY", std::nullopt,
         [&] {
             reader.ReadPrescalerSection(m_data, table, r);
             // Has to follow the reader, which supplies the devices to be marked.
             MarkPriorityDevices(m_data, r);
         }},
        {"AnalogCompare", std::nullopt, [&] { reader.ReadAnalogCompareSection(m_data, r); }},
        {"UNIVERSAL", std::nullopt, [&] { reader.ReadUniversalSection(m_data, table, r, false); }},
        {"TIMED_UNIVERSAL", std::nullopt,
         [&] { reader.ReadUniversalSection(m_data, table, r, true); }},
        {"REGISTER", TDeviceFeatureSet{FeatREGISTER},
         [&] {
             reader.ReadControlRegisterSection(m_data, r);
             m_data.RegisterSection = r;
         }},
    };
    for (const auto& section : sections) {
        if (header != section.Header) {
            continue;
        }
        if (section.Kind) {
            m_data.AddKindGroup(*section.Kind, r);
        }
        if (reader.ReadWord() != m_data.DeviceCount(r)) {
            return false;
        }
        section.Read();
        return true;
    }
    if (header != "BLOCK") {
        Fail("Cannot init CPU model - unknown header: " + header);
    }
    // Kept in a variable because the word can be read only once and the block reader needs it
    // again after the group has been freed.
    const std::uint16_t count = reader.ReadWord();
    if (count != m_data.DeviceCount(r)) {
        return false;
    }
    m_data.FreeDeviceGroup(r);
    m_host.NameBuild();
    reader.ReadBlockSection(m_data, table, r, count);
    return true;
}

// On a loaded model a different variant is read at once. Otherwise the name is only noted in
// RequestedVariant and no file is opened.
bool TUniversalModel::SelectVariant(std::string_view modelName, std::string_view variant) {
    if (variant != m_data.CurrentVariant && m_data.Loaded) {
        return ChangeVariant(modelName, variant);
    }
    m_data.RequestedVariant = std::string(variant);
    return true;
}

// Replaces the variant's name and Values; the devices, Xtal and LowClock are not reloaded. Answers
// false for a name the model does not list, and throws when the files do not fit.
bool TUniversalModel::ChangeVariant(std::string_view modelName, std::string_view variant) {
    if (variant == m_data.CurrentVariant || !m_data.Loaded) {
        m_data.RequestedVariant = std::string(variant);
        return true;
    }
    // An unknown name ends here, before a file is opened or a value changed.
    if (std::find(m_data.Variants.begin(), m_data.Variants.end(), variant) ==
        m_data.Variants.end()) {
        return false;
    }
    const std::string savedCurrent = m_data.CurrentVariant;
    const TVariantValues savedValues = m_data.Values;
    // Set before the reading, so the new name is in place when the hooks call the host; the
    // handler below takes it back on failure.
    m_data.CurrentVariant = std::string(variant);
    try {
        const std::optional<std::vector<std::string>> ini =
            DataFiles().LoadDataFile(FileName(modelName, ".ini"));
        TReadList dat(FileName(modelName, ".dat"));
        if (!ini || !dat.IsOpen()) {
            Fail("cannot open CPU DB");
        }
        int cursor = 0;
        const TIniVariants variants =
            ReadIniVariants(*ini, cursor, "Cannot init CPU model - different descriptions");
        // The list is read afresh from the file and may differ from the one the loaded model
        // holds.
        if (std::find(variants.Names.begin(), variants.Names.end(), variant) ==
            variants.Names.end()) {
            Fail("Cannot change variant - name does not match");
        }
        if (!ReadFirstHeader(dat)) {
            Fail("Cannot load CPU model - invalid first header");
        }
        if (dat.ReadWord() != variants.Names.size()) {
            Fail("Cannot change variant - different descriptions");
        }
        double clock = 0;
        // The clock is fetched before the new values arrive and handed back after them, so the
        // host is asked for the same clock under the new variant. A clock of 20 leads to
        // ClockPLLSet(20, 2).
        const TPllHooks hooks{[&] { clock = m_host.GetSystemClock(); },
                              [&] { m_host.ClockPLLSet(clock, clock / 10); }};
        const bool matched = ReadVariantRecords(
            dat, static_cast<std::uint16_t>(variants.Names.size()), variant, m_data.Values, hooks);
        dat.Skip();
        if (!matched) {
            Fail("Cannot init CPU variant - basic characteristics");
        }
    } catch (const std::runtime_error&) {
        // Every value of the previous variant comes back, its CPU specials included.
        m_data.CurrentVariant = savedCurrent;
        m_data.Values = savedValues;
        throw;
    }
    return true;
}

} // namespace ds
