#pragma once
// How the project answers the templates' "%get" and "%set" of item attributes: the table of
// attributes lives with the generation driver, the only level that sees every item family, and
// registers itself here at start-up. Until then (and in tests of the lower levels) the project
// refuses every access as a run without a project does.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TMacroProcessor;
class TProject;

class IItemAttributes {
public:
    virtual ~IItemAttributes();
    // Reads (direction 0) or writes (direction 1, value) the attribute of the item that the
    // path names for the processor's running component. Failures are reported through the
    // processor and give nullopt; a write that succeeds gives an empty text.
    [[nodiscard]] virtual std::optional<std::string>
    AccessItemAttribute(TProject& project, TMacroProcessor& mp, std::string_view path,
                        std::string_view attribute, int direction, std::string_view value) = 0;
};

// The registered table; nullptr when none is registered.
[[nodiscard]] IItemAttributes* ItemAttributes() noexcept;
// nullptr unregisters; the caller keeps ownership.
void SetItemAttributes(IItemAttributes* attributes) noexcept;

} // namespace ds
