#pragma once
// The structure of a peripheral as short lines of text: the pins of a port with direction, pull
// resistors and interrupt edges; a timer's compare, capture and overflow channels; a serial
// channel's pins by role; an A/D converter's input pins. Each line goes to a callback, so the
// "Structure of" window and the CPU structure tree can both show them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;
class TDeviceFeatureSet;

// (parent, device name, description, display text) -> the line's handle, passed as parent to its
// sub-lines.
using TStructureLineSink =
    std::function<int(int parent, const std::string& device, const std::string& description,
                      const std::string& display)>;

struct TPinTexts {
    std::string width;
    std::string direction;
    std::string pull;
};

[[nodiscard]] TPinTexts PinCharacterTexts(const TDeviceFeatureSet& features);
// The names of a list the CPU model answers, none for no list.
[[nodiscard]] std::vector<std::string>
ListedNames(const std::optional<std::vector<std::string>>& list);
// "8-bit " .. "64-bit ", or empty.
[[nodiscard]] std::string RegisterWidthPrefix(const TDeviceFeatureSet& features);
// The edges the pin supports (the automatic choice left out), joined by ", ".
[[nodiscard]] std::string EdgeListText(const TDeviceFeatureSet& features);
[[nodiscard]] bool HasStructureView(const TDeviceFeatureSet& features);

// name: a port, "External interrupts" or "Other I/O pins".
void AddPortStructure(const TCpu& cpu, std::string_view name, int parent,
                      const TStructureLineSink& sink);
void AddTimerStructure(const TCpu& cpu, std::string_view name, bool withPins,
                       const TStructureLineSink& sink, int parent);
void AddSerialStructure(const TCpu& cpu, std::string_view name, int parent,
                        const TStructureLineSink& sink);
void AddADStructure(const TCpu& cpu, std::string_view name, int parent,
                    const TStructureLineSink& sink);

// One line of the "Structure of" window: its text, the usage icon of the device's owner and the
// two hints (description over the text, owner over the icon).
struct TStructureLine {
    std::string display;
    int imageIndex = 0;
    std::string descriptionHint;
    std::string ownerHint;
};

// The lines of the "Structure of" window for one peripheral or for a list of modes. The lines are
// a growable list: a structure of any length fits.
class TPrphStructure final {
public:
    explicit TPrphStructure(const TCpu& cpu) : m_cpu(cpu) {}
    // Clears the lines and fills them by the device's kind.
    void ShowStructureOf(std::string_view name);
    // One line per mode entry.
    void ShowModes(std::string_view name, const std::vector<std::string>& modes);
    // One line per entry to choose from, under the caption.
    void ShowChoices(std::string_view caption, const std::vector<std::string>& entries);
    // A double click on a line of modes: the structure of that mode's device, when it has one
    // (true). Choices and structures stay as they are.
    bool OpenMode(int index);
    int AddLine(const std::string& device, const std::string& extra, const std::string& display);
    [[nodiscard]] const std::vector<TStructureLine>& Lines() const { return m_lines; }
    [[nodiscard]] const std::string& Caption() const { return m_caption; }
    [[nodiscard]] bool MultiMode() const { return m_multiMode; }
    [[nodiscard]] bool Chooser() const { return m_chooser; }
    // Rows shown: at least 4, at most 16 (a scroll bar then shows the rest).
    [[nodiscard]] int VisibleRows() const;

private:
    const TCpu& m_cpu;
    std::vector<TStructureLine> m_lines;
    std::string m_caption;
    bool m_multiMode = false;
    bool m_chooser = false;
};

} // namespace ds
