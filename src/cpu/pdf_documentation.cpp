/*
 * Looks up a component type's PDF manuals, first through the lines of its selection file and then
 * among the PDF files of its folder. The peripheral name goes in and out of that lookup: a line
 * that names a chapter after a comma replaces it. The list of peripherals runs the same lookup
 * once for each visible module and port, and takes the chapters from a selection it reads
 * separately.
 */
#include "cpu/pdf_documentation.h"

#include "cpu/cpu_bean.h"
#include "project/comp.h"

#include "devices/device_feature_set.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/path_utils.h"
#include "foundation/sectioned_text.h"
#include "platform/path_resolver.h"

#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace ds {

namespace {

constexpr std::string_view AllPeripherals = "_<ALL>_";

// The selection file's lines after its section header and the comment lines that follow it.
std::vector<std::string> PdfSelectionLines(std::string_view typeName) {
    const std::string file =
        "CPUs\\" + std::string(typeName) + "\\" + std::string(typeName) + "_PDFsrchPrphs.cfg";
    if (!DataFiles().DataFileExistsInRoots(file)) {
        return {};
    }
    const std::optional<TLines> lines = DataFiles().LoadDataFile(file);
    int cursor = 0;
    if (!lines || !FindSection(*lines, cursor, "PDFsearchPeripherals")) {
        return {};
    }
    // Comment lines must be gone here, because the callers look at the front line to see whether
    // the file has one entry for all peripherals.
    SkipCommentLines(*lines, cursor, true);
    return {lines->begin() + cursor, lines->end()};
}

// The value of the first line named name (any case); nullopt when none is.
std::optional<std::string> PdfSelection(const std::vector<std::string>& lines,
                                        std::string_view name) {
    for (const std::string& line : lines) {
        // An empty name matches nothing, so the empty variant name of a component that is no CPU
        // passes on to the next candidate.
        if (!name.empty() && SameText(GetFieldName(line), name)) {
            return std::string(GetFieldValue(line));
        }
    }
    return std::nullopt;
}

// The chapter the peripheral's own line of the selection file names after its manual; a list
// for all peripherals names none.
std::string PdfChapter(const std::vector<std::string>& lines, std::string_view name) {
    if (lines.empty() || SameText(GetFieldName(lines.front()), AllPeripherals)) {
        return {};
    }
    const std::optional<std::string> value = PdfSelection(lines, name);
    const std::size_t comma = value ? value->find(',') : std::string::npos;
    // With the value "a.pdf,Timer" the comma is at 5 and the chapter is "Timer"; a value without a
    // comma gives an empty chapter.
    return comma != std::string::npos ? value->substr(comma + 1) : std::string();
}

} // namespace

std::vector<std::string> GetPdfDocumentation(const TComp* component, std::string& peripheral) {
    std::vector<std::string> found;
    if (component == nullptr) {
        return found;
    }
    const std::string type = component->GetTypeName();
    try {
        const std::vector<std::string> lines = PdfSelectionLines(type);
        if (!lines.empty() && !SameText(GetFieldName(lines.front()), AllPeripherals)) {
            // The peripheral's own line wins; after it come the CPU variant, "Cpu" and the entry
            // for all, and the first hit ends the search.
            std::optional<std::string> value = PdfSelection(lines, peripheral);
            const auto* cpu = dynamic_cast<const TCpu*>(component);
            for (const std::string& name : {cpu != nullptr ? cpu->GetVariantName() : std::string(),
                                            std::string("Cpu"), std::string(AllPeripherals)}) {
                if (!value) {
                    value = PdfSelection(lines, name);
                }
            }
            if (value) {
                if (const std::size_t comma = value->find(','); comma != std::string::npos) {
                    // The chapter is copied out before the value is cut, since resize drops it;
                    // what remains is the file name alone.
                    peripheral = value->substr(comma + 1);
                    value->resize(comma);
                }
                // Once a line was found its answer is final: if its file does not exist the result
                // is empty and the folder is not searched.
                if (DataFiles().DataFileExistsInRoots(*value)) {
                    found.push_back(*value);
                }
                return found;
            }
        } else if (!lines.empty()) {
            // This branch does not return, so the folder's PDF files are added behind this manual.
            const std::string all(GetFieldValue(lines.front()));
            if (DataFiles().DataFileExistsInRoots(all)) {
                found.push_back(all);
            }
        }
        const std::string folder = "CPUs\\" + type + "\\";
        for (const std::string& file : DataFiles().FindFilesEx(
                 WithTrailingBackslash(DataFiles().InstallRoot()) + folder + "*.pdf", 0)) {
            const TSplitFileName split = SplitFileName(file);
            if (SameText(split.extension, "pdf")) {
                found.push_back(folder + split.name);
            }
        }
    } catch (const std::exception&) {
        // A broken selection file or folder gives the manuals found so far.
    }
    return found;
}

// Runs the full lookup, so the peripheral may come back changed here too.
bool HasPdfDocumentation(const TComp* component, std::string& peripheral) {
    return !GetPdfDocumentation(component, peripheral).empty();
}

std::vector<TPdfPeripheral> GetPdfPeripherals(const TCpu& cpu) {
    std::vector<TPdfPeripheral> peripherals;
    std::vector<std::string> selection;
    try {
        selection = PdfSelectionLines(cpu.GetTypeName());
    } catch (const std::exception&) {
        // A broken selection file names no chapter.
    }
    // The visible modules (timers, serial channels, converters ...) and the ports; pins are
    // devices of both kinds too but have no chapter of their own.
    const TNewList modules =
        cpu.FindDevices(FeatureSetOf({"VIS"}), FeatureSetOf({"PORT", "ISPIN", "INTERN"}), nullptr);
    const TNewList ports =
        cpu.FindDevices(FeatureSetOf({"PORT"}), FeatureSetOf({"ISPIN", "INTERN"}), nullptr);
    // Modules come before ports, and as the first query excludes the ports that the second
    // requires, no device is in both.
    for (const TNewList* kind : {&modules, &ports}) {
        if (!*kind) {
            continue;
        }
        for (const std::string& device : **kind) {
            TPdfPeripheral peripheral;
            peripheral.name = cpu.GetDeviceDefaultName(device);
            const TNewList members = cpu.GetDeviceMembers(device, {}, nullptr, {});
            peripheral.group = members && members->size() > 1;
            // The lookup may overwrite its argument, so it gets a copy; the display name and the
            // chapter search below need the name unchanged.
            std::string requested = peripheral.name;
            const std::vector<std::string> manuals = GetPdfDocumentation(&cpu, requested);
            if (!manuals.empty()) {
                peripheral.manual = manuals.front();
            }
            // Only the peripheral's own line gives a chapter, while the manual above may come from
            // a fallback line or the folder.
            peripheral.chapter = PdfChapter(selection, peripheral.name);
            peripherals.push_back(std::move(peripheral));
        }
    }
    return peripherals;
}

} // namespace ds
