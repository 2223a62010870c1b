/*
 * Supplies the owner for runs without a project: each query gives a fixed neutral answer, each
 * notification does nothing, and saving reports failure. Only the number formatters compute a
 * result. The object holds no state, so its methods may be called in any order.
 */
#include "template/i_macro_owner.h"

namespace ds {

// Defaulted here and not in the header, which gives each class a virtual member defined in this
// one unit.
IMacroOwner::~IMacroOwner() = default;
TNullMacroOwner::~TNullMacroOwner() = default;

void TNullMacroOwner::AddGroupMessage(std::uint32_t, std::string_view, std::string_view) {}
int TNullMacroOwner::BeanMessageClass() const {
    return 0;
}
int TNullMacroOwner::ScriptPhase() const {
    return 0;
}
int TNullMacroOwner::GenerationMode() const {
    return 0;
}
void TNullMacroOwner::TemplateRunStarted() {}
void TNullMacroOwner::CountGeneratedLine() {}
void TNullMacroOwner::ClearPendingGeneration() {}
bool TNullMacroOwner::BeanVersionEnabled() const {
    return false;
}
bool TNullMacroOwner::ManifestGenerationEnabled() const {
    return false;
}
bool TNullMacroOwner::CancelRequested() const {
    return false;
}
const bool* TNullMacroOwner::CancelFlag() const {
    return nullptr;
}
ITemplateComponent* TNullMacroOwner::CpuComponent() const {
    return nullptr;
}

std::optional<std::vector<std::string>> TNullMacroOwner::LoadDataFile(std::string_view) const {
    return std::nullopt;
}

// The same value that the interface defines for a missing file, in step with LoadDataFile finding
// none.
std::int64_t TNullMacroOwner::DataFileAge(std::string_view) const {
    return -1;
}
std::string TNullMacroOwner::ProjectDir() const {
    return {};
}

std::optional<std::string> TNullMacroOwner::SaveToTempFile(const std::vector<std::string>&,
                                                           std::string_view) {
    return std::nullopt;
}

bool TNullMacroOwner::SaveLinesAsking(const std::vector<std::string>&, std::string_view) {
    return false;
}

std::optional<std::string> TNullMacroOwner::CompilerText(TCompilerText) const {
    return std::nullopt;
}

int TNullMacroOwner::NumberFormatOption(int) const {
    return 0;
}

// The sign comes apart from the magnitude, so the full unsigned range can be printed: negative
// with 5 gives "-5". The style is ignored.
std::string TNullMacroOwner::FormatHighLevelNumber(int, bool negative, std::uint64_t value) const {
    return (negative ? "-" : "") + std::to_string(value);
}

std::string TNullMacroOwner::FormatAsmNumber(int, bool negative, std::uint64_t value) const {
    return (negative ? "-" : "") + std::to_string(value);
}

} // namespace ds
