#pragma once
// TAddrItem: an address property of a bean (a memory block, a byte, a bit or a group of bits).
// While its bean and the item are enabled it registers with the CPU bean's memory map, which
// checks it against the CPU's memory areas and the other address items. Owned by the bean's
// property list; the size and bit-count items are links.

#include "cpu/i_address_item.h"
#include "items/numeric_items.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class TCpu;

// "[" + the names of the types other than one_type_only and allocate, each followed by ",", the
// last "," turned into "]"; "[]" for none.
[[nodiscard]] std::string AddrTypesToText(std::uint16_t types);
// The types named by a comma-separated list of the persisted names, square brackets optional;
// names not in the table are ignored.
[[nodiscard]] std::uint16_t AddrTypesFromText(std::string_view text);

class TAddrItem final : public TCardItem, public IAddressItem {
public:
    explicit TAddrItem(TInspList* owner);
    ~TAddrItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    void prepare_destroy() override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    void itemChanged(TInspItem* item) override;

    // A different set checks the item again.
    void SetAddrType(std::uint16_t types);
    // Parses an AddrTypesToText list; the item keeps its own one_type_only and allocate.
    void SetAddrTypeText(std::string_view text);
    // Bytes: 1 for bit items, else the size item's value (0xFFFFFFFF above 32 bits) or the fixed
    // size. Throws "Range check error" for a negative size.
    [[nodiscard]] std::uint32_t GetSize() const;
    [[nodiscard]] std::int32_t FixedSize() const { return m_fixedSize; }
    void SetFixedSize(std::int32_t size) { m_fixedSize = size; }
    [[nodiscard]] TIntgItem* SizeOrBitNum() const { return m_sizeOrBitNum; }
    void SetSizeOrBitNum(TIntgItem* item) { m_sizeOrBitNum = item; }
    [[nodiscard]] TIntgItem* NumOfBits() const { return m_numOfBits; }
    void SetNumOfBits(TIntgItem* item) { m_numOfBits = item; }
    // Registered with the CPU bean and asking for allocation.
    [[nodiscard]] bool IsMemoryAllocated() const { return m_allocated; }
    [[nodiscard]] bool IsRegistered() const { return m_registered; }
    // Adds the item to the CPU bean's memory items or removes it; nothing without a CPU.
    void RegisterMemory(bool force, bool add);

    // --- IAddressItem ----------------------------------------------------------------------
    [[nodiscard]] std::uint16_t AddrTypes() const override { return m_addrType; }
    // The value as unsigned 32 bits; 0xFFFFFFFF when it does not fit.
    [[nodiscard]] std::int64_t GetAddress() const override;
    // 0xFFFFFFFF when the end passes 32 bits.
    [[nodiscard]] std::int64_t GetEndAddress() const override;
    [[nodiscard]] int GetBitNumber() const override;
    [[nodiscard]] int GetNumOfBits() const override;
    [[nodiscard]] std::uint16_t FoundKinds() const override { return m_memoryKinds; }
    void SetFoundKinds(std::uint16_t kinds) override { m_memoryKinds = kinds; }
    [[nodiscard]] std::string Error() const override;
    void SetError(std::string_view text) override { setError(text); }
    [[nodiscard]] std::string OwnerBeanName() const override;
    [[nodiscard]] bool IsOwnerDisabled() const override;
    [[nodiscard]] bool IsForOtherCpu() const override;
    void CheckIt() override { check(); }
    [[nodiscard]] std::string MemoryUserName() const override;
    [[nodiscard]] std::string MemoryUserOrigin() const override;

private:
    [[nodiscard]] bool WantsRegistration() const;

    std::uint16_t m_addrType = AddrType::External;
    std::int32_t m_fixedSize = 0;
    TIntgItem* m_sizeOrBitNum = nullptr;
    TIntgItem* m_numOfBits = nullptr;
    bool m_registered = false;
    bool m_allocated = false;
    std::uint16_t m_memoryKinds = 0;
};

} // namespace ds
