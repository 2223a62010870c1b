/*
 * Loads a CPU's block diagram in the chosen skin, then changes its elements in place as usage,
 * window size and mouse position change, and tells the view to repaint. Load comes first, as it
 * fills the element list that the other steps index into. Choosing a skin only stores the variant,
 * so it shows after another Load. FillUsage builds on the icons already present, so ClearUsage has
 * to precede a fresh fill.
 */
#include "cpuviews/block_diagram_presenter.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"

#include <algorithm>
#include <cmath>

namespace ds {

IBlockDiagramUsage::~IBlockDiagramUsage() = default;
IBlockDiagramView::~IBlockDiagramView() = default;

namespace {

constexpr std::string_view MoreBeans = "Used by more beans";
constexpr std::string_view SkinPrefix = "Skin: ";

// The bean icon of an element; below -1 counts as 0, and without a bean the hint returns.
void SetBeanImage(TBlockDiagElement& e, int v) {
    if (v < -1) {
        v = 0;
    }
    if (v != e.beanImage) {
        e.beanImage = v;
        if (v < 1) {
            e.hint = e.originalHint;
        }
    }
}

// Switching on needs a highlight picture, while switching off works for any element.
void SetHighlighted(TBlockDiagElement& e, bool v) {
    if (v == e.highlighted || (v && e.highlightPictureIndex < 0)) {
        return;
    }
    e.highlighted = v;
}

} // namespace

// The view pointer starts at the presenter's own null view, so it can be called before SetView.
// The three file functions set here may be replaced but must stay callable: unlike
// deleteDiagramMessages, they are called without a test for empty.
TBlockDiagramPresenter::TBlockDiagramPresenter() : m_view(&m_nullView) {
    readDataFile = [](const std::string& name) -> std::optional<std::string> {
        const auto lines = DataFiles().LoadDataFile(name);
        if (!lines) {
            return std::nullopt;
        }
        std::string text;
        for (const std::string& line : *lines) {
            text += line;
            text += '\n';
        }
        return text;
    };
    findDataFiles = [](const std::string& pattern) {
        return DataFiles().FindDataFiles(pattern, 0, true);
    };
    dataFileExists = [](const std::string& name) {
        return DataFiles().DataFileExistsInRoots(name);
    };
    installRoot = InstallRoot();
    deleteDiagramMessages = [] {
        // Only the group's own entries: the beans' errors stay where they are.
        if (TKS_Sts* status = CurrentStatus()) {
            (void)status->ErrorReport().DeleteOwnerMessages(BlockDiagramGroup, "", false, false,
                                                            nullptr);
        }
    };
}

// Looks only for the file without a skin variant and does not read it, so Load can still fail for
// a CPU that passes here.
bool TBlockDiagramPresenter::Exists(std::string_view cpuName) const {
    return !cpuName.empty() && dataFileExists(BlockDiagramFileName(cpuName, ""));
}

TBlockDiagElement& TBlockDiagramPresenter::At(int index) {
    return m_diagram.elements[static_cast<std::size_t>(index)];
}

// Clear has to run before the new name and diagram are stored, as it would wipe them. The name is
// set before the file is read, so Built() is true for a named CPU even when the result is an error
// diagram.
std::string TBlockDiagramPresenter::Load(std::string_view cpuName, const IBlockDiagramCpu& cpu) {
    Clear();
    if (deleteDiagramMessages) {
        deleteDiagramMessages();
    }
    m_cpuName = cpuName;
    m_skins = ListSkins(cpuName);
    // The variant is kept from one CPU to the next. If this CPU has no readable file for it, the
    // default file is used instead of reporting an error.
    if (!m_skinVariant.empty() && !readDataFile(BlockDiagramFileName(cpuName, m_skinVariant))) {
        m_skinVariant.clear();
    }
    const std::string fileName = BlockDiagramFileName(cpuName, m_skinVariant);
    const auto text = readDataFile(fileName);
    if (!text) {
        // A file that is there but cannot be read is not a CPU without a diagram.
        m_diagram = BlockDiagramError(dataFileExists(fileName)
                                          ? "Can't open MCU Block diagram file " + fileName
                                          : std::string(NoBlockDiagramText));
    } else {
        m_diagram = ReadBlockDiagram(*text, cpu, installRoot);
    }
    // Centre moves elements by their distance from this corner, so it must match the positions
    // just read.
    m_cornerLeft = m_diagram.extentLeft;
    m_cornerTop = m_diagram.extentTop;
    m_view->DiagramChanged();
    return m_diagram.error;
}

// With no CPU and no elements the view is not told anything. The skin variant and skin list
// survive, so a reload keeps the chosen skin.
void TBlockDiagramPresenter::Clear() {
    if (!Built() && m_diagram.elements.empty()) {
        return;
    }
    m_diagram = TBlockDiagram{};
    m_cpuName.clear();
    m_highlightGroup.clear();
    m_view->DiagramChanged();
}

// --- skins -----------------------------------------------------------------------------------

std::vector<std::string> TBlockDiagramPresenter::ListSkins(std::string_view cpuName) const {
    std::vector<std::string> skins;
    if (cpuName.empty()) {
        return skins;
    }
    const std::string prefix = BlockDiagramFileName(cpuName, "");
    const std::string stem = prefix.substr(0, prefix.size() - 4); // without ".xml"
    for (const std::string& name : findDataFiles(stem + "*.xml")) {
        // The default file can match the pattern too and is no variant. The length test keeps the
        // count passed to substr below from wrapping under zero.
        if (SameText(name, prefix) || name.size() < stem.size() + 4 || !StartsText(stem, name)) {
            continue;
        }
        // The variant is what stands between stem and extension: with the stem "abc",
        // "abcLarge.xml" gives "Large".
        skins.push_back(name.substr(stem.size(), name.size() - stem.size() - 4));
    }
    return skins;
}

bool TBlockDiagramPresenter::ZoomInEnabled() const {
    // With a single variant, the default skin is the zoomed-out state and the variant the
    // zoomed-in one. With none or several, both zoom directions are disabled.
    return m_skins.size() == 1 && DefaultSkin();
}

bool TBlockDiagramPresenter::ZoomOutEnabled() const {
    return m_skins.size() == 1 && !DefaultSkin();
}

std::vector<TSkinMenuItem> TBlockDiagramPresenter::SkinMenu() const {
    std::vector<TSkinMenuItem> items;
    items.push_back({std::string(SkinPrefix) + "Default", m_skinVariant.empty()});
    for (auto it = m_skins.rbegin(); it != m_skins.rend(); ++it) {
        items.push_back({std::string(SkinPrefix) + *it, SameText(*it, m_skinVariant)});
    }
    return items;
}

bool TBlockDiagramPresenter::ChooseSkin(const TSkinMenuItem& item) {
    if (item.checked) {
        return false;
    }
    std::string caption = item.caption;
    // An accelerator mark in a menu caption would otherwise end up in the variant and so in the
    // file name.
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    // "Skin: Large" gives "Large". The first menu item stores the word "Default", which
    // DefaultSkin treats like an empty variant and which Load clears when no readable file carries
    // it.
    m_skinVariant = caption.size() > SkinPrefix.size() ? caption.substr(SkinPrefix.size()) : "";
    return true;
}

bool TBlockDiagramPresenter::ToggleSkin() {
    if (!DefaultSkin()) {
        m_skinVariant.clear();
        return true;
    }
    if (m_skins.empty()) {
        return false;
    }
    m_skinVariant = m_skins.front();
    return true;
}

// --- centring --------------------------------------------------------------------------------

void TBlockDiagramPresenter::Centre(int clientWidth, int clientHeight) {
    if (m_diagram.extentWidth < 0) {
        return;
    }
    // A diagram larger than the client area starts at 0. The elements then move by the change of
    // corner, so repeated calls do not add up: with a width of 600, a client width of 800 gives
    // left 100, and a later 700 gives 50, a shift of -50.
    const int top = std::max(0, (clientHeight - m_diagram.extentHeight) / 2);
    const int left = std::max(0, (clientWidth - m_diagram.extentWidth) / 2);
    if (left == m_cornerLeft && top == m_cornerTop) {
        return;
    }
    for (TBlockDiagElement& e : m_diagram.elements) {
        e.left += left - m_cornerLeft;
        e.top += top - m_cornerTop;
    }
    m_cornerLeft = left;
    m_cornerTop = top;
    m_view->Repaint();
}

// --- usage -----------------------------------------------------------------------------------

void TBlockDiagramPresenter::ClearUsage() {
    // The value -1 is not the same as 0: FillUsage shows a shared device on a position at -1 but
    // not on one at 0. Going to -1 also restores the original hint.
    for (const auto& [device, index] : m_diagram.deviceMap) {
        SetBeanImage(At(index), -1);
    }
    for (const int label : m_diagram.percentLabels) {
        At(label).text = "0%";
    }
    m_view->Repaint();
}

void TBlockDiagramPresenter::FillUsage(const IBlockDiagramUsage& usage) {
    // Several devices may lead to the same element, so each state is merged with the icon already
    // there. If one device gives 2 and the next gives 3, the position becomes 6 with the shared
    // hint; a second 2 changes nothing. A free device leaves a single bean's icon in place, even
    // one from an earlier fill.
    for (const auto& [device, index] : m_diagram.deviceMap) {
        TBlockDiagElement& e = At(index);
        const int s = usage.UsageState(device);
        if (s != 0 && e.beanImage > 0 && e.beanImage != SharedUsageState) {
            if (s != SharedUsageState && s != e.beanImage) {
                SetBeanImage(e, SharedUsageState);
                SetBlockDiagUsageHint(e, true, std::string(MoreBeans));
            }
        } else if (s != 0 && !(e.beanImage == 0 && s == SharedUsageState)) {
            SetBeanImage(e, s);
            std::string hint = usage.OwnerHint(device);
            if (s == SharedUsageState && hint.empty()) {
                hint = MoreBeans;
            }
            SetBlockDiagUsageHint(e, true, hint);
        } else if (s == 0 && e.beanImage == SharedUsageState) {
            SetBeanImage(e, 0);
            SetBlockDiagUsageHint(e, false, "");
        }
    }
    for (auto it = m_diagram.percentLabels.rbegin(); it != m_diagram.percentLabels.rend(); ++it) {
        TBlockDiagElement& label = At(*it);
        // A label without a parent has no devices to count and keeps its text.
        if (label.parent < 0) {
            continue;
        }
        const std::vector<std::string>& devices = At(label.parent).devices;
        std::vector<std::string> counted = devices;
        // A single device is counted by its parts: the first non-empty list of visible members,
        // VIS cooperatives or ISPIN cooperatives, else the device itself. Several devices are
        // counted as they are.
        if (devices.size() == 1) {
            const std::string& d = devices.front();
            counted = usage.VisibleMembers(d);
            if (counted.empty()) {
                counted = usage.Cooperatives(d, "VIS");
            }
            if (counted.empty()) {
                counted = usage.Cooperatives(d, "ISPIN");
            }
            if (counted.empty()) {
                counted = {d};
            }
        }
        // Only a parent without devices gets here; going on would divide by zero.
        if (counted.empty()) {
            continue;
        }
        // Any state but 0 counts as used, the shared one included. One device of 8 is 12.5 and
        // shows 12%, three of 8 are 37.5 and show 38%.
        const auto used = std::count_if(counted.begin(), counted.end(),
                                        [&](const auto& d) { return usage.UsageState(d) != 0; });
        // nearbyint rounds halves to the even neighbour
        const auto percent = static_cast<long>(std::nearbyint(100.0 * static_cast<double>(used) /
                                                              static_cast<double>(counted.size())));
        label.text = std::to_string(percent) + "%";
    }
    m_view->Repaint();
}

// --- mouse -----------------------------------------------------------------------------------

void TBlockDiagramPresenter::SetHighlightGroup(const std::string& group) {
    // Saves a repaint while the mouse stays within one group.
    if (group == m_highlightGroup) {
        return;
    }
    // One pass switches the old group off and the new one on; an empty group switches all pictures
    // off.
    for (TBlockDiagElement& e : m_diagram.elements) {
        if (!e.isLabel) {
            SetHighlighted(e, !group.empty() && e.group == group);
        }
    }
    m_highlightGroup = group;
    m_view->Repaint();
}

void TBlockDiagramPresenter::Hover(int element) {
    if (element < 0 || element >= static_cast<int>(m_diagram.elements.size())) {
        SetHighlightGroup({});
        return;
    }
    const TBlockDiagElement* e = &At(element);
    // Over a label the highlight stays as it was, so moving from a picture to its text does not
    // switch it off.
    if (e->isLabel) {
        return;
    }
    // A child without a highlight picture lights up its parent's group instead.
    if (e->parent >= 0 && e->highlightPictureIndex < 0) {
        e = &At(e->parent);
    }
    SetHighlightGroup(e->group);
}

void TBlockDiagramPresenter::StartPan(int x, int y) {
    // Pan measures from the last stored point, so a drag has to start here or its first step would
    // jump.
    m_panX = x;
    m_panY = y;
}

void TBlockDiagramPresenter::Pan(int x, int y, int& horz, int& vert, int horzRange, int vertRange) {
    // The scroll position runs against the mouse: at 50, moving from x 100 to 80 gives 70. The
    // inner max keeps the upper bound from falling below 0, which std::clamp requires.
    horz = std::clamp(horz + m_panX - x, 0, std::max(0, horzRange));
    vert = std::clamp(vert + m_panY - y, 0, std::max(0, vertRange));
    m_panX = x;
    m_panY = y;
}

std::string TBlockDiagramPresenter::ClickName(int element, const IBlockDiagramUsage& usage) const {
    if (element < 0 || element >= static_cast<int>(m_diagram.elements.size())) {
        return {};
    }
    const TBlockDiagElement* e = &m_diagram.elements[static_cast<std::size_t>(element)];
    if (e->isLabel) {
        if (e->parent < 0) {
            return {};
        }
        e = &m_diagram.elements[static_cast<std::size_t>(e->parent)];
    }
    if (e->mode == TBlockDiagImageMode::BeanPos && !e->devices.empty()) {
        // A sole device is named even when it is free. Of several, the last listed one in use is
        // taken, and the name is empty when all are free.
        if (e->devices.size() < 2) {
            return e->devices.front();
        }
        for (auto it = e->devices.rbegin(); it != e->devices.rend(); ++it) {
            if (usage.UsageState(*it) != 0) {
                return *it;
            }
        }
        return {};
    }
    // Drops a prefix of two characters; a name no longer than that gives an empty result.
    return e->name.size() > 2 ? e->name.substr(2) : std::string{};
}

bool TBlockDiagramPresenter::DevicesArea(const std::vector<std::string>& devices, int& left,
                                         int& top, int& right, int& bottom) const {
    bool found = false;
    for (const TBlockDiagElement& e : m_diagram.elements) {
        if (e.isLabel || e.isLine || e.mode == TBlockDiagImageMode::BeanPos ||
            std::none_of(e.devices.begin(), e.devices.end(), [&](const std::string& d) {
                return std::find(devices.begin(), devices.end(), d) != devices.end();
            })) {
            continue;
        }
        // The first match sets the four values and later ones widen them. Without a match, as with
        // an empty device list, the caller's variables stay untouched.
        if (!found) {
            left = e.left;
            top = e.top;
            right = e.Right();
            bottom = e.Bottom();
            found = true;
            continue;
        }
        left = std::min(left, e.left);
        top = std::min(top, e.top);
        right = std::max(right, e.Right());
        bottom = std::max(bottom, e.Bottom());
    }
    return found;
}

std::vector<std::string> TBlockDiagramPresenter::ClickDevices(int element) const {
    if (element < 0 || element >= static_cast<int>(m_diagram.elements.size())) {
        return {};
    }
    const TBlockDiagElement& e = m_diagram.elements[static_cast<std::size_t>(element)];
    // Unlike in ClickName, a label does not stand for its parent here.
    return e.mode == TBlockDiagImageMode::BeanPos && !e.isLabel ? e.devices
                                                                : std::vector<std::string>{};
}

} // namespace ds
