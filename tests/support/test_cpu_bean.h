#pragma once
// The CPU bean of tests: a TBean of the built-in row 11 whose CPU model is the fake one, made
// through the CPU bean factory as the CPU subsystem will make its own.

#include "project/bean.h"

#include "support/fake_cpu_model.h"

#include <functional>
#include <memory>

namespace ds::test {

class TTestCpuBean final : public TBean {
public:
    static constexpr int Row = 11;

    explicit TTestCpuBean(TKS_Sts* owner) : TBean("Davez", owner, Row), m_model(owner) {}
    ~TTestCpuBean() override { SetName(""); }
    TTestCpuBean(const TTestCpuBean&) = delete;
    TTestCpuBean& operator=(const TTestCpuBean&) = delete;

    [[nodiscard]] std::string GetFilesDir() const override { return "CPUs\\"; }
    // The CPU model the project sees as its target CPU.
    [[nodiscard]] TFakeCpuModel& Model() { return m_model; }
    void ResetItems() override {
        TBean::ResetItems();
        if (onResetItems) {
            onResetItems();
        }
    }

    // Runs after each reset of the items: a test's step in the middle of the project's work.
    std::function<void()> onResetItems;

private:
    TFakeCpuModel m_model;
};

// Registers the factory of row 11 (a bean without its description stays a placeholder CPU).
inline void RegisterTestCpuBean() {
    RegisterCpuBeanFactory(TTestCpuBean::Row,
                           [](int, bool bare, TKS_Sts* owner) -> std::unique_ptr<TComp> {
                               auto bean = std::make_unique<TTestCpuBean>(owner);
                               if (!bare && !bean->LoadDescription()) {
                                   return nullptr;
                               }
                               return bean;
                           });
}

} // namespace ds::test
