/*
 * Looks up numbered message texts and fills in their arguments. Entry checks the number and hands
 * out a view of the constant table, GetProgramMessage copies that text unformatted, and
 * FormatProgramMessage replaces its directives. ShowProgramMessage and ProjectLoadFailureText
 * build on the formatted text, so a bad number or a missing argument throws before a box is shown.
 */
#include "foundation/program_messages.h"

#include <array>
#include <stdexcept>

namespace ds {

namespace {

// Position is the message number, so the Msg constants in the header depend on this order.
// Neighbouring literals without a comma between them form one entry: the three lines about smart
// detection are entry 1 alone.
constexpr std::array<std::string_view, ProgramMessageCount> MessageTable = {
    "Cannot load project from file: \"%s\"",
    "Smart detection of user changes in the bean drivers help you to preserve changes in the "
    "generated code. It's necessary to generate code prior to any modification of generated "
    "sources. Do you want to generate the code now?",
    "Generated code is not updated. Do you want to re-generate the code before freezing?",
    "Error in the bean setting. More details provided by Bean Inspector for this bean",
    "Target CPU is not selected",
    "Error in the user module setting. More details provided by User Module Inspector",
    "Peripheral %s does not support selected interrupt",
    "CPU is disabled",
    "Wrong requirements of timing settings for the device: ",
    "It's not possible to set timing (prescaler is already used with different settings) for "
    "the device: ",
    "minimal resolution failed",
    "interval too wide",
    "sub-clock (power-low-clock) is off",
    "settings for the device are mutually incompatible with another device",
    "it is impossible to set the following items: ",
    "A/D converter input clock too low",
    "",
    "%s",
};

std::string_view Entry(int index) {
    if (index < 0 || index >= ProgramMessageCount) {
        throw std::runtime_error("Program message index out of range: " + std::to_string(index));
    }
    return MessageTable[static_cast<std::size_t>(index)];
}

} // namespace

std::string GetProgramMessage(int index) {
    return std::string(Entry(index));
}

std::string FormatProgramMessage(int index, std::initializer_list<std::string_view> args) {
    const std::string_view format = Entry(index);
    std::string r;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A "%" that is the last character has no directive after it and is copied as it stands.
        if (format[i] != '%' || i + 1 >= format.size()) {
            r += format[i];
            continue;
        }
        const char directive = format[++i];
        if (directive == '%') {
            r += '%';
            continue;
        }
        if (directive != 's' || next == args.end()) {
            throw std::runtime_error("Format '" + std::string(format) +
                                     "' invalid or incompatible with argument");
        }
        // Inserted text is not scanned again, so a "%" inside an argument, such as a file name,
        // stays literal.
        r += *next++;
    }
    return r;
}

int ShowProgramMessage(TMsgFlags flags, int index, std::initializer_list<std::string_view> args) {
    return ShowMessageBox(flags, FormatProgramMessage(index, args));
}

std::string ProjectLoadFailureText(std::string_view file, std::string_view reason) {
    return FormatProgramMessage(MsgProjectLoadFailed, {file}) + "\r (" + std::string(reason) + ")";
}

} // namespace ds
