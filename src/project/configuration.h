#pragma once
// TConfiguration: a named configuration of the project. It records, per project node list, which
// nodes are enabled in it, which CPU bean is its target, whether it is the active one, and the
// values of the configuration properties described by "Config\KS\Configuration.bean". The project
// owns its configurations; a configuration owns its bool lists and property items.

#include "project/item_bool_list.h"
#include "project/prj_node.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspList;

// The project's node lists as a configuration sees them (the project implements it).
class IProjectNodeLists {
public:
    virtual ~IProjectNodeLists();
    // The nodes of the list with that index (0 .. 16), in list order.
    [[nodiscard]] virtual std::vector<TPrjNode*> NodesOfList(int index) const = 0;
};

constexpr int NodeListCount = 17;
constexpr std::string_view ConfigurationDescriptionFile = "Config\\KS\\Configuration.bean";

class TConfiguration final : public TPrjNamedNodeWithId {
public:
    // Draws an id, creates the bool lists and fills the properties from the data file (a
    // missing file leaves them empty).
    explicit TConfiguration(TKS_Sts* owner);
    ~TConfiguration() override;

    [[nodiscard]] bool IsEnabled() const override { return m_enabled; }
    // Stores the flag and shows the image 5 (enabled) or 16.
    void SetEnabled(bool enabled);
    // The list for a node-list index; nullptr when the configuration keeps none for it.
    [[nodiscard]] TItemBoolList* GetBoolList(int index) const;
    // Drops entries of nodes that are gone and adds entries (with their enabled state) for
    // nodes that have none.
    void SyncBoolLists(const IProjectNodeLists& project);
    // The name with every character outside 0-9, A-Z, a-z and "_" removed.
    [[nodiscard]] std::string GetIdentifier() const;

    [[nodiscard]] std::int32_t TargetCPU() const { return m_targetCpu; }
    void SetTargetCPU(std::int32_t component) { m_targetCpu = component; }
    [[nodiscard]] TInspList& ConfigItems() const { return *m_configItems; }

    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToText(TLines& lines) const override;
    bool SaveToStorage(TAbstractStorage& storage) const override;

private:
    void LoadProperties();
    void ReportClippedList(const TItemBoolList& list, int line) const;

    bool m_enabled = false;
    std::int32_t m_targetCpu = 0;
    std::array<std::unique_ptr<TItemBoolList>, NodeListCount> m_boolLists;
    std::unique_ptr<TInspList> m_configItems;
};

// The values of the macro symbols "ActiveConfigIdentifier" and "ActiveConfiguration" that the
// CPU bean defines from the active configuration.
[[nodiscard]] std::string ActiveConfigIdentifier(const TConfiguration& configuration);
[[nodiscard]] std::string ActiveConfigurationName(const TConfiguration& configuration);

} // namespace ds
