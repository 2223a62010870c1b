#pragma once
// TPrjNode: the base of everything a project holds that the project tree shows or an automation
// client addresses (user folders, configurations, documentation, program modules, components).
// It ties the node to its project's status record, gives it an id, keeps its tree image, user
// folder and expansion, keeps the automation sinks registered on it, and writes and reads its
// keys in both project-file forms. TPrjNamedNode adds a stored name; TPrjNamedNodeNoId and
// TPrjNamedNodeWithId decide whether the node draws an id. The project owns its nodes.

#include "project/i_ks_project_object.h"

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TAbstractStorage;
class TInspItem;
class TPrjNode;
struct TKS_Sts;

// The index of the project node list a node belongs to.
enum class TNodeKind : std::uint8_t {
    Folder = 0,
    Configuration = 1,
    CpuBean = 2,
    Bean = 4,
    InitCodeDetail = 5,
    MethodDetail = 6,
    EventDetail = 7,
    SpecialTreeNode = 8,
    ProgramModule = 11,
    GeneratedModule = 12,
    BeanModule = 13,
    ExternalModule = 14,
    Documentation = 15,
};

// Common images of nodes in the project tree.
struct TNodeImage {
    static constexpr std::uint8_t Error = 1;
    static constexpr std::uint8_t Normal = 5;
    static constexpr std::uint8_t Disabled = 16;
    static constexpr std::uint8_t None = 255;
};

class TComp;

class TPrjNode : public IKSProjectObject {
public:
    // owner: the status record of the project; not owned. Concrete classes draw their id in
    // their own constructor (a base constructor cannot reach their rule).
    explicit TPrjNode(TKS_Sts* owner);
    ~TPrjNode() override;
    TPrjNode(const TPrjNode&) = delete;
    TPrjNode& operator=(const TPrjNode&) = delete;

    [[nodiscard]] virtual std::int32_t GetId() const = 0;
    // The node as a component, nullptr for a folder or another kind: the project's walks over
    // all beans ask it of every node, where a cross-cast costs more than the rest of the step.
    [[nodiscard]] virtual TComp* AsComp() { return nullptr; }
    // The node itself for a non-zero id equal to its own, else nullptr.
    [[nodiscard]] virtual TPrjNode* FindById(std::int32_t id);
    virtual void AssignNewId() = 0;
    // Whether the node takes part in generation.
    [[nodiscard]] virtual bool IsEnabled() const = 0;
    virtual void UpdateErrorState();
    // Tells every registered sink, in order; a sink that throws does not stop the others.
    virtual void ItemChanged();
    [[nodiscard]] virtual std::string GetFilesDir() const;
    [[nodiscard]] virtual std::string GetName() const = 0;
    virtual void SetName(std::string_view name) = 0;
    [[nodiscard]] virtual std::string GetDisplayName() const;
    [[nodiscard]] virtual std::string GetTreeText() const;
    [[nodiscard]] virtual std::uint8_t GetImageIndex() const;
    // Stores a changed index and redraws the node's tree item.
    virtual void SetImageIndex(std::uint8_t index);
    [[nodiscard]] virtual std::uint8_t GetShownImageIndex() const;
    virtual bool LoadFromText(const TLines& lines, int& cursor);
    virtual bool LoadFromStorage(TAbstractStorage& storage);
    virtual bool SaveToText(TLines& lines) const;
    virtual bool SaveToStorage(TAbstractStorage& storage) const;
    virtual void SaveSimpleState(TAbstractStorage& storage) const;
    virtual void Rename(std::string_view newName);

    // Asks the project tree of the owner's project, when there is one, to redraw the node.
    void RedrawTreeItem() const;

    THResult info(std::string_view filter, std::string& out) override;
    THResult setEventHandler(std::shared_ptr<IKSProjectObjectEvents> handler) override;
    THResult ID(std::string& out) override;
    THResult content(std::string_view filter, std::string& out) override;

    [[nodiscard]] TKS_Sts* Owner() const { return m_owner; }
    [[nodiscard]] TNodeKind NodeKind() const { return m_nodeKind; }
    [[nodiscard]] bool Expanded() const { return m_expanded; }
    void SetExpanded(bool on) { m_expanded = on; }
    [[nodiscard]] const std::string& UserFolderName() const { return m_userFolderName; }
    void SetUserFolderName(std::string_view name) { m_userFolderName = name; }
    [[nodiscard]] std::int32_t DetailIndex() const { return m_detailIndex; }
    void SetDetailIndex(std::int32_t index) { m_detailIndex = index; }
    [[nodiscard]] bool KindFlag() const { return m_kindFlag; }
    void SetKindFlag(bool on) { m_kindFlag = on; }
    [[nodiscard]] TPrjNode* DetailBean() const { return m_detailBean; }
    void SetDetailBean(TPrjNode* bean) { m_detailBean = bean; }
    [[nodiscard]] std::uint8_t FolderType() const { return m_folderType; }
    void SetFolderType(std::uint8_t type) { m_folderType = type; }
    // The inheritance item that owns an inherited bean; nullptr otherwise. Not owned.
    [[nodiscard]] TInspItem* InheritItem() const { return m_inheritItem; }
    void SetInheritItem(TInspItem* item) { m_inheritItem = item; }
    [[nodiscard]] std::size_t ListenerCount() const { return m_listeners.size(); }

protected:
    void SetNodeKind(TNodeKind kind) { m_nodeKind = kind; }

private:
    TKS_Sts* m_owner;
    std::uint8_t m_imageIndex = TNodeImage::None;
    // Shared with the automation clients that registered them.
    std::vector<std::shared_ptr<IKSProjectObjectEvents>> m_listeners;
    bool m_expanded = false;
    std::string m_userFolderName;
    std::int32_t m_detailIndex = 0;
    bool m_kindFlag = false;
    TPrjNode* m_detailBean = nullptr;
    std::uint8_t m_folderType = 0;
    TInspItem* m_inheritItem = nullptr;
    TNodeKind m_nodeKind = TNodeKind::Folder;
};

class TPrjNamedNode : public TPrjNode {
public:
    explicit TPrjNamedNode(TKS_Sts* owner) : TPrjNode(owner) {}

    [[nodiscard]] bool IsEnabled() const override { return true; }
    [[nodiscard]] std::string GetName() const override { return m_nodeName; }
    void SetName(std::string_view name) override { m_nodeName = name; }
    [[nodiscard]] std::string GetDisplayName() const override { return GetName(); }
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToText(TLines& lines) const override;
    bool SaveToStorage(TAbstractStorage& storage) const override;

protected:
    [[nodiscard]] const std::string& NodeName() const { return m_nodeName; }
    void SetNodeName(std::string_view name) { m_nodeName = name; }

private:
    std::string m_nodeName;
};

// Transient tree nodes (category folders and the like): no id.
class TPrjNamedNodeNoId : public TPrjNamedNode {
public:
    explicit TPrjNamedNodeNoId(TKS_Sts* owner) : TPrjNamedNode(owner) {}
    [[nodiscard]] std::int32_t GetId() const override { return 0; }
    void AssignNewId() override {}
};

// Reads a persisted node id ("CompNumb") for a node whose id is current: the id drawn at
// construction is given back to the counter and the counter is raised above the stored id, so
// stored ids survive loading and later nodes never collide with them. A stored value outside
// 1 .. 2147483646 keeps current and is reported with its line. The node's id is the answer.
[[nodiscard]] std::int32_t ReadNodeIdText(TKS_Sts* owner, std::int32_t current, const TLines& lines,
                                          int& cursor);
[[nodiscard]] std::int32_t ReadNodeIdStorage(TKS_Sts* owner, std::int32_t current,
                                             TAbstractStorage& storage);

// Configurations, documentation nodes and user folders: an id drawn from the record's node
// counter at construction.
class TPrjNamedNodeWithId : public TPrjNamedNode {
public:
    explicit TPrjNamedNodeWithId(TKS_Sts* owner);
    [[nodiscard]] std::int32_t GetId() const override { return m_id; }
    void AssignNewId() override;

protected:
    // Reads a persisted id ("CompNumb") so that stored ids survive loading and later nodes never
    // collide with them. A stored value outside 1 .. 2147483646 keeps the current id and is
    // reported with its line.
    void LoadIdFromText(const TLines& lines, int& cursor);
    void LoadIdFromStorage(TAbstractStorage& storage);

private:
    std::int32_t m_id = 0;
};

} // namespace ds
