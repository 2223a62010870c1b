/*
 * Builds, synchronises and persists one configuration of a project. The constructor creates bool
 * lists for four of the seventeen node-list indexes and leaves the other slots null, so code that
 * walks the array tests for null first. The property items get their structure from the
 * description file during construction, and later loads and saves carry just their state. Loading
 * therefore works on a fully constructed object. Save and load take the parts in the same order:
 * id, base node fields, enabled flag, target CPU, bool lists, property state.
 */
#include "project/configuration.h"

#include "project/i_project_windows.h"

#include "items/insp_list.h"

#include "foundation/abstract_storage.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/text_utils.h"

#include <algorithm>

namespace ds {

IProjectNodeLists::~IProjectNodeLists() = default;

namespace {

struct TBoolListName {
    int index;
    std::string_view name;
};

// The constructor uses these indexes unchecked as subscripts of m_boolLists, so they must stay
// within 0 to 16 and must not repeat.
constexpr std::array<TBoolListName, 4> BoolListNames = {{
    {3, "FpgaConfig"},
    {4, "BeanConfig"},
    {10, "TaskConfig"},
    {11, "ProgConfig"},
}};

// Moves the cursor past the header "[name]" found anywhere ahead; false (cursor unmoved) when
// there is none.
bool SeekSection(const TLines& lines, int& cursor, std::string_view name) {
    int probe = cursor;
    while (true) {
        const std::string found = NextSectionName(lines, probe);
        if (found.empty()) {
            return false;
        }
        // The comparison is exact, including case. Sections with other names are passed over,
        // whatever level they belong to.
        if (found == name) {
            cursor = probe;
            return true;
        }
    }
}

} // namespace

TConfiguration::TConfiguration(TKS_Sts* owner)
    : TPrjNamedNodeWithId(owner), m_configItems(std::make_unique<TInspList>(owner)) {
    for (const TBoolListName& entry : BoolListNames) {
        m_boolLists[static_cast<std::size_t>(entry.index)] =
            std::make_unique<TItemBoolList>(entry.name);
    }
    SetNodeKind(TNodeKind::Configuration);
    // Goes through the setter so that the node image agrees with the flag from the start.
    SetEnabled(false);
    LoadProperties();
}

// The inspector may still show this node or its property list. It is switched away here, while
// m_configItems is still alive, because the members are destroyed only after this body ends.
TConfiguration::~TConfiguration() {
    IInspectorWindow& window = InspectorWindow();
    if (window.InspectMode() == TInspectMode::ConfigurationProperties &&
        (window.InspectedNode() == this || window.ShownList() == m_configItems.get())) {
        window.SetInspectMode(TInspectMode::Nothing);
    }
}

void TConfiguration::LoadProperties() {
    // Without data roots there is no description to read (and no folder to read it from).
    if (InstallRoot().empty() && UserDataRoot().empty()) {
        return;
    }
    const std::optional<TLines> lines = DataFiles().LoadDataFile(ConfigurationDescriptionFile);
    if (!lines) {
        return;
    }
    // One cursor runs through the three searches, so the sections must follow in this order: a
    // "Properties" header standing before "Options" is not found. If a header is absent, the
    // property list stays empty.
    int cursor = 0;
    if (!SeekSection(*lines, cursor, "Configuration") || !SeekSection(*lines, cursor, "Options") ||
        !SeekSection(*lines, cursor, "Properties")) {
        return;
    }
    m_configItems->LoadItems(*lines, cursor, ConfigurationDescriptionFile);
}

void TConfiguration::SetEnabled(bool enabled) {
    m_enabled = enabled;
    SetImageIndex(enabled ? TNodeImage::Normal : TNodeImage::Disabled);
}

// Null has two causes: an index outside the array, such as 17, or a slot without a list, such as
// 5.
TItemBoolList* TConfiguration::GetBoolList(int index) const {
    if (index < 0 || index >= NodeListCount) {
        return nullptr;
    }
    return m_boolLists[static_cast<std::size_t>(index)].get();
}

// Works in two passes over each kept list, removal first and then addition. Entries that survive
// keep their stored enabled state, even if the node's own state differs.
void TConfiguration::SyncBoolLists(const IProjectNodeLists& project) {
    for (int index = 0; index < NodeListCount; ++index) {
        TItemBoolList* const list = GetBoolList(index);
        if (list == nullptr) {
            continue;
        }
        const std::vector<TPrjNode*> nodes = project.NodesOfList(index);
        auto exists = [&nodes](std::int32_t id) {
            return std::any_of(nodes.begin(), nodes.end(),
                               [id](TPrjNode* node) { return node->FindById(id) != nullptr; });
        };
        // Runs from the end so that a deletion does not shift the entries still to be visited.
        for (std::int32_t i = list->Count() - 1; i >= 0; --i) {
            if (!exists(list->GetItemId(i))) {
                list->Delete(i);
            }
        }
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            // The id is looked up again before each addition, so a node occurring twice gets one
            // entry.
            if (list->IndexOf((*it)->GetId()) < 0) {
                list->Add((*it)->GetId(), (*it)->IsEnabled());
            }
        }
    }
}

// For example, "Motor 1-A" becomes "Motor1A". A name without identifier characters gives an empty
// string, and different names can give the same result.
std::string TConfiguration::GetIdentifier() const {
    std::string identifier = GetName();
    identifier.erase(std::remove_if(identifier.begin(), identifier.end(),
                                    [](char c) { return !IsIdentifierChar(c); }),
                     identifier.end());
    return identifier;
}

// Without an owner there is no error report to write to, and the clipped list goes unreported.
void TConfiguration::ReportClippedList(const TItemBoolList& list, int line) const {
    if (Owner() == nullptr) {
        return;
    }
    Owner()->ErrorReport().AddFileMessage(mfError, "", line,
                                          "Bad entry count in section [" + list.SectionName() +
                                              "]: the list holds fewer entries");
}

bool TConfiguration::SaveToText(TLines& lines) const {
    WriteInt64Field(lines, "CompNumb", GetId());
    (void)TPrjNamedNodeWithId::SaveToText(lines);
    WriteBoolField(lines, "CnfgEnabled", m_enabled);
    WriteInt64Field(lines, "TargetCPU", m_targetCpu);
    for (const auto& list : m_boolLists) {
        if (list != nullptr) {
            list->SaveToText(lines);
        }
    }
    m_configItems->SaveState(lines);
    return true;
}

// The reads must follow the order of SaveToText, since one cursor moves through the lines.
bool TConfiguration::LoadFromText(const TLines& lines, int& cursor) {
    LoadIdFromText(lines, cursor);
    (void)TPrjNamedNodeWithId::LoadFromText(lines, cursor);
    SetEnabled(ReadBoolField(lines, cursor, "CnfgEnabled", false));
    m_targetCpu = static_cast<std::int32_t>(ReadInt64Field(lines, cursor, "TargetCPU", -1));
    for (const auto& list : m_boolLists) {
        if (list == nullptr) {
            continue;
        }
        int badLine = 0;
        // A bad entry count is reported, but the load goes on with the next list.
        if (!list->LoadFromText(lines, cursor, badLine)) {
            ReportClippedList(*list, badLine);
        }
    }
    m_configItems->LoadState(lines, cursor);
    return true;
}

bool TConfiguration::SaveToStorage(TAbstractStorage& storage) const {
    storage.WriteInt64("CompNumb", GetId());
    (void)TPrjNamedNodeWithId::SaveToStorage(storage);
    storage.WriteBool("CnfgEnabled", m_enabled);
    storage.WriteInt64("TargetCPU", m_targetCpu);
    for (const auto& list : m_boolLists) {
        if (list != nullptr) {
            list->SaveToStorage(storage);
        }
    }
    m_configItems->SaveStateToStorage(storage);
    return true;
}

// Uses the same fields, order and defaults as LoadFromText, with the storage in place of lines and
// cursor.
bool TConfiguration::LoadFromStorage(TAbstractStorage& storage) {
    LoadIdFromStorage(storage);
    (void)TPrjNamedNodeWithId::LoadFromStorage(storage);
    SetEnabled(storage.ReadBool("CnfgEnabled", false));
    m_targetCpu = static_cast<std::int32_t>(storage.ReadInt64("TargetCPU", -1));
    for (const auto& list : m_boolLists) {
        if (list == nullptr) {
            continue;
        }
        int badLine = 0;
        if (!list->LoadFromStorage(storage, badLine)) {
            ReportClippedList(*list, badLine);
        }
    }
    m_configItems->LoadStateFromStorage(storage);
    return true;
}

// The prefix makes the result start with a letter even if the configuration's name starts with a
// digit or leaves no identifier characters.
std::string ActiveConfigIdentifier(const TConfiguration& configuration) {
    return "KScfg_" + configuration.GetIdentifier();
}

std::string ActiveConfigurationName(const TConfiguration& configuration) {
    return configuration.GetName();
}

} // namespace ds
