#pragma once
// The CPU model state a project keeps in the CPU bean's section: the variant, the crystal and
// low-power clock, and the devices the user renamed or gave a hint. The CPU bean writes the block
// after its own lines and reads it once the model is loaded.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IModelVariantSelect;
class TAbstractStorage;
class TCpuModelCore;

inline constexpr std::string_view ModelStateStart = "..@start";
inline constexpr std::string_view ModelStateEnd = "..@end";
// The value name of every entry of the block in the structured form.
inline constexpr std::string_view ModelStateValue = "CPUmodelState";

// Appends variant, crystal (MHz) and low clock (kHz) in the 23-character scientific form, the
// start mark, three lines (database name, name, hint) per device renamed or with a hint of the
// user's, and the end mark.
void SaveModelState(const TCpuModelCore& core, std::vector<std::string>& lines);

// Reads the block from the cursor, which moves past what was read. The marked form and the two
// older unmarked forms (a group count, then groups with or without their section headers) are
// read. False when the block does not parse: a clock that is no number, lines that end, or a
// section header where a device's database name or the end mark belongs; what was applied before
// stays. The variant chosen is the saved one when the CPU lists it, else the current one when
// listed, else the first listed.
[[nodiscard]] bool LoadModelState(TCpuModelCore& core, IModelVariantSelect& variants,
                                  const std::vector<std::string>& lines, int& cursor);

// How many lines from `from` the block takes, found from its form alone so that a CPU bean whose
// model is not loaded yet can keep the block whole: a name or hint that looks like a section
// header stays inside, and so do the older forms' group headers. A section header where a
// device's database name, the end mark or a group's device count belongs, or an empty line
// where a database name belongs, ends the block there (it lost its end). A block whose form cannot
// be followed (an older form whose counts do not parse or run past the lines) ends at the next
// section header, empty lines before it left out.
[[nodiscard]] std::size_t ModelStateBlockLength(const std::vector<std::string>& lines,
                                                std::size_t from);

// The same block as values of the structured form, the clocks as reals.
void SaveModelStateToStorage(const TCpuModelCore& core, TAbstractStorage& storage);
// Reads the structured form at the storage's position; the clocks default to the current ones.
// Throws std::runtime_error "old project file format no more supported" without the start mark;
// false when the entries end before the end mark or the variant cannot be chosen.
[[nodiscard]] bool LoadModelStateFromStorage(TCpuModelCore& core, IModelVariantSelect& variants,
                                             TAbstractStorage& storage);

} // namespace ds
