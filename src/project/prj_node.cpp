/*
 * Gives project nodes their default behaviour, their stored keys in two file forms and their
 * automation calls. Named nodes run the base load or save first, so the folder name comes before
 * the node name in both directions. Ids are drawn from NodeIdCounter in the status record that
 * nodes share; loading replaces a drawn id with the stored one and adjusts the counter. The
 * content call saves the node into a storage in memory, so a client reads what SaveToStorage
 * writes.
 */
#include "project/prj_node.h"

#include "project/i_project_windows.h"
#include "project/node_content.h"

#include "foundation/abstract_storage.h"
#include "foundation/ks_sts.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_storage.h"

#include <limits>

namespace ds {

IKSProjectObjectEvents::~IKSProjectObjectEvents() = default;
IKSProjectObject::~IKSProjectObject() = default;

namespace {
constexpr std::string_view IdKey = "CompNumb";
} // namespace

TPrjNode::TPrjNode(TKS_Sts* owner) : m_owner(owner) {}

TPrjNode::~TPrjNode() = default;

TPrjNode* TPrjNode::FindById(std::int32_t id) {
    // Nodes without an id answer 0, so a search for 0 must find nothing.
    return id != 0 && id == GetId() ? this : nullptr;
}

void TPrjNode::UpdateErrorState() {}

void TPrjNode::ItemChanged() {
    for (const auto& listener : m_listeners) {
        try {
            listener->changed(*this);
        } catch (const std::exception&) {
            // A failing automation client must not keep the others from hearing of the change.
        }
    }
}

std::string TPrjNode::GetFilesDir() const {
    return {};
}

std::string TPrjNode::GetDisplayName() const {
    return GetName();
}

// Falls back to the display name, which falls back to GetName, so a class that overrides only
// GetName gets matching texts everywhere.
std::string TPrjNode::GetTreeText() const {
    return GetDisplayName();
}

std::uint8_t TPrjNode::GetImageIndex() const {
    return m_imageIndex;
}

void TPrjNode::SetImageIndex(std::uint8_t index) {
    // Setting the same index again costs no redraw.
    if (index == m_imageIndex) {
        return;
    }
    m_imageIndex = index;
    RedrawTreeItem();
}

std::uint8_t TPrjNode::GetShownImageIndex() const {
    return m_imageIndex;
}

void TPrjNode::RedrawTreeItem() const {
    if (IProjectTree* const tree = ProjectTreeOf(m_owner); tree != nullptr) {
        tree->RedrawNode(*this);
    }
}

bool TPrjNode::LoadFromText(const TLines& lines, int& cursor) {
    // The key is optional: saving leaves it out when the folder name is empty, and the default ""
    // covers that case here.
    m_userFolderName = ReadStrFieldIfAt(lines, cursor, "UserFolderName", "");
    return true;
}

bool TPrjNode::LoadFromStorage(TAbstractStorage& storage) {
    m_userFolderName = storage.ReadStringIfAt("UserFolderName", "");
    return true;
}

bool TPrjNode::SaveToText(TLines& lines) const {
    if (!m_userFolderName.empty()) {
        WriteStrField(lines, "UserFolderName", m_userFolderName);
    }
    return true;
}

bool TPrjNode::SaveToStorage(TAbstractStorage& storage) const {
    if (!m_userFolderName.empty()) {
        storage.WriteString("UserFolderName", m_userFolderName);
    }
    return true;
}

void TPrjNode::SaveSimpleState(TAbstractStorage&) const {}

void TPrjNode::Rename(std::string_view) {}

// --- automation ------------------------------------------------------------------------------

THResult TPrjNode::info(std::string_view, std::string& out) {
    out.clear();
    return E_NOTIMPL;
}

THResult TPrjNode::setEventHandler(std::shared_ptr<IKSProjectObjectEvents> handler) {
    // The node shares ownership, so a sink lives at least as long as the node. One registered
    // twice is told twice of each change.
    m_listeners.push_back(std::move(handler));
    return S_OK;
}

THResult TPrjNode::ID(std::string& out) {
    out = std::to_string(GetId());
    return S_OK;
}

THResult TPrjNode::content(std::string_view filter, std::string& out) {
    TXML_Storage storage(1);
    // SaveToStorage is virtual, so the section holds whatever keys the concrete class writes.
    storage.BeginSection("KSObject", false);
    (void)SaveToStorage(storage);
    storage.EndSection("", "KSObject", false);
    // The storage writes a reference per byte, as its own files keep them; the client reads
    // one per character.
    if (!filter.empty()) {
        // The references are converted last, because the filter writes references of its own when
        // it rebuilds the tags.
        out = XmlRefsPerCodePoint(FilterXmlContent(storage.Output(), filter));
        return S_OK;
    }
    std::string text;
    // Joining the lines again with CR LF gives unfiltered text the same line ends as filtered
    // text.
    for (const std::string& line : SplitXmlLines(storage.Output())) {
        text += line;
        text += "\r\n";
    }
    out = XmlRefsPerCodePoint(text);
    return S_OK;
}

// --- named nodes -----------------------------------------------------------------------------

bool TPrjNamedNode::LoadFromText(const TLines& lines, int& cursor) {
    (void)TPrjNode::LoadFromText(lines, cursor);
    // The current name serves as the default. Going through the virtual SetName lets a derived
    // class react to a loaded name.
    SetName(ReadStrField(lines, cursor, "NodeName", m_nodeName));
    return true;
}

bool TPrjNamedNode::LoadFromStorage(TAbstractStorage& storage) {
    (void)TPrjNode::LoadFromStorage(storage);
    SetName(storage.ReadString("NodeName", m_nodeName));
    return true;
}

bool TPrjNamedNode::SaveToText(TLines& lines) const {
    (void)TPrjNode::SaveToText(lines);
    WriteStrField(lines, "NodeName", GetName());
    return true;
}

bool TPrjNamedNode::SaveToStorage(TAbstractStorage& storage) const {
    (void)TPrjNode::SaveToStorage(storage);
    storage.WriteString("NodeName", GetName());
    return true;
}

TPrjNamedNodeWithId::TPrjNamedNodeWithId(TKS_Sts* owner) : TPrjNamedNode(owner) {
    // Virtual dispatch does not reach a more derived class during construction; the qualified name
    // makes plain which version runs.
    TPrjNamedNodeWithId::AssignNewId();
}

void TPrjNamedNodeWithId::AssignNewId() {
    // Without a status record there is no counter, and the id stays 0, which FindById never
    // matches.
    if (Owner() == nullptr) {
        return;
    }
    m_id = Owner()->NodeIdCounter;
    ++Owner()->NodeIdCounter;
}

// Settles the node's id and the counter together. Say id 7 was drawn and the counter is 8. Stored
// 3: the counter goes back to 7 and stays there, so the next node gets 7. Stored 20: the counter
// goes to 7 and then up to 21.
static std::int32_t ApplyStoredNodeId(TKS_Sts* owner, std::int32_t current, std::int64_t stored,
                                      int line) {
    if (owner == nullptr) {
        return current;
    }
    // The id drawn at construction was the last one drawn: give it back.
    if (owner->NodeIdCounter == current + 1) {
        // Done only while no later id has been drawn; otherwise the counter would hand out ids
        // already in use.
        --owner->NodeIdCounter;
    }
    // One below the type's maximum, so that adding 1 to the highest accepted id still fits:
    // 2147483646 gives 2147483647. The check runs on 64 bits, before the value is narrowed.
    constexpr std::int64_t Highest = std::numeric_limits<std::int32_t>::max() - 1;
    if (stored < 1 || stored > Highest) {
        owner->ErrorReport().AddFileMessage(mfError, "", line,
                                            "Bad node id " + std::to_string(stored) + " in " +
                                                std::string(IdKey));
    } else {
        current = static_cast<std::int32_t>(stored);
    }
    // This also takes back a kept id: after a bad value, id 7 with the counter returned to 7
    // raises it to 8 again.
    if (current >= owner->NodeIdCounter) {
        owner->NodeIdCounter = current + 1;
    }
    return current;
}

std::int32_t ReadNodeIdText(TKS_Sts* owner, std::int32_t current, const TLines& lines,
                            int& cursor) {
    // The search runs on a copy of the cursor, so it finds the line for a message without moving
    // the real one. If the key is not found, the current line is reported.
    int probe = cursor;
    const int line = FindField(lines, probe, IdKey) ? probe + 1 : cursor + 1;
    return ApplyStoredNodeId(owner, current, ReadInt64Field(lines, cursor, IdKey, current), line);
}

std::int32_t ReadNodeIdStorage(TKS_Sts* owner, std::int32_t current, TAbstractStorage& storage) {
    // Taken before the read, which may move the position.
    const int line = storage.GetPosition() + 1;
    // A missing key yields the current id, which leaves both the id and the counter as they were.
    return ApplyStoredNodeId(owner, current, storage.ReadInt64(IdKey, current), line);
}

// The inherited LoadFromText does not read the id; a derived class that stores one has to call
// this itself.
void TPrjNamedNodeWithId::LoadIdFromText(const TLines& lines, int& cursor) {
    m_id = ReadNodeIdText(Owner(), m_id, lines, cursor);
}

void TPrjNamedNodeWithId::LoadIdFromStorage(TAbstractStorage& storage) {
    m_id = ReadNodeIdStorage(Owner(), m_id, storage);
}

} // namespace ds
