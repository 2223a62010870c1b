/*
 * Describes the parts of a peripheral as lines of text, taken from feature queries on the CPU. The
 * Add...Structure functions know nothing of the display: they pass each line to a sink, whose
 * result can serve as the parent of nested lines. TPrphStructure supplies a sink that collects a
 * flat list, and ShowStructureOf picks the function by the device's features. ShowModes and
 * ShowChoices fill the same list with plain names, and OpenMode leads from a mode to its
 * structure. Each Show call replaces the lines, the caption and the two mode flags together.
 */
#include "cpuviews/structure_texts.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "hwitems/hw_setting_texts.h"
#include "platform/quoted.h"
#include "project/comp.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace ds {

namespace {

// The pin feature of an RTS line; the database has no keyword for it.
constexpr int FeatRtsPin = 154;
// The structure window's list keeps at least 4 rows and scrolls beyond 16; the inspector's value
// lists show up to 18 entries whole, a rule of their own.
constexpr int MinRows = 4;
constexpr int MaxRows = 16;

std::vector<std::string> Members(const TCpu& cpu, std::string_view name,
                                 const TDeviceFeatureSet& required,
                                 const TDeviceFeatureSet& forbidden) {
    return ListedNames(cpu.GetDeviceMembers(name, required, nullptr, forbidden));
}

std::vector<std::string> Cooperatives(const TCpu& cpu, std::string_view name,
                                      const TDeviceFeatureSet& required) {
    return ListedNames(cpu.GetDeviceCooperatives(name, required, {}));
}

// The first width feature present, as "8-bit" and the like; empty without one.
std::string WidthOf(const TDeviceFeatureSet& features) {
    // The order decides when several features are present: a device with both the 8 and the 16 bit
    // feature reads "8-bit".
    static constexpr std::pair<int, std::string_view> Widths[] = {
        {FeatBITS8, "8-bit"},    {FeatBITS16, "16-bit"},  {FeatWidth24, "24-bit"},
        {FeatWidth32, "32-bit"}, {FeatWidth48, "48-bit"}, {FeatWidth64, "64-bit"}};
    for (const auto& [bit, text] : Widths) {
        if (features.Contains(bit)) {
            return std::string(text);
        }
    }
    return {};
}

} // namespace

// Turns an absent list into an empty one, so callers can loop without a check. The names are
// copied, and the result does not depend on the source list.
std::vector<std::string> ListedNames(const TNewList& list) {
    return list ? *list : std::vector<std::string>{};
}

TPinTexts PinCharacterTexts(const TDeviceFeatureSet& features) {
    TPinTexts texts;
    texts.width = WidthOf(features);
    // The fallback to one bit needs the pin mark together with at least one of the four data
    // features; otherwise the width stays empty.
    if (texts.width.empty() && features.Contains(FeatPinMark) &&
        features.Intersects({FeatD_X, FeatD_X16, FeatD_X32, FeatD_X64})) {
        texts.width = "1-bit";
    }
    std::string pull;
    if (features.Contains(FeatPOFF)) {
        pull += "no pull, ";
    }
    if (features.Contains(FeatPUP)) {
        pull += "pull up, ";
    }
    if (features.Contains(FeatPDOWN)) {
        pull += "pull down, ";
    }
    // Each part ends in ", ", so the last two characters are cut: "no pull, pull up, " becomes "no
    // pull, pull up". With no pull feature the text stays empty.
    if (pull.size() >= 2) {
        pull.resize(pull.size() - 2);
    }
    texts.pull = pull;
    const bool in = HasFeature(features, "PIN");
    const bool out = HasFeature(features, "POUT");
    // A device without "PIN" reads "output", even if it has no "POUT" either.
    texts.direction = in && out ? "I/O" : in ? "input" : "output";
    return texts;
}

// The trailing space lets callers put the result straight before a noun, as in "16-bit compare
// register"; without a width nothing is added, not even the space.
std::string RegisterWidthPrefix(const TDeviceFeatureSet& features) {
    const std::string width = WidthOf(features);
    return width.empty() ? width : width + " ";
}

std::string EdgeListText(const TDeviceFeatureSet& features) {
    const std::vector<std::string> edges = GetEdgeModeList(features, nullptr);
    std::string text;
    // The first entry of the mode list is left out: a list of three yields the second and third,
    // joined by ", ". Lists of one or no entry give an empty text.
    for (std::size_t i = 1; i < edges.size(); ++i) {
        text += (text.empty() ? "" : ", ") + edges[i];
    }
    return text;
}

// Stricter than the choice in ShowStructureOf, which tests a single keyword per kind: port pins,
// watchdog counters, and serial or converter devices without "VIS" are refused here. Callers that
// need this filter must ask first, as OpenMode does.
bool HasStructureView(const TDeviceFeatureSet& features) {
    const auto has = [&](std::string_view keyword) { return HasFeature(features, keyword); };
    return (has("PORT") && !has("ISPIN")) || (has("TCOUNTER") && !has("WATCHDOG")) ||
           (has("SERIAL") && has("VIS")) || (has("ADC_C") && has("VIS"));
}

// Two names are matched literally as groups of pins gathered over the whole CPU; any other name is
// looked up as a device whose member pins are listed.
void AddPortStructure(const TCpu& cpu, std::string_view name, int parent,
                      const TStructureLineSink& sink) {
    std::vector<std::string> pins;
    if (name == "External interrupts") {
        pins = ListedNames(cpu.FindDevices(FeatureSetOf({"INTERRUPT", "ISPIN"}), {}, nullptr));
    } else if (name == "Other I/O pins") {
        pins = ListedNames(cpu.FindDevices(FeatureSetOf({"PORT", "ISPIN"}), {}, nullptr));
        // Starts from the port pins of the whole CPU and removes those that are members of a port.
        // If the pins are A0, A1 and X, and port A holds A0 and A1, X remains.
        for (const std::string& port : ListedNames(
                 cpu.FindDevices(FeatureSetOf({"PORT"}), FeatureSetOf({"ISPIN"}), nullptr))) {
            for (const std::string& member :
                 Members(cpu, port, FeatureSetOf({"PORT", "ISPIN"}), {})) {
                std::erase(pins, member);
            }
        }
    } else {
        pins = Members(cpu, name, FeatureSetOf({"PORT", "ISPIN"}), {});
    }
    for (const std::string& pin : pins) {
        const TDeviceFeatureSet features = DeviceFeaturesOf(cpu, pin);
        const TPinTexts texts = PinCharacterTexts(features);
        // The description carries the number from GetPinNumber and the display text the one from
        // GetDeviceNumber; the two come from different queries and need not be equal.
        std::string description = texts.direction + " pin " +
                                  std::to_string(cpu.GetPinNumber(pin)) + " " + Quoted(pin) +
                                  " with " + texts.pull;
        if (HasFeature(features, "INTERRUPT")) {
            description += ", external interrupt on edges: " + EdgeListText(features);
        }
        (void)sink(parent, pin, description,
                   "pin " + std::to_string(cpu.GetDeviceNumber(pin)) + ": " + pin);
    }
}

// With withPins set, each compare or capture register gets its pins as nested lines.
// ShowStructureOf passes false, since its list is flat.
void AddTimerStructure(const TCpu& cpu, std::string_view name, bool withPins,
                       const TStructureLineSink& sink, int parent) {
    // Passed as the forbidden set in the three queries below, to keep interrupt and pin devices
    // out of the register lines.
    const TDeviceFeatureSet channel = FeatureSetOf({"INTERRUPT", "ISPIN"});
    for (const std::string& c : Members(cpu, name, FeatureSetOf({"TIMER"}), channel)) {
        // The sink's result identifies the new line and becomes the parent of the pin lines below
        // it.
        const int line =
            sink(parent, c,
                 RegisterWidthPrefix(DeviceFeaturesOf(cpu, c)) + "compare register " + Quoted(c),
                 "compare " + c);
        if (!withPins) {
            continue;
        }
        for (const std::string& p : Cooperatives(cpu, c, FeatureSetOf({"T_FF", "ISPIN"}))) {
            (void)sink(line, p, "flip-flop output " + p, "output " + p);
        }
    }
    for (const std::string& c : Members(cpu, name, FeatureSetOf({"T_CAP"}), channel)) {
        const int line =
            sink(parent, c,
                 RegisterWidthPrefix(DeviceFeaturesOf(cpu, c)) + "capture register " + Quoted(c),
                 "capture " + c);
        if (!withPins) {
            continue;
        }
        for (const std::string& p : Cooperatives(cpu, c, FeatureSetOf({"ISPIN"}))) {
            std::string interrupt;
            // The edges are a feature of the interrupt device the pin belongs to, so they are read
            // from there and not from the pin.
            cpu.GetDeviceFather(p, FeatureSetOf({"INTERRUPT"}), interrupt);
            (void)sink(line, p,
                       "input pin " + p +
                           ", event on edges: " + EdgeListText(DeviceFeaturesOf(cpu, interrupt)),
                       "input " + p);
        }
    }
    // These lines get no pins under them, whatever withPins says.
    for (const std::string& c : Members(cpu, name, FeatureSetOf({"T_FREE"}), channel)) {
        (void)sink(parent, c, "free running " + Quoted(c), "counter overflow " + c);
    }
}

void AddSerialStructure(const TCpu& cpu, std::string_view name, int parent,
                        const TStructureLineSink& sink) {
    struct TRole {
        int bit;
        std::string_view display;
        std::string_view description;
    };
    // The table order is the order of the lines. A pin that matches several roles gets one line
    // for each of them.
    const TRole roles[] = {
        {FeatureBit("RXD"), "input ", "input pin "},
        {FeatureBit("MISO"), "input ", "input pin (MISO) "},
        {FeatureBit("TXD"), "output ", "output pin "},
        {FeatureBit("MOSI"), "output ", "output pin (MOSI) "},
        {FeatureBit("SCLK"), "clock ", "clock pin "},
        {FeatureBit("CTS"), "CTS pin ", "\"clear to send\" handshake pin "},
        {FeatRtsPin, "RTS pin ", "\"ready to send\" handshake pin "},
    };
    for (const TRole& role : roles) {
        // Built anew for each role, so that the query asks for one role bit beside "ISPIN" and
        // bits of earlier roles do not pile up.
        TDeviceFeatureSet features = FeatureSetOf({"ISPIN"});
        features.Include(role.bit);
        for (const std::string& pin : ListedNames(cpu.GetRelatedDevices(name, features, {}))) {
            (void)sink(parent, pin, std::string(role.description) + pin,
                       std::string(role.display) + pin);
        }
    }
}

// Lists each pin once even when several converter members share it. Both walks run backwards and
// the output reverses them again, so a shared pin keeps the place of its last occurrence: members
// with A, B, C and with A give B, C, A.
void AddADStructure(const TCpu& cpu, std::string_view name, int parent,
                    const TStructureLineSink& sink) {
    std::vector<std::string> collected;
    const std::vector<std::string> members =
        Members(cpu, name, FeatureSetOf({"ADC"}), FeatureSetOf({"INTERRUPT", "ISPIN"}));
    for (auto member = members.rbegin(); member != members.rend(); ++member) {
        const std::vector<std::string> pins =
            Cooperatives(cpu, *member, FeatureSetOf({"ADC", "ISPIN"}));
        for (auto pin = pins.rbegin(); pin != pins.rend(); ++pin) {
            if (std::find(collected.begin(), collected.end(), *pin) == collected.end()) {
                collected.push_back(*pin);
            }
        }
    }
    for (auto pin = collected.rbegin(); pin != collected.rend(); ++pin) {
        (void)sink(parent, *pin, "A/D converter input pin (channel) " + *pin,
                   "input A/D pin " + *pin);
    }
}

// Returns 0 for every line, because the list is flat and has no parents to tell apart.
int TPrphStructure::AddLine(const std::string& device, const std::string& extra,
                            const std::string& display) {
    TStructureLine line;
    line.display = display;
    // A line without a device has nothing to look up: it keeps image index 0 from no query of its
    // own and shows the extra text as both hints.
    if (device.empty()) {
        line.descriptionHint = extra;
        line.ownerHint = extra;
    } else {
        std::uint16_t state = 0;
        const TComp* owner = m_cpu.GetDeviceOwner(device, state);
        // The state filled in by GetDeviceOwner selects the image, whether or not there is an
        // owner.
        line.imageIndex = state;
        const std::string hint = m_cpu.GetDeviceHint(device);
        // With both texts present the hint reads "extra; hint"; if one is empty the other stands
        // alone, without the separator.
        line.descriptionHint = hint.empty() ? extra : extra.empty() ? hint : extra + "; " + hint;
        // Falls back to the description hint when nobody owns the device, so that hint must be set
        // first.
        line.ownerHint = owner != nullptr
                             ? owner->GetDisplayName() + "; " + owner->GetTypeDescription()
                             : line.descriptionHint;
    }
    m_lines.push_back(std::move(line));
    return 0;
}

void TPrphStructure::ShowStructureOf(std::string_view name) {
    m_lines.clear();
    m_multiMode = false;
    m_chooser = false;
    m_caption = "Structure of " + std::string(name);
    const TStructureLineSink sink =
        [this](int, const std::string& device, const std::string& description,
               const std::string& display) { return AddLine(device, description, display); };
    const TDeviceFeatureSet features = DeviceFeaturesOf(m_cpu, name);
    // The first matching keyword wins. A device with none of them leaves an empty list under its
    // caption.
    if (HasFeature(features, "PORT")) {
        AddPortStructure(m_cpu, name, 0, sink);
    } else if (HasFeature(features, "TCOUNTER")) {
        AddTimerStructure(m_cpu, name, false, sink, 0);
    } else if (HasFeature(features, "SERIAL")) {
        AddSerialStructure(m_cpu, name, 0, sink);
    } else if (HasFeature(features, "ADC_C")) {
        AddADStructure(m_cpu, name, 0, sink);
    }
}

void TPrphStructure::ShowChoices(std::string_view caption,
                                 const std::vector<std::string>& entries) {
    m_lines.clear();
    m_multiMode = true;
    // Marks the entries as choices, which OpenMode refuses to open, although multi mode is set as
    // it is for ShowModes.
    m_chooser = true;
    m_caption = caption;
    for (const std::string& entry : entries) {
        (void)AddLine(entry, {}, entry);
    }
}

// Opens the structure of a line listed by ShowModes; false leaves the list as it is. After a
// success multi mode is off, so a further call answers false until ShowModes runs again.
bool TPrphStructure::OpenMode(int index) {
    if (!m_multiMode || m_chooser || index < 0 || index >= static_cast<int>(m_lines.size())) {
        return false;
    }
    // Must be a copy: ShowStructureOf clears m_lines before it uses the name, and a view into the
    // line would dangle. The display text works as device name because ShowModes stores the same
    // string for both.
    const std::string device = m_lines[static_cast<std::size_t>(index)].display;
    TDeviceFeatureSet features;
    m_cpu.GetDeviceFeatures(device, features);
    if (!HasStructureView(features)) {
        return false;
    }
    ShowStructureOf(device);
    return true;
}

void TPrphStructure::ShowModes(std::string_view name, const std::vector<std::string>& modes) {
    m_lines.clear();
    m_multiMode = true;
    m_chooser = false;
    m_caption = "Periheral " + std::string(name) + " in modes:";
    for (const std::string& mode : modes) {
        (void)AddLine(mode, {}, mode);
    }
}

int TPrphStructure::VisibleRows() const {
    // 2 lines give 4 rows, 10 give 10 and 40 give 16.
    return std::min(MaxRows, std::max(MinRows, static_cast<int>(m_lines.size())));
}

} // namespace ds
