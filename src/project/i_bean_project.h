#pragma once
// What the bean item lists and name items ask of the project: the target CPU, the links between
// beans through shared interfaces, the CPU items shown among a bean's properties, and the
// environment's identifier rules. The project implements it; TNullBeanProject (no target CPU,
// nothing linked, every name allowed) serves until then and in tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class ICpuBean;
class TComp;
class TInspItem;
class TPrjNode;

// The verdict of an identifier check.
enum class TIdentifierCheck : std::uint8_t { Ok = 0, Warning = 1, Error = 2 };

class IBeanProject {
public:
    virtual ~IBeanProject();
    // The target CPU of the project; nullptr when none is chosen.
    [[nodiscard]] virtual ICpuBean* TargetCpu() const = 0;
    // The CPU type name (the CPU bean's type) of the target CPU; empty without one.
    [[nodiscard]] virtual std::string TargetCpuType() const = 0;
    // Other beans withdraw the interfaces their link items placed on comp.
    virtual void RemoveSharedInterfaceLinks(TComp& comp) = 0;
    // Link items linked to comp (every one for nullptr) apply their interfaces again.
    virtual void ApplySharedBeanInterfaces(TComp* comp) = 0;
    virtual void RecheckLinkItems() = 0;
    // Adds the CPU bean's items of the listed symbols that other beans may show.
    virtual void AddImportedCpuItems(const std::vector<std::string>& symbols, int level,
                                     std::vector<TInspItem*>& rows, std::vector<int>& depths,
                                     int depth, bool mirrored, unsigned flags) = 0;
    // The environment option that gives peripherals the names of the beans using them.
    [[nodiscard]] virtual bool AssignBeanNameToPrph() const = 0;
    // Checks a name as an identifier of the kind (0: a file name); text gets the message.
    [[nodiscard]] virtual TIdentifierCheck CheckIdentifier(std::string_view name, int kind,
                                                           std::string& text) const = 0;
    // A bean or program module got a new name: beans and modules of either name are checked
    // again and links and message groups follow the node.
    virtual void NodeRenamed(TPrjNode* node, std::string_view oldName,
                             std::string_view newName) = 0;
    // The project records the target CPU of a last generation.
    [[nodiscard]] virtual bool HasGeneratedCpu() const = 0;
};

class TNullBeanProject final : public IBeanProject {
public:
    [[nodiscard]] ICpuBean* TargetCpu() const override { return nullptr; }
    [[nodiscard]] std::string TargetCpuType() const override { return {}; }
    void RemoveSharedInterfaceLinks(TComp&) override {}
    void ApplySharedBeanInterfaces(TComp*) override {}
    void RecheckLinkItems() override {}
    void AddImportedCpuItems(const std::vector<std::string>&, int, std::vector<TInspItem*>&,
                             std::vector<int>&, int, bool, unsigned) override {}
    [[nodiscard]] bool AssignBeanNameToPrph() const override { return false; }
    [[nodiscard]] TIdentifierCheck CheckIdentifier(std::string_view, int,
                                                   std::string&) const override {
        return TIdentifierCheck::Ok;
    }
    void NodeRenamed(TPrjNode*, std::string_view, std::string_view) override {}
    [[nodiscard]] bool HasGeneratedCpu() const override { return false; }
};

// The project services registered at start-up; the null one until then. Tests replace it.
[[nodiscard]] IBeanProject& BeanProject();
void SetBeanProject(IBeanProject* project);

} // namespace ds
