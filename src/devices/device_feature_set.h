#pragma once
// The 176 feature bits by which every device query selects devices, and the keyword table that
// names them in the CPU database. Some bits have no keyword: the reader and the device classes
// set them, and they are never named in the database or in messages.

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

inline constexpr int DeviceFeatureBitCount = 176;

// Bits the device classes use by number. Keyword bits are named after their keyword.
inline constexpr int FeatTIMER = 0;
inline constexpr int FeatTCOUNTER = 1;
inline constexpr int FeatT_FF = 3;
inline constexpr int FeatT_MODE = 4;
inline constexpr int FeatT_CAP = 5;
// The key of a channel's capture-edge register.
inline constexpr int FeatCaptureEdgeRegister = 6;
inline constexpr int FeatT_FREE = 7;
// The key of a counter's run register.
inline constexpr int FeatRunRegister = 8;
inline constexpr int FeatWATCHDOG = 16;
inline constexpr int FeatW_CON = 17;
inline constexpr int FeatPORT = 19;
inline constexpr int FeatINTERRUPT = 35;
// Set by the reader on hierarchy ports.
inline constexpr int FeatHierarchyPort = 23;
// Keyword-less bits the device classes carry; their meaning is the classes' own.
inline constexpr int FeatClassBit36 = 36;
inline constexpr int FeatClassBit37 = 37;
inline constexpr int FeatClassBit38 = 38;
inline constexpr int FeatClassBit39 = 39;
inline constexpr int FeatRISE = 44;
inline constexpr int FeatFALL = 45;
inline constexpr int FeatBOTH = 46;
inline constexpr int FeatLEVELH = 47;
inline constexpr int FeatLEVELL = 48;
inline constexpr int FeatPG = 51;
inline constexpr int FeatSERIAL = 56;
// The keys of a serial channel's registers.
inline constexpr int FeatBufferInRegister = 57;
inline constexpr int FeatBufferOutRegister = 58;
inline constexpr int FeatControlRegister = 59;
inline constexpr int FeatModeRegister = 60;
inline constexpr int FeatBaudRegister = 61;
inline constexpr int FeatBaudFraction = 102;
// "MODULE"; not the same as FeatModuleDevice.
inline constexpr int FeatMODULE = 69;
inline constexpr int FeatPRESC = 72;
inline constexpr int FeatSYSPRESC = 73;
// Set by the reader on priority devices.
inline constexpr int FeatPriorityDevice = 77;
inline constexpr int FeatISPIN = 82;
inline constexpr int FeatREGISTER = 83;
inline constexpr int FeatPWM = 84;
inline constexpr int FeatINTERN = 88;
inline constexpr int FeatR = 92;
inline constexpr int FeatW = 93;
inline constexpr int FeatPUP = 95;
inline constexpr int FeatPDOWN = 96;
inline constexpr int FeatPOFF = 97;
inline constexpr int FeatODE = 99;
inline constexpr int FeatODEENABLE = 100;
inline constexpr int FeatODE_PULLUP = 103;
// Carried by every pin; on a counter it marks one with a single free-running channel.
inline constexpr int FeatPinMark = 104;
inline constexpr int FeatBITS8 = 109;
inline constexpr int FeatBITS16 = 117;
// The register widths beyond 16 bits (24, 32, 48 and 64 bits).
inline constexpr int FeatWidth24 = 118;
inline constexpr int FeatWidth32 = 119;
inline constexpr int FeatWidth48 = 120;
inline constexpr int FeatWidth64 = 121;
// "D_X" on a port register (a data-direction register); on a prescaler the same bit says that a
// divider is in use.
inline constexpr int FeatD_X = 122;
inline constexpr int FeatDividerInUse = 122;
inline constexpr int FeatD_X16 = 123;
inline constexpr int FeatD_X32 = 124;
inline constexpr int FeatD_X64 = 125;
inline constexpr int FeatCH8 = 126;
inline constexpr int FeatCH16 = 127;
inline constexpr int FeatVIS = 167;
// Every module device (one holding a register bunch) carries it; not the same as FeatMODULE.
inline constexpr int FeatModuleDevice = 168;
// The keywords that decide a prescaler's kind.
inline constexpr int FeatEXTERN = 87;
inline constexpr int FeatSHADOW = 94;
inline constexpr int FeatLOW = 137;
inline constexpr int FeatJOIN = 165;
inline constexpr int FeatSELECT = 166;
inline constexpr int FeatMUL = 170;

// A plain value set of feature bits 0 to 175.
class TDeviceFeatureSet {
public:
    constexpr TDeviceFeatureSet() noexcept = default;
    constexpr TDeviceFeatureSet(std::initializer_list<int> bits) noexcept {
        for (const int b : bits) {
            Include(b);
        }
    }

    [[nodiscard]] constexpr bool Contains(int bit) const noexcept {
        return bit >= 0 && bit < DeviceFeatureBitCount &&
               (m_bytes[static_cast<std::size_t>(bit / 8)] & (1u << (bit % 8))) != 0;
    }
    constexpr void Include(int bit) noexcept {
        if (bit >= 0 && bit < DeviceFeatureBitCount) {
            auto& byte = m_bytes[static_cast<std::size_t>(bit / 8)];
            byte = static_cast<std::uint8_t>(byte | (1u << (bit % 8)));
        }
    }
    constexpr void Exclude(int bit) noexcept {
        if (bit >= 0 && bit < DeviceFeatureBitCount) {
            auto& byte = m_bytes[static_cast<std::size_t>(bit / 8)];
            byte = static_cast<std::uint8_t>(byte & ~(1u << (bit % 8)));
        }
    }
    [[nodiscard]] bool Empty() const noexcept;
    // Every bit of this set is in other (this minus other is empty). Every device query asks
    // this, most often in the timing solvers' inner loops, so it works on words.
    [[nodiscard]] bool IsSubsetOf(const TDeviceFeatureSet& other) const noexcept {
        const TWords mine = Words();
        const TWords theirs = other.Words();
        return ((mine[0] & ~theirs[0]) | (mine[1] & ~theirs[1]) | (mine[2] & ~theirs[2])) == 0;
    }
    [[nodiscard]] bool Intersects(const TDeviceFeatureSet& other) const noexcept {
        const TWords mine = Words();
        const TWords theirs = other.Words();
        return ((mine[0] & theirs[0]) | (mine[1] & theirs[1]) | (mine[2] & theirs[2])) != 0;
    }

    TDeviceFeatureSet& operator+=(const TDeviceFeatureSet& other) noexcept;
    TDeviceFeatureSet& operator-=(const TDeviceFeatureSet& other) noexcept;
    TDeviceFeatureSet& operator*=(const TDeviceFeatureSet& other) noexcept;
    friend TDeviceFeatureSet operator+(TDeviceFeatureSet a, const TDeviceFeatureSet& b) noexcept {
        return a += b;
    }
    friend TDeviceFeatureSet operator-(TDeviceFeatureSet a, const TDeviceFeatureSet& b) noexcept {
        return a -= b;
    }
    friend TDeviceFeatureSet operator*(TDeviceFeatureSet a, const TDeviceFeatureSet& b) noexcept {
        return a *= b;
    }
    friend bool operator==(const TDeviceFeatureSet&, const TDeviceFeatureSet&) = default;

    // The 22 bytes, bit b in byte b div 8 at position b mod 8.
    [[nodiscard]] const std::array<std::uint8_t, 22>& Bytes() const noexcept { return m_bytes; }

private:
    using TWords = std::array<std::uint64_t, 3>;
    // The bytes as three words, the last one's top two bytes zero.
    [[nodiscard]] TWords Words() const noexcept {
        TWords words{};
        std::memcpy(words.data(), m_bytes.data(), m_bytes.size());
        return words;
    }

    std::array<std::uint8_t, 22> m_bytes{};
};

struct TFeatureKeyword {
    std::string_view keyword;
    int bit;
};

inline constexpr std::size_t DeviceFeatureKeywordCount = 144;

// The keyword table, sorted by keyword in byte order.
[[nodiscard]] const std::array<TFeatureKeyword, DeviceFeatureKeywordCount>&
DeviceFeatureKeywords() noexcept;

// The bit of a keyword (exact, upper-case spelling) by binary search; nullopt when unknown.
[[nodiscard]] std::optional<int> FindFeatureKeyword(std::string_view keyword) noexcept;
// The bit of a keyword; -1 when unknown.
[[nodiscard]] inline int FeatureBit(std::string_view keyword) noexcept {
    return FindFeatureKeyword(keyword).value_or(-1);
}
// The set holds the keyword's bit (false for an unknown keyword).
[[nodiscard]] inline bool HasFeature(const TDeviceFeatureSet& features,
                                     std::string_view keyword) noexcept {
    const int bit = FeatureBit(keyword);
    return bit >= 0 && features.Contains(bit);
}
// The set of the keywords' bits; unknown keywords add nothing.
[[nodiscard]] TDeviceFeatureSet FeatureSetOf(std::initializer_list<std::string_view> keywords);
// The keyword of a bit; empty for a bit without keyword.
[[nodiscard]] std::string_view FeatureKeywordOf(int bit) noexcept;

// A blank-separated keyword list, letters in any case, as the database writes it: "NONE" ends
// the list (alone it gives the empty set). nullopt when a word is no keyword.
[[nodiscard]] std::optional<TDeviceFeatureSet> ParseFeatureKeywords(std::string_view text);

// The lines comparing two sets, bits 0 to 169 in ascending order: "Feature more: " + keyword
// for each bit only mine has, then "Lacking feature: " + keyword for each only other has. Bits
// without keyword give no line.
[[nodiscard]] std::vector<std::string> FeatureDifferenceTexts(const TDeviceFeatureSet& mine,
                                                              const TDeviceFeatureSet& other);

// A register width in bits by the first width feature present; -1 when none.
[[nodiscard]] int GetFeatureBitWidth(const TDeviceFeatureSet& features);
// A counter's width in bits: 0 for a counter with a single free-running channel, else as above.
[[nodiscard]] int GetCounterWidth(const TDeviceFeatureSet& features);

} // namespace ds
