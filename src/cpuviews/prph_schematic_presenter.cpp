/*
 * Looks up the picture and map files of a target peripheral and turns them into tabs, a picture
 * path and register boxes. Load keeps the target and the list pointer, so SetView can repeat the
 * load once a view that shows the schematic is chosen. The list is not owned and must still exist
 * at that time.
 */
#include "cpuviews/prph_schematic_presenter.h"

#include "cpu/cpu_bean.h"
#include "foundation/data_files.h"
#include "platform/path_resolver.h"

namespace ds {

TPrphSchematicPresenter::TPrphSchematicPresenter() {
    files.exists = [](std::string_view name) { return DataFiles().DataFileExistsInRoots(name); };
    files.load = [](std::string_view name) { return DataFiles().LoadDataFile(name); };
    // Names that came from ".fwd" files reach the disk only through the resolver, which keeps
    // them below their root.
    fullPath = [](std::string_view relative) {
        const std::optional<std::string> root = DataFiles().FindDataRoot(relative);
        return root ? ResolveUnderRoot(*root, relative) : std::string();
    };
}

TSchematicTarget SchematicTargetOf(const TCpu* cpu, std::string_view selected) {
    if (cpu == nullptr) {
        return {};
    }
    // Without a selection the peripheral stays empty, and Find then gives nothing.
    return {cpu->CpuName(), cpu->GetFamily(),
            selected.empty() ? std::string() : cpu->GetDeviceDefaultName(selected)};
}

std::optional<TSchematicFile> TPrphSchematicPresenter::Find(std::string_view extension) const {
    if (m_target.cpu.empty() || m_target.peripheral.empty()) {
        return std::nullopt;
    }
    return FindSchematicFile(files, m_target.cpu, m_target.family, extension, m_target.peripheral);
}

void TPrphSchematicPresenter::Load(const TSchematicTarget& target, TInspList* list) {
    m_boxes.clear();
    m_target = target;
    m_list = list;
    const std::optional<TSchematicFile> picture = Find("jpg");
    // The picture is searched in the Registers view too, since its presence alone decides whether
    // the other two tabs are offered.
    m_tabs = {"Registers"};
    if (picture) {
        m_tabs.emplace_back("Schematic");
        m_tabs.emplace_back("Both");
    }
    if (!picture || !SchematicShown()) {
        m_picture.clear();
        return;
    }
    m_picture = fullPath(picture->folder + picture->name + ".jpg");
    const std::optional<TSchematicFile> map = Find("map");
    // A picture without a map is still shown, just without boxes.
    if (!map) {
        return;
    }
    const std::optional<TLines> lines = files.load(map->folder + map->name + ".map");
    if (lines) {
        m_boxes = MakeRegisterBoxes(ParseSchematicMap(*lines), m_list);
    }
}

bool TPrphSchematicPresenter::SetView(TSchematicView view) {
    if (view == m_view) {
        return false;
    }
    const bool wasShown = SchematicShown();
    m_view = view;
    // Going between Schematic and Both reloads nothing; the picture and boxes stay as they are.
    if (!wasShown && SchematicShown()) {
        // Load assigns to m_target, so it is given a copy and not a reference to that same member.
        Load(TSchematicTarget(m_target), m_list);
    } else if (!SchematicShown()) {
        m_picture.clear();
        m_boxes.clear();
    }
    return true;
}

} // namespace ds
