#pragma once
// The built-in CPU families: one bean class per row 0 to 11 of the component type table. Each
// reads its model from the CPU database like every data-driven CPU bean and adds only what the
// database cannot say: a fixed model name, fixed supply pins, an address space and memory map,
// or its own PLL arithmetic. The project makes CPU beans only through these classes, so
// RegisterCpuBeanClasses must run before a project is loaded.

#include "cpu/cpu_universal.h"
#include "devices/timing_request.h"

#include <string>
#include <string_view>

namespace ds {

// The timing request of a foreign clock link: one per device clocked by another device's
// output, kept in the clocking device's request list. The count starts unset.
class TTDClass {
public:
    TTDClass() { Request.MinCount = -1; }
    TTimingRequest Request;
};

// The MPC5xx and MPC8xx families: the model name is the database file name, not the type name.
class TMpcFamilyCpu : public tCPUUniversal_GDN {
public:
    ~TMpcFamilyCpu() override;
    [[nodiscard]] std::string GetModelName() const override { return m_familyModel; }

protected:
    TMpcFamilyCpu(int kindIndex, TKS_Sts* owner, std::string_view model)
        : tCPUUniversal_GDN(kindIndex, owner), m_familyModel(model) {}
    // One area of 16 MiB from 0 (addressing unit 8 bits, kind 0).
    [[nodiscard]] static std::vector<TMemoryDef> SixteenMegabyteSpace();

private:
    std::string m_familyModel;
};

class tMPC555 final : public TMpcFamilyCpu {
public:
    ~tMPC555() override;
    // Fixed package pins into the supply, ground and other-signal nodes.
    void MarkSupplyPins() override;
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override {
        return SixteenMegabyteSpace();
    }

private:
    friend class TCPUUniversal;
    tMPC555(int kindIndex, TKS_Sts* owner) : TMpcFamilyCpu(kindIndex, owner, "_MPC555") {}
};

// tMPC561 to tMPC566 differ only in their model name.
class TMpc56xCpu : public TMpcFamilyCpu {
public:
    ~TMpc56xCpu() override;
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override {
        return SixteenMegabyteSpace();
    }

protected:
    using TMpcFamilyCpu::TMpcFamilyCpu;
};

class tMPC561 final : public TMpc56xCpu {
public:
    ~tMPC561() override;

private:
    friend class TCPUUniversal;
    tMPC561(int kindIndex, TKS_Sts* owner) : TMpc56xCpu(kindIndex, owner, "_MPC561") {}
};

class tMPC562 final : public TMpc56xCpu {
public:
    ~tMPC562() override;

private:
    friend class TCPUUniversal;
    tMPC562(int kindIndex, TKS_Sts* owner) : TMpc56xCpu(kindIndex, owner, "_MPC562") {}
};

class tMPC563 final : public TMpc56xCpu {
public:
    ~tMPC563() override;

private:
    friend class TCPUUniversal;
    tMPC563(int kindIndex, TKS_Sts* owner) : TMpc56xCpu(kindIndex, owner, "_MPC563") {}
};

class tMPC564 final : public TMpc56xCpu {
public:
    ~tMPC564() override;

private:
    friend class TCPUUniversal;
    tMPC564(int kindIndex, TKS_Sts* owner) : TMpc56xCpu(kindIndex, owner, "_MPC564") {}
};

class tMPC565 final : public TMpc56xCpu {
public:
    ~tMPC565() override;

private:
    friend class TCPUUniversal;
    tMPC565(int kindIndex, TKS_Sts* owner) : TMpc56xCpu(kindIndex, owner, "_MPC565") {}
};

class tMPC566 final : public TMpc56xCpu {
public:
    ~tMPC566() override;

private:
    friend class TCPUUniversal;
    tMPC566(int kindIndex, TKS_Sts* owner) : TMpc56xCpu(kindIndex, owner, "_MPC566") {}
};

class tMPC823e final : public TMpcFamilyCpu {
public:
    ~tMPC823e() override;
    void MarkSupplyPins() override;

private:
    friend class TCPUUniversal;
    tMPC823e(int kindIndex, TKS_Sts* owner) : TMpcFamilyCpu(kindIndex, owner, "_MPC823e") {}
};

class tMPC860 final : public TMpcFamilyCpu {
public:
    ~tMPC860() override;

private:
    friend class TCPUUniversal;
    tMPC860(int kindIndex, TKS_Sts* owner) : TMpcFamilyCpu(kindIndex, owner, "_MPC860") {}
};

class tMPC8260 final : public TMpcFamilyCpu {
public:
    ~tMPC8260() override;

private:
    friend class TCPUUniversal;
    tMPC8260(int kindIndex, TKS_Sts* owner) : TMpcFamilyCpu(kindIndex, owner, "_MPC8260") {}
};

// The MPC5554 with its frequency-modulated PLL: dividers 1 to 128 in powers of two, multipliers
// 4 to 18 even, chosen from the bean's PLL items.
class TMPC5554 : public tCPUUniversal_GDN {
public:
    static constexpr std::string_view PllError = "PLL ERROR";

    ~TMPC5554() override;
    // The PLL items mark the bean for a check before the usual handling.
    void ItemChanged(TInspItem* item, TInspItem* changedItem) override;
    // The model's prescaler, then the PLL of the current speed mode; throws PllError only when
    // even switching the PLL off is refused.
    void ClockSystemPrescalerSet(int index) override;
    // wanted in MHz; -1 switches the PLL off. False (PLL off) when no setting is found.
    [[nodiscard]] bool ClockPLLSet(double wanted, double tolerance) override;
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override;
    // Flash twice, the external area, RAM and the peripheral bridges, with the bean's external
    // memory blocks placed into it.
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetMemoryMap() const override;

protected:
    friend class TCPUUniversal;
    TMPC5554(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}

private:
    void SetPll(std::uint32_t multiplier, std::uint32_t divider);
    void FollowTickClock();
};

// The sample CPU: its model ("_Davez") is loaded when the bean is made, not on request.
class tDavez : public TCPUUniversal {
public:
    static constexpr std::string_view ModelFile = "_Davez";

    ~tDavez() override;
    // The bean from its description with the full model; throws the database's and the
    // description's errors.
    [[nodiscard]] static std::unique_ptr<tDavez> Create(int kindIndex, TKS_Sts* owner);
    // True for the loaded variant; any other goes through a variant change of the model.
    [[nodiscard]] bool SelectVariant(std::string_view name) override;

protected:
    tDavez(int kindIndex, TKS_Sts* owner);
};

// Registers the twelve family classes with the project's CPU bean factory (and the CPU items).
void RegisterCpuBeanClasses();

} // namespace ds
